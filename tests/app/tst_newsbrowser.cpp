#include "app/BrowserGraphics.h"
#include "app/NewsBrowser.h"
#include "download/DownloadServer.h"
#include "tests/testsupport/GuiTestMain.h"
#include "tests/testsupport/ServerFixture.h"

#include <QApplication>
#include <QHash>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>
#include <memory>

namespace {

// A news server that answers a request without the credentials "news:secret" with a challenge, and counts
// both kinds.
class TChallengingServer : public QTcpServer
{
public:
    int challenged = 0;
    int answered = 0;

    TChallengingServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = nextPendingConnection()) {
                connect(client, &QTcpSocket::readyRead, client, [this, client] { Answer(client); });
                connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            }
        });
        listen(QHostAddress::LocalHost);
    }

private:
    void Answer(QTcpSocket* AClient)
    {
        QByteArray& head = FHeads[AClient];
        head += AClient->readAll();
        if (!head.contains("\r\n\r\n"))
            return;
        const bool authorised = head.contains("Authorization: Basic " + QByteArray("news:secret").toBase64());
        head.clear();
        const QByteArray body = authorised ? "<html><head><title>Neuigkeiten</title></head>"
                                             "<body style=\"background: #2a6\"></body></html>"
                                           : "Anmeldung erforderlich";
        ++(authorised ? answered : challenged);
        AClient->write(QByteArray(authorised ? "HTTP/1.1 200 OK\r\n"
                                             : "HTTP/1.1 401 Unauthorized\r\n"
                                               "WWW-Authenticate: Basic realm=\"ZQ Downloads\"\r\n") +
                       "Content-Type: text/html\r\nContent-Length: " + QByteArray::number(body.size()) +
                       "\r\n\r\n" + body);
    }

    QHash<QTcpSocket*, QByteArray> FHeads;
};

// Counts the times a control is shown.
class TShowCounter : public QObject
{
public:
    explicit TShowCounter(QWidget* AControl) { AControl->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        if (AEvent->type() == QEvent::Show)
            ++count;
        return QObject::eventFilter(AWatched, AEvent);
    }
};

// A news browser in a window of its own, made with the credentials the challenging server wants.
struct TBrowserOfTheServer
{
    TChallengingServer server;
    QWidget window;
    std::unique_ptr<INewsBrowser> browser{
        CreateNewsBrowser(QStringLiteral("news"), QStringLiteral("secret"), &window)};
    QWebEngineView* view = browser->Widget()->findChild<QWebEngineView*>();
    QSignalSpy loaded{view, &QWebEngineView::loadFinished};

    QUrl News() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/News/ZQP/HTML/ZQP.html").arg(server.serverPort()));
    }
    // Shows the window with the browser and loads the news in it; false when either fails.
    bool ShowTheNews()
    {
        window.resize(800, 600);
        browser->Widget()->resize(window.size());
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        browser->Load(News());
        return loaded.wait(60000);
    }
};

} // namespace

// The news browser on a download server reached over HTTPS: its engine trusts only the system's store, so
// the page loads only because the program's own trust, the authority the build embeds, vouches for it.
class TestNewsBrowser : public QObject
{
    Q_OBJECT

private slots:
    void newsLoadsOverHttpsWithTheEmbeddedAuthority()
    {
        TServerFixture server(1800, 0, {"--download-tls"});
        QVERIFY2(server.Error().isEmpty(), qPrintable(server.Error()));
        DownloadServer::TrustEmbeddedAuthorityByDefault();
        QUrl news(server.DownloadAddress());
        QWidget window;
        std::unique_ptr<INewsBrowser> browser(CreateNewsBrowser(news.userName(), news.password(), &window));
        auto* view = browser->Widget()->findChild<QWebEngineView*>();
        QVERIFY(view);
        QSignalSpy loaded(view, &QWebEngineView::loadFinished);
        news.setUserInfo(QString());
        news.setPath(QStringLiteral("/News/ZQP/HTML/ZQP.html"));
        browser->Load(news);
        QVERIFY(loaded.wait(60000));
        QCOMPARE(loaded.first().first().toBool(), true);
        QCOMPARE(view->title(), QStringLiteral("ZQ Praxis – Neuigkeiten"));
    }

    // The credentials go with the first request: the page (and its icon) cost no challenge.
    void newsGoesWithItsCredentials()
    {
        TBrowserOfTheServer news;
        news.browser->Load(news.News());
        QVERIFY(news.loaded.wait(60000));
        QCOMPARE(news.view->title(), QStringLiteral("Neuigkeiten"));
        QVERIFY(news.server.answered >= 1);
        QCOMPARE(news.server.challenged, 0);
    }

    // A browser made ahead starts its page for the news site while the user logs in, without a request:
    // the news server sees nothing until the news are loaded, and no news count as shown before then.
    void aPreparedBrowserAsksNothingOfTheServer()
    {
        TBrowserOfTheServer news;
        QUrl site = news.News().resolved(QUrl(QStringLiteral("/")));
        site.setUserInfo(QStringLiteral("news:secret"));
        news.browser->Prepare(site);
        QVERIFY(news.loaded.wait(60000));
        QCOMPARE(news.loaded.first().first().toBool(), true);
        QVERIFY(news.browser->Address().isEmpty());
        QCOMPARE(news.server.answered + news.server.challenged, 0);
        news.browser->Load(news.News());
        QVERIFY(news.loaded.wait(60000));
        QCOMPARE(news.view->title(), QStringLiteral("Neuigkeiten"));
        QCOMPARE(news.browser->Address(), news.News());
        QCOMPARE(news.server.challenged, 0);
    }

    // A browser made ahead shows its view once where nobody sees it, so that the first news do not wait
    // for the engine to set up the view's drawing. The view comes back into the browser, no window stays
    // behind, and the news draw where the browser is shown.
    void aPreparedBrowserIsShownOnceOutOfSight()
    {
        if (QQuickWindow::sceneGraphBackend() != QLatin1String("software"))
            QSKIP("the view draws with GL here, and such a view stays in its window");
        TBrowserOfTheServer news;
        TShowCounter shows(news.view);
        news.browser->Prepare(news.News().resolved(QUrl(QStringLiteral("/"))));
        QVERIFY(news.loaded.wait(60000));
        QTRY_COMPARE(news.view->parentWidget(), news.browser->Widget());
        QCOMPARE(shows.count, 1);
        QVERIFY(!news.window.isVisible());
        for (const QWidget* window : QApplication::topLevelWidgets())
            QVERIFY2(window == &news.window || !window->isVisible(), qPrintable(window->objectName()));

        QVERIFY(news.ShowTheNews());
        const QPoint middle(news.view->width() / 2, news.view->height() / 2);
        QTRY_COMPARE(news.view->grab().toImage().pixelColor(middle), QColor(0x22, 0xaa, 0x66));
    }

    // What a browser made ahead lays out before the first news is for its engine only: shown before any
    // news, it draws a blank page and has no text to read out or select.
    void aPreparedBrowserShowsNothingOfItsOwn()
    {
        TBrowserOfTheServer news;
        news.browser->Prepare(news.News().resolved(QUrl(QStringLiteral("/"))));
        QVERIFY(news.loaded.wait(60000));
        news.window.resize(800, 600);
        news.browser->Widget()->resize(news.window.size());
        news.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&news.window));
        QString text = QStringLiteral("(none yet)");
        news.view->page()->toPlainText([&text](const QString& AText) { text = AText; });
        QTRY_COMPARE(text.trimmed(), QString());
        const auto blank = [&] {
            const QImage shown = news.view->grab().toImage().convertToFormat(QImage::Format_RGB32);
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    if (shown.pixel(x, y) != qRgb(255, 255, 255))
                        return false;
            return !shown.isNull();
        };
        QTRY_VERIFY(blank());
    }

    // News asked for while the view is still shown out of sight (a login at once) are loaded in the
    // browser's own window.
    void newsAskedForAtOnceLoadInTheBrowser()
    {
        TBrowserOfTheServer news;
        news.browser->Prepare(news.News().resolved(QUrl(QStringLiteral("/"))));
        news.browser->Load(news.News());
        QCOMPARE(news.view->parentWidget(), news.browser->Widget());
        QTRY_COMPARE(news.view->title(), QStringLiteral("Neuigkeiten"));
        for (const QWidget* window : QApplication::topLevelWidgets())
            QVERIFY(window == &news.window || !window->isVisible());
    }

    // Where the browser renders without GL, its view draws as a plain widget: a view composed with GL
    // would turn the whole window into a GL surface, flushed through GL at every repaint, on the processor
    // where there is no graphics device. Run on an X display (xcb), where GL is there to be chosen.
    void theViewLeavesTheWindowARasterSurfaceWithoutGl()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QUICK_BACKEND")); // as the program's start set it
        if (NewsBrowserRendersWithGl(QCoreApplication::arguments(), environment))
            QSKIP("this machine has a graphics device: the browser renders with GL");
        TBrowserOfTheServer news;
        QVERIFY(news.ShowTheNews());
        QCOMPARE(news.window.windowHandle()->surfaceType(), QSurface::RasterSurface);
    }
};

ZQ_GUI_TEST_MAIN(TestNewsBrowser)
#include "tst_newsbrowser.moc"
