#pragma once

#include "standin/server/HttpRequestParser.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

class QSslSocket;

// The deadlines and sizes that keep one client from holding the server.
struct THttpLimits
{
    int handshakeMilliseconds = 10000;    // from the accept to the first byte of the first request
    int idleMilliseconds = 30000;         // a kept connection waiting for its next request
    int requestMilliseconds = 10000;      // from the first byte of a request to its last
    qsizetype maxHeadBytes = 1024 * 1024; // SQL and error texts travel in the path
    qsizetype maxBodyBytes = 64 * 1024 * 1024;
};

// One client connection: reads requests one at a time, hands each to the listener, writes its answer and
// then reads the next. Deadlines cut connections that trickle, stall or idle too long.
class THttpConnection : public QObject
{
public:
    using TRequestHandler = std::function<void(quint64 AConnectionId, THttpRequest ARequest)>;

    THttpConnection(QSslSocket* ASocket, quint64 AId, const THttpLimits& ALimits, TRequestHandler AHandler,
                    QObject* AParent);

    quint64 Id() const { return FId; }
    // A request of this connection is being handled.
    bool IsBusy() const { return FBusy; }
    qint64 IdleMilliseconds() const { return FLastActivity.elapsed(); }

    void Reply(const THttpResponse& AResponse);
    void Close();

    // Called once, when the connection is gone.
    std::function<void(quint64)> OnClosed;

private:
    void ReadAvailable();
    void ProcessBuffer();
    void WriteStatusAndClose(int AStatus);
    void Arm(int AMilliseconds);

    QSslSocket* FSocket;
    quint64 FId;
    THttpLimits FLimits;
    TRequestHandler FHandler;
    THttpRequestParser FParser;
    QByteArray FBuffer;
    QTimer FDeadline;
    QElapsedTimer FLastActivity;
    bool FBusy = false;
    bool FReceiving = false;
    bool FClosing = false;
};

// The reason phrase of an HTTP status.
QByteArray HttpReasonPhrase(int AStatus);
