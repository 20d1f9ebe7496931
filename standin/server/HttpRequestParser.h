#pragma once

#include "standin/server/HttpMessage.h"

// Collects one HTTP/1.1 request from the bytes of a connection as they arrive. It holds no socket, so
// that hostile byte streams can be fed to it directly. Bodies need a Content-Length; chunked bodies are
// refused.
class THttpRequestParser
{
public:
    enum class TState
    {
        Incomplete,
        HeadComplete, // once per request, before its body: Head() and BodyLength() are known
        Complete,
        Failed
    };

    THttpRequestParser(qsizetype AMaxHeadBytes, qsizetype AMaxBodyBytes)
        : FMaxHeadBytes(AMaxHeadBytes), FMaxBodyBytes(AMaxBodyBytes)
    {
    }

    // Takes what it needs from the front of ABuffer; what follows a complete request stays there. Until a
    // head is complete, ABuffer only grows between calls.
    TState Feed(QByteArray& ABuffer);
    // The request's head, while its body is being received.
    const THttpRequest& Head() const { return FRequest; }
    qsizetype BodyLength() const { return FBodyLength; }
    // The complete request; the parser then waits for the next one.
    THttpRequest Take();
    // The status to answer a failed request with before closing.
    int FailureStatus() const { return FFailureStatus; }
    // Whether the connection stays open after the answer to the request taken last.
    bool KeepAlive() const { return FKeepAlive; }

private:
    TState Fail(int AStatus);
    TState ParseHead(const QByteArray& AHead);

    qsizetype FMaxHeadBytes;
    qsizetype FMaxBodyBytes;
    THttpRequest FRequest;
    bool FHeadDone = false;
    qsizetype FHeadSearched = 0; // how much of an unfinished head has been searched for its end
    qsizetype FBodyLength = 0;
    bool FKeepAlive = true;
    int FFailureStatus = 0;
};
