/*
 * Defines the four program logging categories, each enabled by default from warnings upward.
 */
#include "util/Log.h"

Q_LOGGING_CATEGORY(zqRest, "zq.rest", QtWarningMsg)
Q_LOGGING_CATEGORY(zqDownload, "zq.download", QtWarningMsg)
Q_LOGGING_CATEGORY(zqUpdate, "zq.update", QtWarningMsg)
Q_LOGGING_CATEGORY(zqUi, "zq.ui", QtWarningMsg)
