#pragma once

#include <QString>

class QWidget;

// How a user fills a form.
namespace ControlDriver {

// Types AText over what a one-line edit or a memo holds and leaves it, as a user who goes on to the next
// control.
void TypeAndLeave(QWidget* AControl, const QString& AText);

} // namespace ControlDriver
