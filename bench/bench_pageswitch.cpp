// Page switches as a user meets them: on a real display (xcb under an Xvfb of its own, unless --offscreen)
// and over a link to the server that holds every piece of data D ms each way (a delay proxy on loopback).
// For each D: the login from the click to the home page, and a switch from the home page to each page and
// back, timed from the click on the menu entry until the page is drawn (the menu is opened before); beside
// them one bare load of the organisation's customers at the same D, in the same run. Reports medians, their
// ratio to the bare load, the requests of each switch and, over the delay proxy, its round trips, and how
// each splits at its waits for the server: before the first wait, in the waits, after the last answer.
// At D = 0 also the login until the home page and until the news are shown, against a bare, already made
// browser loading the same news.
//   bench_pageswitch [--offscreen] [--delays D,D,...] [ROUNDS [CUSTOMERS]]
//   (delays 0,10,50; 7 rounds; 10,000 customers besides the five demo customers)
#include "app/NewsBrowser.h"
#include "app/PageMain.h"
#include "app/ZQApplication.h"
#include "bench/DelayProxy.h"
#include "bench/Median.h"
#include "config/MyProxyConf.h"
#include "download/DownloadServer.h"
#include "model/ZQParams.h"
#include "server/ServerConnection.h"
#include "tests/testsupport/MainWindowHarness.h"
#include "tests/testsupport/PaintCounter.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {

constexpr int SettleMilliseconds = 500;

struct TPage
{
    int index;
    const char* name;
};
const TPage Pages[] = {{TFPageMain::P2_Downloads, "Downloads"},
                       {TFPageMain::P3_Costumers, "Kunden"},
                       {TFPageMain::P4_Updates, "Updates"},
                       {TFPageMain::P5_Config, "Einstellungen"}};

// Runs the event loop until ADone holds, for at most ten seconds.
void waitUntil(const std::function<bool()>& ADone)
{
    const QDeadlineTimer deadline(10000);
    QTimer tick; // wakes the wait to look again
    tick.start(2);
    while (!ADone() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Where measured pieces of work spent their time, each split at its waits for the server: until it first
// waited (a switch's requests are under way by then), from there until its last call ended (the round
// trips, the server and the decoding of the answers), and after that until it was drawn. What a switch
// costs beyond a bare load lies before and after its waits.
struct TPhases
{
    QList<double> before, calls, after;
};

// The time of AWork and of the paint it leads to: until APage has been drawn (in AWork or after it), or,
// without a page, of AWork alone. A paint of the window is not enough: one the window asked for before the
// page was there (the menu folding) is delivered while the page loads, with nothing to draw. With
// APhases, the time is also split at the calls AWork makes on AConnection.
double elapsedMilliseconds(const std::function<void()>& AWork, QWidget* APage = nullptr,
                           TRestConnection* AConnection = nullptr, TPhases* APhases = nullptr)
{
    static TPaintCounter paints;
    QElapsedTimer clock;
    clock.start();
    double firstCall = -1, lastAnswer = -1;
    QMetaObject::Connection calls;
    if (AConnection && APhases)
        calls = QObject::connect(AConnection, &TRestConnection::Waiting, [&](bool AWaiting) {
            const double now = clock.nsecsElapsed() / 1e6;
            if (!AWaiting)
                lastAnswer = now;
            else if (firstCall < 0)
                firstCall = now;
        });
    paints.Watch(APage);
    AWork();
    if (APage)
        waitUntil([&] { return paints.count > 0; });
    paints.Watch(nullptr);
    QObject::disconnect(calls);
    const double total = clock.nsecsElapsed() / 1e6;
    if (APhases && firstCall >= 0) {
        APhases->before << firstCall;
        APhases->calls << lastAnswer - firstCall;
        APhases->after << total - lastAnswer;
    }
    return total;
}

// Lets the home page's news load in the background (its browser's processes share the machine's cores)
// end before the next measurement: only what a switch itself costs is measured.
void settle()
{
    QEventLoop loop; // sleeps between events, leaving the cores to the browser's processes
    QTimer::singleShot(SettleMilliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// An X server of the bench's own, where no display is given: xcb draws as on a user's screen.
std::unique_ptr<QProcess> startXvfb()
{
    auto xvfb = std::make_unique<QProcess>();
    xvfb->start(QStringLiteral("Xvfb"),
                {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                 QStringLiteral("0"), QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"),
                 QStringLiteral("tcp")});
    if (!xvfb->waitForReadyRead(10000))
        qFatal("Xvfb did not start");
    qputenv("DISPLAY", ":" + xvfb->readLine().trimmed());
    return xvfb;
}

struct TFigures
{
    QList<double> times;
    TPhases phases;
    qint64 requests = 0;
    int roundTrips = 0;
};

void reportPhases(const TPhases& APhases)
{
    if (!APhases.calls.isEmpty())
        std::printf("    split (medians): %.1f ms before the first wait, %.1f in the waits, %.1f after the "
                    "last answer\n",
                    Median(APhases.before), Median(APhases.calls), Median(APhases.after));
}

void report(const char* AWhat, const TFigures& AFigures, const QList<double>& ABare, bool ACounted)
{
    // A ratio is taken within each round, against the bare load of that round: a stretch in which the
    // machine is slower for everything moves both sides of it.
    QList<double> ratios;
    for (qsizetype round = 0; round < AFigures.times.size(); ++round)
        ratios << AFigures.times[round] / ABare[std::min(round, ABare.size() - 1)];
    std::printf("  %-22s %8.1f ms (%7.1f–%7.1f)   ratio %5.2f (%5.2f–%5.2f)   requests %lld", AWhat,
                Median(AFigures.times), *std::min_element(AFigures.times.begin(), AFigures.times.end()),
                *std::max_element(AFigures.times.begin(), AFigures.times.end()), Median(ratios),
                *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()), AFigures.requests);
    if (ACounted)
        std::printf("   round trips %d", AFigures.roundTrips);
    std::printf("\n");
}

// Waits (bounded) until the view has loaded its page.
void waitForLoad(QSignalSpy& ALoaded)
{
    waitUntil([&] { return !ALoaded.isEmpty(); });
}

// The reference of a login: a bare, already made browser in a window of its own, loading the home page's
// news. It loads in each round, after the login, so that a login's ratio is taken against the same
// stretch of the machine; its window is shown only then, and it starts from an empty page each time.
class TBareNews
{
public:
    TBareNews()
    {
        FWindow.resize(1200, 800);
        const QUrl server(DownloadServer::Address());
        FBrowser.reset(CreateNewsBrowser(server.userName(), server.password(), &FWindow));
        FView = FBrowser->Widget()->findChild<QWebEngineView*>();
        FNews = server;
        FNews.setPath(QStringLiteral("/News/ZQP/HTML/ZQP.html"));
    }

    double Load()
    {
        FWindow.show();
        LoadAndWait(QUrl(QStringLiteral("about:blank")));
        settle();
        const double time = Milliseconds([&] { LoadAndWait(FNews); });
        FWindow.hide();
        return time;
    }

private:
    void LoadAndWait(const QUrl& AAddress)
    {
        QSignalSpy loaded(FView, &QWebEngineView::loadFinished);
        FBrowser->Load(AAddress);
        waitForLoad(loaded);
    }

    QWidget FWindow;
    std::unique_ptr<INewsBrowser> FBrowser;
    QWebEngineView* FView = nullptr;
    QUrl FNews;
};

void measure(const TServerFixture& AServer, int ADelay, int ARounds)
{
    std::optional<TDelayProxy> proxy;
    if (ADelay > 0)
        proxy.emplace(AServer.RestPort(), ADelay);
    const auto aim = [&](TRestConnection& AConnection) {
        AServer.Aim(AConnection);
        if (proxy)
            AConnection.Port = proxy->Port();
    };
    const auto takeRoundTrips = [&] {
        return proxy ? proxy->TakeCounts().roundTrips : 0;
    };

    // The reference: a data module of its own, bound to no window, with its connection made.
    TFServCon bare{TMyProxyConf()};
    aim(bare.RestCon());
    bare.SetLoginUsername(QStringLiteral("admin@ps-nord.de"));
    bare.SetLoginPassword(QLatin1String(TServerFixture::DemoPassword));
    if (!bare.isConnected())
        qFatal("login failed");
    QList<double> loads;
    TPhases bareSplit;
    const auto bareLoad = [&] {
        loads << elapsedMilliseconds(
            [&] {
                bare.getOneTable(ZQParams::TableCustomer,
                                 QStringLiteral("SELECT * FROM Customer WHERE orga_id=2"), QString());
            },
            nullptr, &bare.RestCon(), &bareSplit);
    };

    TFigures login, loginToNews;
    QList<double> bareNews;
    std::optional<TBareNews> bareBrowser;
    if (ADelay == 0)
        bareBrowser.emplace();
    std::map<int, TFigures> switches;
    TFigures backHome; // from each page in turn
    for (int round = 0; round < ARounds; ++round) {
        TMainWindowHarness main(AServer);
        aim(main.ServCon().RestCon());
        auto* pager = main.Child<QStackedWidget>(QStringLiteral("Pager"));
        bareLoad();
        // The window is shown, and the user takes a moment before the click on "Login".
        main.Window().show();
        settle();
        takeRoundTrips();
        const qint64 before = main.ServCon().RestCon().RequestCount();
        bool loggedIn = false;
        auto* view = main.Window().findChild<QWebEngineView*>(); // made while the login bar is shown
        std::optional<QSignalSpy> newsLoaded;
        if (view)
            newsLoaded.emplace(view, &QWebEngineView::loadFinished);
        QElapsedTimer clock;
        clock.start();
        login.times << elapsedMilliseconds([&] { loggedIn = main.LogIn(QStringLiteral("admin@ps-nord.de")); },
                                           pager->widget(TFPageMain::P1_Home), &main.ServCon().RestCon(),
                                           &login.phases);
        if (!loggedIn)
            qFatal("login failed");
        if (newsLoaded) {
            waitForLoad(*newsLoaded);
            loginToNews.times << clock.nsecsElapsed() / 1e6;
        }
        if (bareBrowser)
            bareNews << bareBrowser->Load();
        login.requests = main.ServCon().RestCon().RequestCount() - before;
        login.roundTrips = takeRoundTrips();
        // From the home page to each page and back, each switch after the machine has settled.
        const auto timeSwitch = [&](int APage, TFigures& AFigures) {
            settle();
            main.OpenMenu();
            QCoreApplication::processEvents(); // the menu is drawn before the click on its entry
            takeRoundTrips();
            const qint64 sent = main.ServCon().RestCon().RequestCount();
            AFigures.times << elapsedMilliseconds([&] { main.ChooseMenuEntry(APage); }, pager->widget(APage),
                                                  &main.ServCon().RestCon(), &AFigures.phases);
            AFigures.requests = main.ServCon().RestCon().RequestCount() - sent;
            AFigures.roundTrips = takeRoundTrips();
        };
        for (const TPage& page : Pages) {
            timeSwitch(page.index, switches[page.index]);
            timeSwitch(TFPageMain::P1_Home, backHome);
        }
    }
    std::printf("D = %d ms each way: bare load of 10,005 customers %.1f ms\n", ADelay, Median(loads));
    reportPhases(bareSplit);
    report("login to home page", login, loads, proxy.has_value());
    reportPhases(login.phases);
    if (!loginToNews.times.isEmpty() && !bareNews.isEmpty()) {
        std::printf("against a bare, already made browser loading the news: %.1f ms\n", Median(bareNews));
        report("login to home page", login, bareNews, false);
        report("login to news shown", loginToNews, bareNews, false);
    }
    for (const TPage& page : Pages) {
        report((QByteArray("switch to ") + page.name).constData(), switches[page.index], loads,
               proxy.has_value());
        reportPhases(switches[page.index].phases);
    }
    QList<double> bareOfEachReturn; // the returns of a round, each against its round's bare load
    for (const double load : loads)
        bareOfEachReturn << QList<double>(std::size(Pages), load);
    report("back to the home page", backHome, bareOfEachReturn, proxy.has_value());
    reportPhases(backHome.phases);
}

} // namespace

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    std::unique_ptr<QProcess> xvfb;
    if (arguments.removeAll(QStringLiteral("--offscreen")) > 0)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    if (qgetenv("QT_QPA_PLATFORM") == "xcb" && qEnvironmentVariableIsEmpty("DISPLAY"))
        xvfb = startXvfb();
    QList<int> delays = {0, 10, 50};
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--delays"));
        at >= 0 && at + 1 < arguments.size()) {
        delays.clear();
        for (const QString& delay : arguments[at + 1].split(QLatin1Char(',')))
            delays << std::clamp(delay.toInt(), 0, 1000);
        arguments.remove(at, 2);
    }
    qputenv("ZQ_NEWSBROWSER_DIR", ZQ_NEWSBROWSER_DIR); // the home page's browser, beside the program
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1"); // Chromium refuses its sandbox to root
    TZQApplication application(argc, argv);
    const int rounds = !arguments.isEmpty() ? std::clamp(arguments[0].toInt(), 1, 50) : 7;
    const int customers = arguments.size() > 1 ? std::clamp(arguments[1].toInt(), 0, 1000000) : 10000;
    TServerFixture server(1800, customers);
    if (!server.Error().isEmpty())
        qFatal("%s", qPrintable(server.Error()));
    DownloadServer::SetAddress(server.DownloadAddress()); // the home page's news
    std::printf("%s; median of %d rounds (range in brackets)\n", qgetenv("QT_QPA_PLATFORM").constData(),
                rounds);
    for (int delay : delays)
        measure(server, delay, rounds);
    return 0;
}
