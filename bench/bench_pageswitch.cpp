// A page switch to "Kunden" with 10,005 customers in the organisation (or as many as asked for), beside a
// bare load of the same rows in the same run: what the page adds to the load (the other two tables, the list,
// the form). A switch is timed from the click on the menu entry until the page is drawn; the menu is opened
// before.
//   bench_pageswitch [ROUNDS [CUSTOMERS]]   (CUSTOMERS 10000 unless given, plus the five demo customers;
//                                           offscreen unless QT_QPA_PLATFORM names a platform)
#include "app/PageMain.h"
#include "app/ZQApplication.h"
#include "bench/Median.h"
#include "config/MyProxyConf.h"
#include "model/ZQParams.h"
#include "platform/data/DataTable.h"
#include "platform/widgets/ListView.h"
#include "server/ServerConnection.h"
#include "tests/testsupport/MainWindowHarness.h"

#include <QElapsedTimer>
#include <QListView>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr int SettleMilliseconds = 500;

double elapsedMilliseconds(const std::function<void()>& AWork)
{
    QElapsedTimer clock;
    clock.start();
    AWork();
    QCoreApplication::processEvents(); // what the switch left to the event loop (painting) counts too
    return clock.nsecsElapsed() / 1e6;
}

// Lets the home page's news load in the background (its browser's processes share the machine's cores)
// end before the next measurement: only what a switch itself costs is measured.
void settle()
{
    QEventLoop loop; // sleeps between events, leaving the cores to the browser's processes
    QTimer::singleShot(SettleMilliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("ZQ_NEWSBROWSER_DIR", ZQ_NEWSBROWSER_DIR); // the home page's browser, beside the program
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1"); // Chromium refuses its sandbox to root
    TZQApplication application(argc, argv);
    const int rounds = argc > 1 ? std::clamp(QString::fromLocal8Bit(argv[1]).toInt(), 1, 50) : 7;
    const int customers = argc > 2 ? std::clamp(QString::fromLocal8Bit(argv[2]).toInt(), 0, 1000000) : 10000;
    TServerFixture server(1800, customers);
    if (!server.Error().isEmpty())
        qFatal("%s", qPrintable(server.Error()));
    TMainWindowHarness main(server);
    if (!main.LogIn(QStringLiteral("admin@ps-nord.de")))
        qFatal("login failed");

    // The reference: a data module of its own, bound to no window.
    TFServCon bare{TMyProxyConf()};
    server.Aim(bare.RestCon());
    bare.SetLoginUsername(QStringLiteral("admin@ps-nord.de"));
    bare.SetLoginPassword(QLatin1String(TServerFixture::DemoPassword));
    if (!bare.isConnected())
        qFatal("login failed");

    // The menu is open and drawn before the click on its entry, as the user sees it.
    const auto openMenu = [&] {
        main.OpenMenu();
        QCoreApplication::processEvents();
    };
    int listed = 0;
    QList<double> switches, settings, loads;
    for (int round = 0; round < rounds; ++round) {
        main.OpenPage(TFPageMain::P1_Home);
        settle();
        openMenu();
        switches << elapsedMilliseconds([&] { main.ChooseMenuEntry(TFPageMain::P3_Costumers); });
        // The page's work area is made at its first showing.
        const auto* list = main.Child<TListView>(QStringLiteral("LV_Customer"), QStringLiteral("FCustomer"));
        listed = int(list->View()->model()->rowCount());
        main.OpenPage(TFPageMain::P1_Home);
        settle();
        openMenu();
        settings << elapsedMilliseconds([&] { main.ChooseMenuEntry(TFPageMain::P5_Config); });
        main.OpenPage(TFPageMain::P1_Home);
        settle();
        loads << elapsedMilliseconds([&] {
            bare.getOneTable(ZQParams::TableCustomer,
                             QStringLiteral("SELECT * FROM Customer WHERE orga_id=2"), QString());
        });
    }
    // A ratio is taken within each round, against the bare load of that round: a stretch in which the
    // machine is slower for everything moves both sides of it.
    const auto ratios = [&](const QList<double>& ATimes) {
        QList<double> perRound;
        for (int round = 0; round < rounds; ++round)
            perRound << ATimes[round] / loads[round];
        return Median(perRound);
    };
    std::printf("median of %d rounds; customers listed: %d\n", rounds, listed);
    std::printf("switch to \"Kunden\"        %8.1f ms   bare getOneTable of the customers %8.1f ms   "
                "ratio %5.2f\n",
                Median(switches), Median(loads), ratios(switches));
    std::printf("switch to \"Einstellungen\" %8.1f ms   (users, customers with the assignment filter, "
                "assignments)   ratio %5.2f\n",
                Median(settings), ratios(settings));
    return 0;
}
