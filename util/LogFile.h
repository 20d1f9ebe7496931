#pragma once

#include <QString>
#include <QStringList>

// The program's log on disk, for support: "$XDG_STATE_HOME/ZQConnect/zqconnect.log" ("~/.local/state"
// without the variable). When it outgrows MaxBytes it becomes "zqconnect.log.1" (the older one
// "zqconnect.log.2"), so a few MiB are kept.
namespace LogFile {

constexpr qint64 MaxBytes = 1024 * 1024;

QString Path();

// From now on every warning and error, and every message of the program's categories that is enabled,
// also goes to the file; AVerbose enables their information and debug messages. A file that cannot be
// written leaves the program as it is.
void Start(bool AVerbose);

// The log's last ACount lines (from the older file where the current one is shorter), for a support
// request.
QStringList LastLines(int ACount);

} // namespace LogFile
