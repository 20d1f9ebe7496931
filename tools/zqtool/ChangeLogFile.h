#pragma once

#include "platform/data/ChangeLog.h"

// A change log written by hand as JSON lines, one change a line:
//   {"kind":"insert"|"change"|"delete","id":N,"values":{...},"originals":{...}}
// Blank lines are skipped. Anything else raises EZQError naming the line.
namespace ChangeLogFile {

TChangeLog Read(const QString& APath);
TChangeLog FromText(const QByteArray& AText);

} // namespace ChangeLogFile
