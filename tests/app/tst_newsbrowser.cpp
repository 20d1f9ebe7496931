#include "app/BrowserGraphics.h"
#include "app/NewsBrowser.h"
#include "download/DownloadServer.h"
#include "tests/testsupport/GuiTestMain.h"
#include "tests/testsupport/ServerFixture.h"

#include <QHash>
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
        const QByteArray body = authorised
                                    ? "<html><head><title>Neuigkeiten</title></head><body></body></html>"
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
        news.window.resize(800, 600);
        news.browser->Widget()->resize(news.window.size());
        news.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&news.window));
        news.browser->Load(news.News());
        QVERIFY(news.loaded.wait(60000));
        QCOMPARE(news.window.windowHandle()->surfaceType(), QSurface::RasterSurface);
    }
};

ZQ_GUI_TEST_MAIN(TestNewsBrowser)
#include "tst_newsbrowser.moc"
