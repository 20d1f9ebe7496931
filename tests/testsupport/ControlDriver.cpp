#include "tests/testsupport/ControlDriver.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace ControlDriver {

void TypeAndLeave(QWidget* AControl, const QString& AText)
{
    AControl->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(AControl))
        edit->selectAll();
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(AControl))
        memo->selectAll();
    QTest::keyClicks(AControl, AText);
    AControl->clearFocus();
}

} // namespace ControlDriver
