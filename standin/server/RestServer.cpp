/*
 * Hands each request that the listener has read on the main thread to a thread pool, one client at
 * a time up to its share. Handle either starts a request at once or queues it for its client.
 * Start counts the request, then runs the service in the pool. It posts the answer, and the head
 * of a streamed answer, back to the listener's thread as queued calls. FRunning, FBusy and
 * FWaiting therefore change only on that thread. Finished lowers the counts and lets StartWaiting
 * take queued requests whose clients now have room.
 */
#include "standin/server/RestServer.h"

#include "standin/server/HttpBodyStream.h"

namespace {

// The address a request comes from and the e-mail it names (lower case): enough to tell clients apart, not
// to trust them. Guesses at an e-mail from elsewhere wait in a queue of their own, not in its owner's.
QString clientOf(const THttpRequest& ARequest)
{
    // The key is the peer, a space and the named e-mail in lower case, so "A@x" and "a@x" from one
    // peer share one count and one queue.
    return ARequest.peer + QLatin1Char(' ') + BasicCredentials(ARequest).first.toLower();
}

} // namespace

// The listener gets two callbacks: Handle for a whole request, and the service's Admits, asked
// about a request's head before its body is read.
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
    FService.SetWorkers(&FPool);
}

TRestServer::~TRestServer()
{
    // Waits without a limit, because pool tasks capture this and use FService and FListener.
    Stop(-1);
}

bool TRestServer::Stop(int AMilliseconds)
{
    // The service is told first so running statements end, then no new connections come, then the
    // threads are awaited.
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
    // A request that may not start is queued, and a full queue answers 429 at once.
    if (MayStart(client)) {
        Start(AConnectionId, client, ARequest);
        return;
    }
    QQueue<TWaiting>& waiting = FWaiting[client];
    if (waiting.size() >= WaitingPerClient) {
        ReplyBusy(AConnectionId);
        return;
    }
    // The deadline runs from the moment of queueing, but it is checked only when the request's
    // turn comes in StartWaiting.
    waiting.enqueue({AConnectionId, ARequest, QDeadlineTimer(MaxWaitMilliseconds)});
}

void TRestServer::Start(quint64 AConnectionId, const QString& AClient, const THttpRequest& ARequest)
{
    // Counted here on the main thread before the task runs; Finished, posted back to the same
    // thread, undoes it.
    ++FRunning[AClient];
    ++FBusy;
    FPool.start([this, AConnectionId, AClient, ARequest] {
        bool streamed = false;
        // This runs in the pool thread. The head is posted to the listener's thread, and the body
        // follows through its stream.
        const THttpResponse response = FService.Handle(ARequest, [&](const THttpResponse& AHead) {
            streamed = true;
            AHead.bodyStream->SetWorkers(&FPool);
            QMetaObject::invokeMethod(
                &FListener, [this, AConnectionId, AHead] { FListener.Reply(AConnectionId, AHead); },
                Qt::QueuedConnection);
        });
        // A streamed answer has gone out already; the client's turn ends with its last piece.
        QMetaObject::invokeMethod(
            &FListener,
            [this, AConnectionId, AClient, response, streamed] {
                // Finished runs for streamed and whole answers alike, before the reply, so a
                // waiting request may already start.
                Finished(AClient);
                if (!streamed)
                    FListener.Reply(AConnectionId, response);
            },
            Qt::QueuedConnection);
    });
}

bool TRestServer::MayStart(const QString& AClient) const
{
    const int running = FRunning.value(AClient);
    // With no request running, a client always starts, even when all 16 threads are busy, and the
    // pool then queues the task. With 1 to 3 running it starts only while fewer than 12 are busy.
    // At 4 it never starts.
    return running == 0 || (running < RequestsPerClient && FBusy < Threads - ThreadsKeptForOthers);
}

void TRestServer::Finished(const QString& AClient)
{
    --FBusy;
    // Dropping the entry at zero keeps the hash from growing with every client ever seen.
    if (--FRunning[AClient] <= 0)
        FRunning.remove(AClient);
    StartWaiting();
}

void TRestServer::StartWaiting()
{
    QList<quint64> tooLate; // answered after the walk: an answer may bring the next request at once
    for (auto waiting = FWaiting.begin(); waiting != FWaiting.end();) {
        // An expired request is dequeued without Start, so it takes no room and the next one in
        // the same queue is tried.
        while (!waiting->isEmpty() && MayStart(waiting.key())) {
            const TWaiting next = waiting->dequeue();
            if (next.deadline.hasExpired())
                tooLate << next.connection;
            else
                Start(next.connection, waiting.key(), next.request);
        }
        // Empty queues are erased, so FWaiting holds only clients that still wait.
        waiting = waiting->isEmpty() ? FWaiting.erase(waiting) : std::next(waiting);
    }
    for (const quint64 connection : std::as_const(tooLate))
        ReplyBusy(connection);
}

void TRestServer::ReplyBusy(quint64 AConnectionId)
{
    THttpResponse busy;
    busy.status = 429;
    busy.headers = {{"Content-Type", "application/json"}};
    busy.body = R"({"error":"Zu viele gleichzeitige Anfragen."})";
    FListener.Reply(AConnectionId, busy);
}
