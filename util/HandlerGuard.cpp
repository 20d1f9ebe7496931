/*
 * Catches every exception at a handler's edge, logs its text under zq.ui and passes the text to
 * the installed reporter.
 */
#include "util/HandlerGuard.h"

#include "util/Log.h"
#include "util/ZQError.h"

namespace {

std::function<void(const QString&)>& reporter()
{
    // A function-local static, built on its first use, so SetReporter works before any other
    // static is set up.
    static std::function<void(const QString&)> installed;
    return installed;
}

} // namespace

namespace HandlerGuard {

void SetReporter(std::function<void(const QString&)> AReporter)
{
    reporter() = std::move(AReporter);
}

void Report(const QString& AMessage)
{
    // What the user saw, for the log.
    qCWarning(zqUi).noquote() << AMessage;
    if (reporter())
        reporter()(AMessage);
}

void Run(const std::function<void()>& AHandler) noexcept
{
    try {
        AHandler();
    } catch (const EZQError& error) {
        Report(error.Message());
    } catch (const std::exception& error) {
        Report(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        Report(QStringLiteral("Unbekannter Fehler."));
    }
}

} // namespace HandlerGuard
