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
                                 TRequestHandler AHandler, QObject* AParent)
    : QObject(AParent), FSocket(ASocket), FId(AId), FLimits(ALimits), FHandler(std::move(AHandler)),
      FParser(ALimits.maxHeadBytes, ALimits.maxBodyBytes)
{
    FSocket->setParent(this);
    FDeadline.setSingleShot(true);
    connect(&FDeadline, &QTimer::timeout, this, &THttpConnection::Close);
    connect(FSocket, &QSslSocket::readyRead, this, &THttpConnection::ReadAvailable);
    connect(FSocket, &QSslSocket::disconnected, this, &THttpConnection::Close);
    connect(FSocket, &QSslSocket::errorOccurred, this, &THttpConnection::Close);
    FLastActivity.start();
    Arm(FLimits.handshakeMilliseconds);
}

void THttpConnection::Arm(int AMilliseconds)
{
    FDeadline.start(AMilliseconds);
}

void THttpConnection::ReadAvailable()
{
    if (FClosing)
        return;
    FBuffer += FSocket->readAll();
    FLastActivity.restart();
    ProcessBuffer();
}

// Parses the next request once the previous one is answered; the bytes of a client that sends ahead wait.
void THttpConnection::ProcessBuffer()
{
    if (FBusy || FClosing || FBuffer.isEmpty())
        return;
    if (!FReceiving) {
        FReceiving = true;
        Arm(FLimits.requestMilliseconds);
    }
    switch (FParser.Feed(FBuffer)) {
    case THttpRequestParser::TState::Incomplete:
        return;
    case THttpRequestParser::TState::Failed:
        WriteStatusAndClose(FParser.FailureStatus());
        return;
    case THttpRequestParser::TState::Complete:
        FReceiving = false;
        FBusy = true;
        FDeadline.stop();
        THttpRequest request = FParser.Take();
        request.peer = FSocket->peerAddress().toString();
        FHandler(FId, std::move(request));
        return;
    }
}

void THttpConnection::Reply(const THttpResponse& AResponse)
{
    if (FClosing)
        return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(AResponse.status) + ' ' +
                      HttpReasonPhrase(AResponse.status) +
                      "\r\nContent-Length: " + QByteArray::number(AResponse.body.size()) + "\r\n";
    for (const auto& [name, value] : AResponse.headers)
        head += name + ": " + value + "\r\n";
    const bool keepAlive = FParser.KeepAlive();
    head += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    FSocket->write(head + AResponse.body);
    FBusy = false;
    FLastActivity.restart();
    if (!keepAlive) {
        FClosing = true;
        FSocket->disconnectFromHost();
        Arm(FLimits.requestMilliseconds);
        return;
    }
    Arm(FLimits.idleMilliseconds);
    ProcessBuffer();
}

void THttpConnection::WriteStatusAndClose(int AStatus)
{
    THttpResponse response;
    response.status = AStatus;
    response.headers = {{"Content-Type", "text/plain"}};
    response.body = HttpReasonPhrase(AStatus);
    Reply(response); // the failed parser asks to close
}

void THttpConnection::Close()
{
    FDeadline.stop();
    FClosing = true;
    FSocket->abort();
    if (OnClosed) {
        const auto onClosed = std::move(OnClosed);
        OnClosed = nullptr;
        onClosed(FId);
    }
}
