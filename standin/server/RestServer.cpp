#include "standin/server/RestServer.h"

namespace {

// The e-mail address a request names, lower case; enough to tell clients apart, not to trust them.
QString clientOf(const THttpRequest& ARequest)
{
    return BasicCredentials(ARequest).first.toLower();
}

} // namespace

TRestServer::TRestServer(TRestService& AService, const QSslConfiguration& ATls, const THttpLimits& ALimits,
                         int AMaxConnections, THttpBudget& ABudget)
    : FService(AService), FListener(ATls, ALimits,
                                    {[this](quint64 AId, THttpRequest ARequest) { Handle(AId, ARequest); },
                                     [this](const THttpRequest& AHead) {
                                         return FService.Admits(AHead);
                                     }},
                                    AMaxConnections, ABudget)
{
    FPool.setMaxThreadCount(Threads);
    FPool.setExpiryTimeout(-1); // the threads keep their database connections
}

TRestServer::~TRestServer()
{
    Stop(-1);
}

bool TRestServer::Stop(int AMilliseconds)
{
    FService.Stop();
    FListener.close();
    return FPool.waitForDone(AMilliseconds);
}

quint16 TRestServer::Listen(const QHostAddress& AAddress, quint16 APort)
{
    return FListener.listen(AAddress, APort) ? FListener.serverPort() : 0;
}

void TRestServer::Handle(quint64 AConnectionId, const THttpRequest& ARequest)
{
    const QString client = clientOf(ARequest);
    if (FRunning.value(client) < RequestsPerClient) {
        Start(AConnectionId, client, ARequest);
        return;
    }
    QQueue<TWaiting>& waiting = FWaiting[client];
    if (waiting.size() >= WaitingPerClient) {
        ReplyBusy(AConnectionId);
        return;
    }
    waiting.enqueue({AConnectionId, ARequest, QDeadlineTimer(MaxWaitMilliseconds)});
}

void TRestServer::Start(quint64 AConnectionId, const QString& AClient, const THttpRequest& ARequest)
{
    ++FRunning[AClient];
    FPool.start([this, AConnectionId, AClient, ARequest] {
        bool streamed = false;
        const THttpResponse response = FService.Handle(ARequest, [&](const THttpResponse& AHead) {
            streamed = true;
            QMetaObject::invokeMethod(
                &FListener, [this, AConnectionId, AHead] { FListener.Reply(AConnectionId, AHead); },
                Qt::QueuedConnection);
        });
        // A streamed answer has gone out already; the client's turn ends with its last piece.
        QMetaObject::invokeMethod(
            &FListener,
            [this, AConnectionId, AClient, response, streamed] {
                Finished(AClient);
                if (!streamed)
                    FListener.Reply(AConnectionId, response);
            },
            Qt::QueuedConnection);
    });
}

void TRestServer::Finished(const QString& AClient)
{
    if (--FRunning[AClient] <= 0)
        FRunning.remove(AClient);
    StartWaiting(AClient);
}

void TRestServer::StartWaiting(const QString& AClient)
{
    const auto waiting = FWaiting.find(AClient);
    if (waiting == FWaiting.end())
        return;
    while (!waiting->isEmpty() && FRunning.value(AClient) < RequestsPerClient) {
        const TWaiting next = waiting->dequeue();
        if (next.deadline.hasExpired())
            ReplyBusy(next.connection);
        else
            Start(next.connection, AClient, next.request);
    }
    if (waiting->isEmpty())
        FWaiting.erase(waiting);
}

void TRestServer::ReplyBusy(quint64 AConnectionId)
{
    THttpResponse busy;
    busy.status = 429;
    busy.headers = {{"Content-Type", "application/json"}};
    busy.body = R"({"error":"Zu viele gleichzeitige Anfragen."})";
    FListener.Reply(AConnectionId, busy);
}
