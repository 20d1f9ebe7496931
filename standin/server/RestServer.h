#pragma once

#include "standin/server/HttpListener.h"
#include "standin/server/RestService.h"

#include <QDeadlineTimer>
#include <QQueue>
#include <QThreadPool>

// The REST service on its HTTPS port: the listener reads requests in the main thread and a pool of threads
// answers them, so that one client's slow statement never holds another's. A client (by its address and the
// e-mail address it names) has a few requests handled at a time, its second and later ones only while
// threads remain for the others; more wait their turn in the client's own queue, and are refused (429) only
// when the queue is full or the wait would pass the request bound.
class TRestServer
{
public:
    TRestServer(TRestService& AService, const QSslConfiguration& ATls, const THttpLimits& ALimits,
                int AMaxConnections, THttpBudget& ABudget);
    ~TRestServer();

    // Ends running statements and waits for the threads at most that long; false when some still run.
    bool Stop(int AMilliseconds);

    // The port it listens on, 0 when it cannot.
    quint16 Listen(const QHostAddress& AAddress, quint16 APort);

    static constexpr int Threads = 16;
    static constexpr int RequestsPerClient = 4;
    static constexpr int ThreadsKeptForOthers = 4;
    static constexpr int WaitingPerClient = 64;
    static constexpr int MaxWaitMilliseconds = 10000;

private:
    struct TWaiting
    {
        quint64 connection;
        THttpRequest request;
        QDeadlineTimer deadline;
    };

    void Handle(quint64 AConnectionId, const THttpRequest& ARequest);
    void Start(quint64 AConnectionId, const QString& AClient, const THttpRequest& ARequest);
    bool MayStart(const QString& AClient) const;
    // The client's request has been handled: waiting ones may start.
    void Finished(const QString& AClient);
    // Starts waiting requests while their clients have room; those that waited too long are refused.
    void StartWaiting();
    void ReplyBusy(quint64 AConnectionId);

    TRestService& FService;
    THttpListener FListener;
    QThreadPool FPool;
    QHash<QString, int> FRunning;              // requests being handled, by client; main thread only
    int FBusy = 0;                             // all of them
    QHash<QString, QQueue<TWaiting>> FWaiting; // requests waiting their turn, by client; main thread only
};
