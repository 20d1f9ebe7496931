#pragma once

#include <QLoggingCategory>

// The program's logging categories. Each says warnings and errors unless "--verbose" (or QT_LOGGING_RULES)
// turns on its information and debug messages; the log file keeps them (util/LogFile.h). A message never
// carries a password, a hash, a session id or an address with credentials.
Q_DECLARE_LOGGING_CATEGORY(zqRest)     // "zq.rest": every server call: method, table, status, duration
Q_DECLARE_LOGGING_CATEGORY(zqDownload) // "zq.download": every transfer and how it ended
Q_DECLARE_LOGGING_CATEGORY(zqUpdate)   // "zq.update": every decision of the update check
Q_DECLARE_LOGGING_CATEGORY(zqUi)       // "zq.ui": every error the user was shown
