#include "standin/server/HttpConnection.h"

#include <QSslSocket>

QByteArray HttpReasonPhrase(int AStatus)
{
    switch (AStatus) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 413:
        return "Payload Too Large";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    default:
        return AStatus >= 500 ? "Internal Server Error" : "Error";
    }
}

THttpConnection::THttpConnection(QSslSocket* ASocket, quint64 AId, const THttpLimits& ALimits,
                                 const THttpHandlers& AHandlers, THttpBudget& ABudget, QObject* AParent)
    : QObject(AParent), FSocket(ASocket), FId(AId), FLimits(ALimits), FHandlers(AHandlers), FBudget(ABudget),
      FPeer(ASocket->peerAddress().toString()), FOwner(FPeer),
      FParser(ALimits.maxHeadBytes, ALimits.maxBodyBytes)
{
    FSocket->setParent(this);
    // Bytes beyond this stay in the kernel while a request is handled: the client's sending waits.
    FSocket->setReadBufferSize(ReadBufferBytes);
    FDeadline.setSingleShot(true);
    connect(&FDeadline, &QTimer::timeout, this, &THttpConnection::Close);
    FHoldBack.setSingleShot(true);
    FHoldBack.setTimerType(Qt::PreciseTimer);
    connect(&FHoldBack, &QTimer::timeout, this, [this] { Send(std::exchange(FHeldBack, {})); });
    connect(FSocket, &QSslSocket::readyRead, this, &THttpConnection::ReadAvailable);
    connect(FSocket, &QSslSocket::bytesWritten, this, &THttpConnection::SendMore);
    connect(FSocket, &QSslSocket::encryptedBytesWritten, this, &THttpConnection::SendMore);
    connect(FSocket, &QSslSocket::disconnected, this, &THttpConnection::Close);
    connect(FSocket, &QSslSocket::errorOccurred, this, &THttpConnection::Close);
    FLastActivity.start();
    FDeadline.start(FLimits.handshakeMilliseconds);
}

THttpConnection::~THttpConnection()
{
    if (FBodyStream)
        FBodyStream->Abandon();
    HoldOnly(0);
}

void THttpConnection::ReadAvailable()
{
    // Bytes sent ahead wait in the socket until the answer before them has drained.
    if (FState != TState::Idle && FState != TState::Receiving)
        return;
    const QByteArray bytes = FSocket->readAll();
    if (bytes.isEmpty() && FBuffer.isEmpty())
        return;
    FLastActivity.restart();
    if (!Receive(bytes)) {
        FState = TState::Receiving;
        WriteStatusAndClose(503);
        return;
    }
    FBuffer += bytes;
    ProcessBuffer();
}

bool THttpConnection::Receive(const QByteArray& ABytes)
{
    if (!FBudget.Reserve(FOwner, ABytes.size()))
        return false;
    FHeld += ABytes.size();
    return true;
}

void THttpConnection::SetOwner(const QString& AOwner)
{
    FBudget.Release(FOwner, FHeld);
    FOwner = AOwner;
    FBudget.Hold(FOwner, FHeld);
}

void THttpConnection::HoldOnly(qint64 ABytes)
{
    FBudget.Release(FOwner, FHeld - ABytes);
    FHeld = ABytes;
}

void THttpConnection::ProcessBuffer()
{
    if (FState == TState::Idle) {
        FState = TState::Receiving;
        FDeadline.start(FLimits.requestMilliseconds);
    }
    while (FState == TState::Receiving) {
        switch (FParser.Feed(FBuffer)) {
        case THttpRequestParser::TState::Incomplete:
            return;
        case THttpRequestParser::TState::Failed:
            WriteStatusAndClose(FParser.FailureStatus());
            return;
        case THttpRequestParser::TState::HeadComplete:
            if (const int refusal = HeadRefusal(); refusal != 0) {
                WriteStatusAndClose(refusal);
                return;
            }
            break;
        case THttpRequestParser::TState::Complete: {
            FState = TState::Handling;
            FDeadline.stop();
            THttpRequest request = FParser.Take();
            request.peer = FPeer;
            FHandlers.request(FId, std::move(request));
            return;
        }
        }
    }
}

int THttpConnection::HeadRefusal()
{
    const qsizetype bodyBytes = FParser.BodyLength();
    if (bodyBytes > FLimits.uncheckedBodyBytes && FHandlers.admits) {
        THttpRequest head = FParser.Head();
        head.peer = FPeer;
        if (!FHandlers.admits(head))
            return 401;
        // The account answers for a body its credentials let in, wherever it comes from.
        SetOwner(QStringLiteral("account ") + BasicCredentials(head).first.toLower());
    }
    // A body that could never fit is refused before it comes; the others count as their bytes arrive.
    return bodyBytes > FBudget.OwnerBytes() ? 503 : 0;
}

void THttpConnection::Reply(const THttpResponse& AResponse)
{
    if (AResponse.delayMilliseconds > 0 && FState == TState::Handling) {
        // Held back, the connection may make room for others: the answer is a refusal.
        FState = TState::HoldingBack;
        FHeldBack = AResponse;
        FHeldBack.delayMilliseconds = 0;
        FHoldBack.start(AResponse.delayMilliseconds);
        return;
    }
    Send(AResponse);
}

void THttpConnection::Send(const THttpResponse& AResponse)
{
    if (FState != TState::Handling && FState != TState::Receiving && FState != TState::HoldingBack) {
        if (AResponse.bodyStream)
            AResponse.bodyStream->Abandon();
        return;
    }
    // The request is done with; bytes sent ahead of the next one stay counted.
    HoldOnly(FBuffer.size());
    qint64 length = AResponse.body.size();
    if (!AResponse.bodyFile.isEmpty()) {
        FBodyFile = std::make_unique<QFile>(AResponse.bodyFile);
        if (!FBodyFile->open(QIODevice::ReadOnly)) {
            FBodyFile.reset();
            Close();
            return;
        }
        length = FBodyFile->size();
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(AResponse.status) + ' ' +
                      HttpReasonPhrase(AResponse.status) + "\r\n" +
                      (AResponse.bodyStream ? QByteArray("Transfer-Encoding: chunked\r\n")
                                            : "Content-Length: " + QByteArray::number(length) + "\r\n");
    for (const auto& [name, value] : AResponse.headers)
        head += name + ": " + value + "\r\n";
    FKeepAlive = FParser.KeepAlive() && !FCloseAfterAnswer;
    head += FKeepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    FSocket->write(head);
    if (AResponse.headOnly) {
        FBodyFile.reset();
    } else if (FBodyFile) {
        FFileBytesLeft = length;
    } else if (AResponse.bodyStream) {
        FBodyStream = AResponse.bodyStream;
        FBodyStream->SetNotify(
            [this] { QMetaObject::invokeMethod(this, &THttpConnection::SendMore, Qt::QueuedConnection); });
        if (!AResponse.body.isEmpty())
            WriteChunk(AResponse.body);
    } else {
        FSocket->write(AResponse.body);
        FHeld += AResponse.body.size();
        FBudget.Hold(FOwner, AResponse.body.size());
    }
    FState = TState::Sending;
    SendMore();
}

qint64 THttpConnection::Pending() const
{
    return FSocket->bytesToWrite() + FSocket->encryptedBytesToWrite();
}

void THttpConnection::SendMore()
{
    if (FState != TState::Sending)
        return;
    FDeadline.start(FLimits.stallMilliseconds); // the answer moved, or has just begun
    while (FBodyFile && Pending() < StreamPieceBytes) {
        const QByteArray piece = FBodyFile->read(std::min(StreamPieceBytes, FFileBytesLeft));
        if (piece.isEmpty()) {
            FBodyFile.reset();
            // A file that shrank since its length was sent: the client must see a cut answer.
            if (FFileBytesLeft > 0) {
                Close();
                return;
            }
            break;
        }
        FFileBytesLeft -= piece.size();
        FSocket->write(piece);
        if (FFileBytesLeft == 0)
            FBodyFile.reset();
    }
    if (FBodyStream && !SendStreamed())
        return;
    if (!FBodyFile && !FBodyStream && Pending() == 0)
        AnswerDrained();
}

void THttpConnection::WriteChunk(const QByteArray& ABytes)
{
    FSocket->write(QByteArray::number(ABytes.size(), 16) + "\r\n");
    FSocket->write(ABytes);
    FSocket->write("\r\n");
}

bool THttpConnection::SendStreamed()
{
    while (FBodyStream && Pending() < StreamPieceBytes) {
        THttpBodyStream::TTaken taken = FBodyStream->Take(StreamPieceBytes);
        if (!taken.bytes.isEmpty())
            WriteChunk(taken.bytes);
        if (taken.ended) {
            FBodyStream.reset();
            // A body that broke off must not look whole: the client sees the connection cut.
            if (!taken.complete) {
                Close();
                return false;
            }
            FSocket->write("0\r\n\r\n");
        } else if (taken.bytes.isEmpty()) {
            break; // the worker has not written more yet; it notifies when it has
        }
    }
    return true;
}

void THttpConnection::AnswerDrained()
{
    HoldOnly(FBuffer.size());
    SetOwner(FPeer);
    FLastActivity.restart();
    if (!FKeepAlive) {
        FState = TState::Closing;
        FSocket->disconnectFromHost();
        FDeadline.start(FLimits.stallMilliseconds);
        return;
    }
    FState = TState::Idle;
    FDeadline.start(FLimits.idleMilliseconds);
    if (!FBuffer.isEmpty())
        ProcessBuffer();
    else
        ReadAvailable();
}

void THttpConnection::WriteStatusAndClose(int AStatus)
{
    THttpResponse response;
    response.status = AStatus;
    response.headers = {{"Content-Type", "text/plain"}};
    response.body = HttpReasonPhrase(AStatus);
    FCloseAfterAnswer = true;
    FBuffer.clear(); // what was sent after the refusal is never read
    Reply(response);
}

void THttpConnection::Close()
{
    FDeadline.stop();
    FHoldBack.stop();
    FState = TState::Closing;
    FBodyFile.reset();
    if (FBodyStream) {
        FBodyStream->Abandon();
        FBodyStream.reset();
    }
    HoldOnly(0);
    // Close may run inside one of the socket's own signals (bytesWritten while it encrypts), after which the
    // socket goes on using its TLS state: cutting it there would free that state under it. It is cut once
    // control is back in the event loop, and says nothing more to this connection meanwhile.
    FSocket->disconnect(this);
    QMetaObject::invokeMethod(FSocket, &QSslSocket::abort, Qt::QueuedConnection);
    if (OnClosed) {
        const auto onClosed = std::move(OnClosed);
        OnClosed = nullptr;
        onClosed(FId);
    }
}
