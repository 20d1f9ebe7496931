/*
 * Serves downloads over an HTTP listener: the service decides from a request's head whether to
 * admit it, a pool thread lets the service build the response, and the reply is queued back to the
 * listener's thread under the request's connection id.
 */
#include "standin/server/DownloadPort.h"

#include <QUrl>

TDownloadPort::TDownloadPort(TDownloadService& AService, std::optional<QSslConfiguration> ATls,
                             const THttpLimits& ALimits, int AMaxConnections, THttpBudget& ABudget)
    : FService(AService),
      FListener(std::move(ATls), ALimits,
                {[this](quint64 AId, THttpRequest ARequest) {
                     FPool.start([this, AId, ARequest] {
                         const THttpResponse response = FService.Handle(ARequest);
                         // Queued, so Reply runs in the listener's thread rather than the pool
                         // thread.
                         QMetaObject::invokeMethod(
                             &FListener, [this, AId, response] { FListener.Reply(AId, response); },
                             Qt::QueuedConnection);
                     });
                 },
                 [this](const THttpRequest& AHead) {
                     return FService.Admits(AHead);
                 }},
                AMaxConnections, ABudget)
{
    FPool.setMaxThreadCount(Threads);
}

TDownloadPort::~TDownloadPort()
{
    // Closing stops new requests; then the wait lets tasks still running, which use FService and
    // FListener, finish.
    FListener.close();
    FPool.waitForDone();
}

quint16 TDownloadPort::Listen(const QHostAddress& AAddress, quint16 APort)
{
    if (!FListener.listen(AAddress, APort))
        return 0;
    QUrl address;
    address.setScheme(FListener.IsEncrypted() ? QStringLiteral("https") : QStringLiteral("http"));
    address.setHost(AAddress.toString());
    // serverPort is the bound port, so a requested port 0 yields the port the system chose, both
    // in the address and in the return value.
    address.setPort(FListener.serverPort());
    FService.SetAddress(address.toString());
    return FListener.serverPort();
}
