// The news browser on Qt WebEngine, as a plugin of its own.
#include "app/NewsBrowser.h"

#include <QAuthenticator>
#include <QLoggingCategory>
#include <QObject>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QSslCertificate>
#include <QSslError>
#include <QVBoxLayout>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <QWidget>
#include <memory>

namespace {

// Sends the news server's credentials with every request to it, so that the page and what it loads from
// there cost no round trip for a challenge; requests elsewhere never carry them.
class TCredentialsInterceptor : public QWebEngineUrlRequestInterceptor
{
public:
    TCredentialsInterceptor(const QString& AUser, const QString& APassword, QObject* AParent)
        : QWebEngineUrlRequestInterceptor(AParent),
          FAuthorization("Basic " + (AUser + QLatin1Char(':') + APassword).toUtf8().toBase64())
    {
    }

    // The news server: scheme, host and port of the address loaded.
    void SetServer(const QUrl& AAddress)
    {
        FServer = AAddress.adjusted(QUrl::RemoveUserInfo).resolved(QUrl("/"));
    }

    void interceptRequest(QWebEngineUrlRequestInfo& AInfo) override
    {
        if (!FServer.isEmpty() &&
            AInfo.requestUrl().adjusted(QUrl::RemoveUserInfo).resolved(QUrl("/")) == FServer)
            AInfo.setHttpHeader("Authorization", FAuthorization);
    }

private:
    QByteArray FAuthorization;
    QUrl FServer;
};

class TWebNewsBrowser : public QWidget, public INewsBrowser
{
public:
    TWebNewsBrowser(const QString& AUser, const QString& APassword, bool ADrawsInSoftware, QWidget* AParent)
        : QWidget(AParent), FProfile(new QWebEngineProfile), FView(new QWebEngineView(this)),
          FCredentials(new TCredentialsInterceptor(AUser, APassword, FProfile)),
          FDrawsInSoftware(ADrawsInSoftware)
    {
        // Off the record and without cache: every showing asks the server for the current news.
        FProfile->setHttpCacheType(QWebEngineProfile::NoCache);
        FProfile->setUrlRequestInterceptor(FCredentials);
        FView->setPage(new QWebEnginePage(FProfile, FView));
        QObject::connect(FView->page(), &QWebEnginePage::authenticationRequired, this,
                         [AUser, APassword](const QUrl&, QAuthenticator* AAuthenticator) {
                             AAuthenticator->setUser(AUser);
                             AAuthenticator->setPassword(APassword);
                         });
        // The engine trusts the system's store only; a certificate it refuses is taken when it verifies
        // against the program's own trust (the system's store and the authority the build embeds), fully,
        // host name and dates included.
        QObject::connect(
            FView->page(), &QWebEnginePage::certificateError, this,
            [](const QWebEngineCertificateError& AError) {
                QWebEngineCertificateError error = AError;
                if (QSslCertificate::verify(error.certificateChain(), error.url().host()).isEmpty())
                    error.acceptCertificate();
                else
                    error.rejectCertificate();
            });
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(FView);
    }

    ~TWebNewsBrowser() override
    {
        delete FView; // the page goes before its profile, and out of the stage if it is there
        delete FProfile;
    }

    QWidget* Widget() override { return this; }
    void Prepare(const QUrl& AServer) override
    {
        FView->setHtml(QString::fromUtf8(WarmUpDocument),
                       AServer.adjusted(QUrl::RemoveUserInfo).resolved(QUrl("/")));
        ShowOutOfSight();
    }
    void Load(const QUrl& AAddress) override
    {
        ComeBack();
        FCredentials->SetServer(AAddress);
        FView->setUrl(AAddress);
        FLoaded = true;
    }
    QUrl Address() const override { return FLoaded ? FView->url() : QUrl(); }

private:
    // Text laid out but never drawn, read out or selectable: the renderer loads its fonts and warms its
    // layout on it, work the first news would otherwise do while the user waits for it.
    static constexpr const char* WarmUpDocument =
        "<!DOCTYPE html><html lang=\"de\"><head><meta charset=\"utf-8\"></head>"
        "<body style=\"visibility:hidden;font-family:sans-serif\"><h1>Neuigkeiten</h1>"
        "<ul><li><b>Version</b> für die Praxis</li></ul></body></html>";

    // The engine sets up the drawing of a view (its compositor and surfaces) when the view is first shown,
    // which made the first news take about 10 ms longer than later ones. The view is shown once in a window
    // that never reaches the screen, at the size of the program's window, until its document is there;
    // then it comes back. Only where it draws in software: a view drawn with GL is bound to the window it
    // was first shown in.
    void ShowOutOfSight()
    {
        if (!FDrawsInSoftware || FStage || isVisible())
            return;
        FStage = std::make_unique<QWidget>(nullptr, Qt::Window);
        FStage->setAttribute(Qt::WA_DontShowOnScreen);
        FStage->setAttribute(Qt::WA_QuitOnClose, false); // the program ends with its own window
        FStage->resize(window()->size());
        FView->setParent(FStage.get());
        FView->resize(FStage->size());
        FStage->show();
        // Not inside the signal of the view it moves.
        connect(FView, &QWebEngineView::loadFinished, this, &TWebNewsBrowser::ComeBack,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    }
    void ComeBack()
    {
        if (!FStage)
            return;
        static_cast<QVBoxLayout*>(layout())->addWidget(FView);
        FStage.reset();
    }

    QWebEngineProfile* FProfile;
    QWebEngineView* FView;
    TCredentialsInterceptor* FCredentials; // the profile's
    const bool FDrawsInSoftware;
    std::unique_ptr<QWidget> FStage; // holds the view while it is shown out of sight
    bool FLoaded = false;
};

} // namespace

class TNewsBrowserPlugin : public QObject, public INewsBrowserFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZQNewsBrowserFactory_iid)
    Q_INTERFACES(INewsBrowserFactory)

public:
    INewsBrowser* CreateBrowser(const QString& AUser, const QString& APassword, QWidget* AParent) override
    {
        // Without the shared GL context (a start that chose not to pay for it) the engine renders in
        // software; its start-up report reads that context regardless (Qt 6.4), so it stays silent then.
        if (!QOpenGLContext::globalShareContext())
            QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false\n"
                                                            "qt.webenginecontext.debug=false"));
        return new TWebNewsBrowser(AUser, APassword,
                                   QQuickWindow::sceneGraphBackend() == QLatin1String("software"), AParent);
    }
};

#include "NewsBrowserPlugin.moc"
