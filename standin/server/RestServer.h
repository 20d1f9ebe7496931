#pragma once

#include "standin/server/HttpsListener.h"
#include "standin/server/RestService.h"

#include <QThreadPool>

// The REST service on its HTTPS port: the listener reads requests in the main thread and a pool of threads
// answers them, so that one client's slow statement never holds another's. A client (by the e-mail address
// it names) has a few requests handled at a time; more are refused at once.
class TRestServer
{
public:
    TRestServer(TRestService& AService, const QSslConfiguration& ATls, const THttpLimits& ALimits);
    ~TRestServer();

    // Ends running statements and waits for the threads at most that long; false when some still run.
    bool Stop(int AMilliseconds);

    // The port it listens on, 0 when it cannot.
    quint16 Listen(const QHostAddress& AAddress, quint16 APort);

    static constexpr int Threads = 16;
    static constexpr int RequestsPerClient = 4;
    static constexpr int MaxConnections = 1000;

private:
    void Handle(quint64 AConnectionId, const THttpRequest& ARequest);
    void Answer(quint64 AConnectionId, const QString& AClient, const THttpResponse& AResponse);

    TRestService& FService;
    THttpsListener FListener;
    QThreadPool FPool;
    QHash<QString, int> FRunning; // requests being handled, by client; main thread only
};
