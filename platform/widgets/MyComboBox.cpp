/*
 * Fills a combo box from a list binding and lets typed letters and digits jump to an item. The
 * binding's text function is kept so one changed item can be read again; items and the current one
 * set by the binding go in with signals blocked, while a user's choice, from the list or by
 * typing, reaches OnItemChosen.
 */
#include "platform/widgets/MyComboBox.h"

#include "util/HandlerGuard.h"

#include <QKeyEvent>
#include <QLocale>

namespace {

bool isLatinLetterOrDigit(QChar ACharacter)
{
    const char16_t code = ACharacter.unicode();
    return (code >= u'0' && code <= u'9') || (code >= u'A' && code <= u'Z') || (code >= u'a' && code <= u'z');
}

} // namespace

TMyComboBox::TMyComboBox(QWidget* AParent) : QComboBox(AParent)
{
    // activated comes only from the user, so items set in code never call back.
    connect(this, &QComboBox::activated, this, HandlerGuard::Guarded([this](int AIndex) {
                if (OnItemChosen)
                    OnItemChosen(AIndex);
            }));
}

void TMyComboBox::SetItemSource(TListItemSource AItems)
{
    // The box keeps its own texts: it searches them as the user types.
    QStringList texts;
    texts.reserve(AItems.count);
    for (int index = 0; index < AItems.count; ++index)
        texts.append(AItems.text ? AItems.text(index) : QString());
    FTexts = std::move(AItems.text);
    // Blocked so that clearing and refilling report no index changes.
    const QSignalBlocker quiet(this);
    clear();
    addItems(texts);
}

void TMyComboBox::ItemChanged(int AIndex)
{
    if (AIndex >= 0 && AIndex < count() && FTexts)
        setItemText(AIndex, FTexts(AIndex));
}

void TMyComboBox::SetCurrentItem(int AIndex)
{
    const QSignalBlocker quiet(this);
    setCurrentIndex(AIndex);
}

void TMyComboBox::keyPressEvent(QKeyEvent* AEvent)
{
    if (AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) {
        // Accepted so Enter stops here and reaches no parent.
        AEvent->accept();
        return;
    }
    const QString text = AEvent->text();
    if (text.size() != 1 || !isLatinLetterOrDigit(text[0])) {
        QComboBox::keyPressEvent(AEvent);
        return;
    }
    const qint64 now = FClock();
    // A key within 500 ms of the last extends the typed prefix, else starts a new one: "M" then
    // "a" 200 ms later searches "MA".
    const bool continues = FLastTimeKeydown && now - *FLastTimeKeydown < TypeAheadMilliseconds;
    FKeys = continues ? FKeys + text : text;
    FLastTimeKeydown = now;

    const QLocale locale;
    // Both sides are upper-cased in the current locale before the prefix test.
    const QString wanted = locale.toUpper(FKeys);
    for (int index = 0; index < count(); ++index) {
        if (locale.toUpper(itemText(index)).startsWith(wanted)) {
            setCurrentIndex(index);
            if (OnItemChosen)
                HandlerGuard::Run([this, index] { OnItemChosen(index); });
            AEvent->accept();
            return;
        }
    }
    QComboBox::keyPressEvent(AEvent);
}
