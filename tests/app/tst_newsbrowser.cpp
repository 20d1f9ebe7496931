#include "app/NewsBrowser.h"
#include "download/DownloadServer.h"
#include "tests/testsupport/GuiTestMain.h"
#include "tests/testsupport/ServerFixture.h"

#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>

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
};

ZQ_GUI_TEST_MAIN(TestNewsBrowser)
#include "tst_newsbrowser.moc"
