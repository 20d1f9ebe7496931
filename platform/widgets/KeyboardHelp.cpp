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
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->modifiers() != Qt::NoModifier)
        return false;
    auto* button = qobject_cast<QAbstractButton*>(AWatched);
    if (!button || !button->isEnabled() ||
        !(qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button)))
        return false;
    button->animateClick();
    return true;
}

bool TDateEdit::focusNextPrevChild(bool ANext)
{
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
            QString caption = label->text().remove(QLatin1Char('&')).trimmed().remove(closingColon);
            if (label->isVisible() && label->buddy() && caption == match.captured(1)) {
                label->buddy()->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
    }
}

void ShowFocusFrame(QWidget* AList)
{
    AList->setStyleSheet(QStringLiteral("%1:focus { border: 2px solid palette(highlight); }")
                             .arg(QLatin1String(AList->metaObject()->className())));
}
