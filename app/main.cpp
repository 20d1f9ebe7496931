/*
 * Entry point. It forbids core dumps, answers command-line options with a short-lived core
 * application only when there are arguments, and starts the log. It then creates the application,
 * configuration, connector, server connection and main window, in that order. The update check is
 * begun before the window is built, so the two overlap. The window is placed by WindowPlace::Show,
 * and the event loop's result is the exit code.
 */
#include "app/PageMain.h"
#include "app/WindowPlace.h"
#include "app/ZQApplication.h"
#include "config/ZQCConfig.h"
#include "server/ServerConnection.h"
#include "update/check/ZQConnector.h"
#include "util/CoreDumps.h"
#include "util/LogFile.h"
#include "util/StandardOptions.h"

#include <QCoreApplication>

namespace {

constexpr char Usage[] = "usage: ZQConnect [--verbose] [--version] [--help]\n"
                         "The client for the partners and staff of ZQ Software: log in with your e-mail\n"
                         "address and password. Qt's own options (-platform, -style, ...) are taken too.\n"
                         "  --verbose  write every server call, transfer and update decision to the log\n"
                         "             ($XDG_STATE_HOME/ZQConnect/zqconnect.log), not only warnings\n";

} // namespace

int main(int argc, char* argv[])
{
    ForbidCoreDumps();
    // The options are answered before the window needs a display.
    bool verbose = false;
    // Without arguments no core application is made, which spares its cost at every plain start.
    if (argc > 1) {
        // A QCoreApplication needs no display, and it is gone at the end of this block, before
        // TZQApplication is created, because Qt allows one application object at a time.
        const QCoreApplication core(argc, argv);
        verbose = StandardOptions::Read(StandardOptions::WithoutQtOptions(core.arguments().mid(1)), {},
                                        {QStringLiteral("verbose")}, Usage)
                      ->IsSet(QStringLiteral("verbose"));
    }
    // Prefixes every Qt log message with the program's name.
    qSetMessagePattern(QStringLiteral("ZQConnect: %{message}"));
    LogFile::Start(verbose);
    TZQApplication application(argc, argv);
    TZQCConfig config;
    TZQConnector connector;
    // The update check runs while the window is made; the window waits for it before it shows.
    connector.BeginUpdateCheck();
    // Declared before the window, which holds references to config, connector and servCon: locals
    // are destroyed in reverse order, so they outlive it.
    TFServCon servCon{connector.MyProxy()};
    TFPageMain window(config, connector, servCon);
    WindowPlace::Show(window);
    return application.exec();
}
