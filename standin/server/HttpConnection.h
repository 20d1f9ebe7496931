#pragma once

#include "standin/server/HttpBodyStream.h"
#include "standin/server/HttpBudget.h"
#include "standin/server/HttpRequestParser.h"

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

class QSslSocket;

// The deadlines and sizes that keep one client from holding the server.
struct THttpLimits
{
    int handshakeMilliseconds = 10000;    // from the accept to the first byte of the first request
    int idleMilliseconds = 30000;         // a kept connection waiting for its next request
    int requestMilliseconds = 10000;      // from the first byte of a request to its last
    int stallMilliseconds = 30000;        // an answer being sent that moves no byte
    qsizetype maxHeadBytes = 1024 * 1024; // SQL and error texts travel in the path
    qsizetype maxBodyBytes = 64 * 1024 * 1024;
    qsizetype uncheckedBodyBytes = 64 * 1024; // a larger body is read only after its head's credentials pass
};

// What a connection asks of the service behind it: the answer to a request (given later through Reply),
// and whether a request's head may send a body larger than the unchecked bound.
struct THttpHandlers
{
    std::function<void(quint64 AConnectionId, THttpRequest ARequest)> request;
    std::function<bool(const THttpRequest& AHead)> admits;
};

// One client connection (plain or TLS): reads one request at a time, hands it to the service, writes its
// answer, and reads the next only when that answer has drained, so that a client that sends ahead without
// reading makes the server hold one answer, not many. Deadlines cut connections that trickle, stall or idle
// too long; while an answer is sent the deadline measures progress, so a slow reader gets all of it.
class THttpConnection : public QObject
{
public:
    THttpConnection(QSslSocket* ASocket, quint64 AId, const THttpLimits& ALimits,
                    const THttpHandlers& AHandlers, THttpBudget& ABudget, QObject* AParent);
    ~THttpConnection() override;

    quint64 Id() const { return FId; }
    // Closing it loses no answer a client needs: it waits for a request, or holds back a refusal.
    bool MayClose() const
    {
        return FState == TState::Idle || FState == TState::Receiving || FState == TState::HoldingBack;
    }
    // Waiting for a request that has not begun.
    bool IsIdle() const { return FState == TState::Idle; }
    // The client's address.
    const QString& Peer() const { return FPeer; }
    qint64 IdleMilliseconds() const { return FLastActivity.elapsed(); }

    // Sends the answer, after its delay when it has one.
    void Reply(const THttpResponse& AResponse);
    void Close();

    // Called once, when the connection is gone.
    std::function<void(quint64)> OnClosed;

    // How much of a streamed file is read at a time, and how much may wait in the socket.
    static constexpr qint64 StreamPieceBytes = 256 * 1024;
    static constexpr qint64 ReadBufferBytes = 64 * 1024;

private:
    enum class TState
    {
        Idle,
        Receiving,
        Handling,
        HoldingBack, // an answer that slows down guessing
        Sending,
        Closing
    };

    void ReadAvailable();
    void ProcessBuffer();
    // The status that refuses a request's head, 0 when its body may come.
    int HeadRefusal();
    // Counts bytes that arrived towards the memory budget; false when they do not fit.
    bool Receive(const QByteArray& ABytes);
    // Moves what the connection holds of the budget to another owner.
    void SetOwner(const QString& AOwner);
    // What the connection holds of the budget comes down to ABytes.
    void HoldOnly(qint64 ABytes);
    void Send(const THttpResponse& AResponse);
    // Writes more of the answer while little is waiting; after the last byte, the next request.
    void SendMore();
    // Writes what the worker has streamed as chunks; false when the stream broke off and the connection was
    // cut.
    bool SendStreamed();
    void WriteChunk(const QByteArray& ABytes);
    void AnswerDrained();
    void WriteStatusAndClose(int AStatus);
    qint64 Pending() const;

    QSslSocket* FSocket;
    quint64 FId;
    THttpLimits FLimits;
    THttpHandlers FHandlers;
    THttpBudget& FBudget;
    QString FPeer;
    QString FOwner; // whom the budget counts this connection's bytes for
    THttpRequestParser FParser;
    QByteArray FBuffer;
    QTimer FDeadline;
    QElapsedTimer FLastActivity;
    TState FState = TState::Idle;
    bool FKeepAlive = true;
    bool FCloseAfterAnswer = false;
    std::unique_ptr<QFile> FBodyFile;
    qint64 FFileBytesLeft = 0;
    std::shared_ptr<THttpBodyStream> FBodyStream;
    qint64 FHeld = 0; // taken from the budget for this connection's request or answer
    QTimer FHoldBack;
    THttpResponse FHeldBack;
};

// The reason phrase of an HTTP status.
QByteArray HttpReasonPhrase(int AStatus);
