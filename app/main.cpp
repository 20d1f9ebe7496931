#include "app/PageMain.h"
#include "app/ZQApplication.h"
#include "config/ZQCConfig.h"
#include "server/ServerConnection.h"
#include "update/check/ZQConnector.h"
#include "util/StandardOptions.h"

#include <QCoreApplication>

namespace {

constexpr char Usage[] = "usage: ZQConnect [--version] [--help]\n"
                         "The client for the partners and staff of ZQ Software: log in with your e-mail\n"
                         "address and password. Qt's own options (-platform, -style, ...) are taken too.\n";

} // namespace

int main(int argc, char* argv[])
{
    // The options are answered before the window needs a display.
    if (argc > 1) {
        const QCoreApplication core(argc, argv);
        StandardOptions::Handle(StandardOptions::WithoutQtOptions(core.arguments().mid(1)), {}, Usage);
    }
    TZQApplication application(argc, argv);
    TZQCConfig config;
    TZQConnector connector;
    TFServCon servCon{connector.MyProxy()};
    TFPageMain window(config, connector, servCon);
    window.showMaximized();
    return application.exec();
}
