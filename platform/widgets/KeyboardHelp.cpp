/*
 * Holds small keyboard aids: an application-wide filter that makes Return press buttons, a date
 * field that Tab leaves at once, and a focus jump to a field named in a refusal. It also has a
 * focus frame that a list receives only at its first focus.
 */
#include "platform/widgets/KeyboardHelp.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

bool TReturnPressesButtons::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AEvent->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(AEvent);
    // Return and Enter count only without modifiers, so Ctrl+Return and the like keep their own
    // meaning.
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->modifiers() != Qt::NoModifier)
        return false;
    auto* button = qobject_cast<QAbstractButton*>(AWatched);
    if (!button || !button->isEnabled() ||
        !(qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button)))
        return false;
    button->animateClick();
    // Consuming the key keeps it from also reaching a dialog's default button.
    return true;
}

bool TDateEdit::focusNextPrevChild(bool ANext)
{
    // Calling QWidget's version skips QDateTimeEdit's own, which would move Tab through the
    // field's sections first.
    return QWidget::focusNextPrevChild(ANext);
}

void FocusNamedField(const QString& AMessage)
{
    static const QRegularExpression named(QStringLiteral("^Bitte das Feld \"([^\"]+)\""));
    static const QRegularExpression closingColon(QStringLiteral(":$"));
    const QRegularExpressionMatch match = named.match(AMessage);
    if (!match.hasMatch())
        return;
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        for (const QLabel* label : window->findChildren<QLabel*>()) {
            // A label such as "&Straße:" compares as "Straße". The first visible label with a
            // buddy in a visible window wins.
            QString caption = label->text().remove(QLatin1Char('&')).trimmed().remove(closingColon);
            if (label->isVisible() && label->buddy() && caption == match.captured(1)) {
                label->buddy()->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
    }
}

bool TFocusFrame::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // Set when the list first takes the focus: set at once, the style sheet would bring the style-sheet
    // machinery into the start of every window with such a list, before anybody moves the focus there.
    if (AEvent->type() == QEvent::FocusIn) {
        auto* list = static_cast<QWidget*>(AWatched);
        // The filter removes itself at the first focus-in, so the style sheet is set once, and the
        // object then deletes itself.
        list->removeEventFilter(this);
        list->setStyleSheet(QStringLiteral("%1:focus { border: 2px solid palette(highlight); }")
                                .arg(QLatin1String(list->metaObject()->className())));
        deleteLater();
    }
    // Returning false lets the focus-in reach the list as usual.
    return false;
}

void ShowFocusFrame(QWidget* AList)
{
    AList->installEventFilter(new TFocusFrame(AList));
}
