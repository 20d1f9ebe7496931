/*
 * Installs one application-wide accessibility update handler that rewrites the text events of line
 * edits whose echo mode hides their text. The inserted, removed and current text they report
 * becomes mask characters of the same length, or nothing in NoEcho mode. Every event, rewritten or
 * not, then goes to the handler that was installed before, or to the platform bridge when there
 * was none. Install sets the handler once, and previousHandler and installed hold that state for
 * the process.
 */
#include "platform/widgets/PasswordAccessibility.h"

#include <QAccessible>
#include <QLineEdit>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace {

// The handler that installUpdateHandler returned; when it is null, forward goes to the platform
// bridge instead.
QAccessible::UpdateHandler previousHandler = nullptr;
// Guards Install: a second install would store maskPasswords itself as previousHandler, and
// forward would then call it for each event without end.
bool installed = false;
void forward(QAccessibleEvent* AEvent)
{
    if (previousHandler) {
        previousHandler(AEvent);
        return;
    }
    // Where Qt itself sends an event when no handler is installed: the platform's bridge (AT-SPI). Sending
    // it through QAccessible::updateAccessibility again would apply a table's model change twice.
    if (QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration())
        if (QPlatformAccessibility* bridge = integration->accessibility())
            bridge->notifyAccessibilityUpdate(AEvent);
}

// Takes the object from the event, or else from its interface, and returns it only when it is a
// line edit whose echo mode is not Normal; events from every other source pass through unchanged.
const QLineEdit* hidingEdit(QAccessibleEvent* AEvent)
{
    QObject* object = AEvent->object();
    if (!object && AEvent->accessibleInterface())
        object = AEvent->accessibleInterface()->object();
    const auto* edit = qobject_cast<const QLineEdit*>(object);
    return edit && edit->echoMode() != QLineEdit::Normal ? edit : nullptr;
}

// As many characters as the field shows for AText: its mask character, none where it echoes nothing.
QString masked(const QLineEdit& AEdit, const QString& AText)
{
    if (AEdit.echoMode() == QLineEdit::NoEcho || AText.isEmpty())
        return {};
    const QString shown = AEdit.displayText();
    // The first displayed character serves as the mask, and a fixed character stands in when
    // nothing is displayed. For example, "abc" in Password mode gives three copies of it.
    const QChar mask = shown.isEmpty() ? QChar(0x25CF) : shown.front();
    return QString(AText.size(), mask);
}

void maskPasswords(QAccessibleEvent* AEvent)
{
    const QLineEdit* edit = hidingEdit(AEvent);
    if (!edit) {
        forward(AEvent);
        return;
    }
    // The rewritten events are built on the edit itself, and their constructors take a non-const
    // object.
    QObject* object = const_cast<QLineEdit*>(edit);
    switch (AEvent->type()) {
    case QAccessible::TextInserted: {
        const auto* inserted = static_cast<QAccessibleTextInsertEvent*>(AEvent);
        QAccessibleTextInsertEvent event(object, inserted->changePosition(),
                                         masked(*edit, inserted->textInserted()));
        forward(&event);
        return;
    }
    case QAccessible::TextRemoved: {
        const auto* removed = static_cast<QAccessibleTextRemoveEvent*>(AEvent);
        QAccessibleTextRemoveEvent event(object, removed->changePosition(),
                                         masked(*edit, removed->textRemoved()));
        forward(&event);
        return;
    }
    // An update carries both removed and inserted text, so each is masked and keeps its own
    // length.
    case QAccessible::TextUpdated: {
        const auto* updated = static_cast<QAccessibleTextUpdateEvent*>(AEvent);
        QAccessibleTextUpdateEvent event(object, updated->changePosition(),
                                         masked(*edit, updated->textRemoved()),
                                         masked(*edit, updated->textInserted()));
        forward(&event);
        return;
    }
    case QAccessible::ValueChanged: {
        // A value change reports the whole text, so the mask comes from the edit's current text,
        // not from the event.
        QAccessibleValueChangeEvent event(object, masked(*edit, edit->text()));
        forward(&event);
        return;
    }
    default:
        forward(AEvent);
        return;
    }
}

} // namespace

namespace PasswordAccessibility {

void Install()
{
    if (installed)
        return;
    installed = true;
    // installUpdateHandler returns the handler it replaces, and forward then calls that handler
    // for every event.
    previousHandler = QAccessible::installUpdateHandler(maskPasswords);
}

} // namespace PasswordAccessibility
