#include "app/NewsBrowser.h"
#include "config/MyProxyConf.h"
#include "tests/testsupport/GuiTestMain.h"
#include "tests/testsupport/ServerFixture.h"
#include "tests/testsupport/Tinyproxy.h"

#include <QSignalSpy>
#include <QWebEngineView>
#include <memory>

namespace {

// A name that resolves nowhere: only the proxy, which hands its requests on to the stand-in's download port,
// can serve it. (Addresses on loopback the engine never sends through a proxy.)
constexpr char NewsHost[] = "news.zq.test";

} // namespace

// The news pages go through the proxy that "proxy.config" sets, and without one through the proxy the
// environment names.
class TestNewsProxy : public QObject
{
    Q_OBJECT

private slots:
    void newsGoThroughTheProxy_data()
    {
        // With "proxy.config" set, the environment names a proxy where nothing listens.
        QTest::addColumn<bool>("configured");
        QTest::addRow("the environment's proxy") << false;
        QTest::addRow("proxy.config before the environment's") << true;
    }

    void newsGoThroughTheProxy()
    {
        QFETCH(bool, configured);
        TServerFixture server;
        QVERIFY2(server.Error().isEmpty(), qPrintable(server.Error()));
        const QUrl download(server.DownloadAddress());
        TTinyproxy proxy(
            0, true,
            QStringLiteral("http 127.0.0.1:%1 \"%2\"").arg(download.port()).arg(QLatin1String(NewsHost)));
        QVERIFY2(proxy.Error().isEmpty(), qPrintable(proxy.Error()));
        qputenv("http_proxy",
                configured ? QByteArray("http://127.0.0.1:1")
                           : QStringLiteral("http://%1:%2@127.0.0.1:%3")
                                 .arg(QLatin1String(TTinyproxy::User), QLatin1String(TTinyproxy::Password))
                                 .arg(proxy.Port())
                                 .toUtf8());
        TMyProxyConf record;
        if (configured) {
            record.SetHost(QStringLiteral("127.0.0.1"));
            record.SetPort(proxy.Port());
            record.SetUsername(QLatin1String(TTinyproxy::User));
            record.SetPassword(QLatin1String(TTinyproxy::Password));
        }
        QUrl news(download);
        news.setUserInfo(QString());
        news.setHost(QLatin1String(NewsHost));
        news.setPath(QStringLiteral("/News/ZQP/HTML/ZQP.html"));

        UseProxyForNews(record, news);
        QWidget window;
        std::unique_ptr<INewsBrowser> browser(
            CreateNewsBrowser(download.userName(), download.password(), &window));
        auto* view = browser->Widget()->findChild<QWebEngineView*>();
        QVERIFY(view);
        QSignalSpy loaded(view, &QWebEngineView::loadFinished);
        browser->Load(news);
        QVERIFY(loaded.wait(60000));
        QCOMPARE(view->title(), QStringLiteral("ZQ Praxis – Neuigkeiten"));
        QVERIFY2(proxy.Log().contains(QLatin1String(NewsHost)), qPrintable(proxy.Log()));
    }

    void cleanup() { qunsetenv("http_proxy"); }
};

ZQ_GUI_TEST_MAIN(TestNewsProxy)
#include "tst_newsproxy.moc"
