#include "platform/widgets/FirstControl.h"

#include <QWidget>

bool FocusFirstControl(QWidget* AWithin)
{
    // The focus chain is a ring through the whole window: one round at most.
    for (QWidget* next = AWithin->nextInFocusChain(); next && next != AWithin;
         next = next->nextInFocusChain()) {
        if (AWithin->isAncestorOf(next) && next->isVisibleTo(AWithin->window()) && next->isEnabled() &&
            (next->focusPolicy() & Qt::TabFocus)) {
            next->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return false;
}
