#pragma once

#include "platform/rest/HttpAnswerReader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QNetworkProxy>
#include <QObject>
#include <QPair>
#include <QSslConfiguration>
#include <functional>
#include <memory>
#include <optional>

class QEventLoop;
class QSslSocket;

// One HTTP/1.1 request and its answer at a time, over a connection kept between requests (TLS or plain,
// directly or through an HTTP proxy). The request line carries the target exactly as given: the server
// methods' arguments are percent-encoded path segments that must arrive as sent, "%2E" and all, which a
// URL class would normalise ("%2E" to ".", and "." and ".." segments removed).
class THttpExchange : public QObject
{
public:
    using TAnswer = THttpAnswer;

    explicit THttpExchange(QObject* AParent = nullptr);
    ~THttpExchange() override;

    void SetProxy(const QNetworkProxy& AProxy);
    // Ends the request under way: Send raises ERestInterrupted and the connection is dropped.
    void Abort();
    // The bytes of the answer received so far and the answer's whole size (-1 while unknown), told
    // whenever bytes arrive.
    std::function<void(qint64 AReceived, qint64 ATotal)> OnProgress;
    // Told when the kept connection closes while no request is under way (the server's idle time).
    std::function<void()> OnIdleClose;
    void SetTls(const QSslConfiguration& ATls) { FTls = ATls; }

    // Sends the request and waits for the whole answer in a local event loop that takes no user input.
    // Throws EZQError with the network's text when no answer comes (refused, broken, timed out, damaged).
    // With a sink, a successful answer's body goes there instead of into the answer.
    TAnswer Send(bool ATls, const QString& AHost, int APort, const QByteArray& AVerb,
                 const QByteArray& ATarget, const QList<QPair<QByteArray, QByteArray>>& AHeaders,
                 const QByteArray& ABody, int ATimeoutMilliseconds, THttpBodySink* ASink = nullptr);

    // Opens the kept connection to the endpoint ahead of the requests that will need it, unless it is open
    // or a request is under way.
    // Throws EZQError as Send does when it cannot.
    void Open(bool ATls, const QString& AHost, int APort, int ATimeoutMilliseconds);

    static constexpr qsizetype MaxHeadBytes = THttpAnswerReader::MaxHeadBytes;
    static constexpr qsizetype MaxBodyBytes = THttpAnswerReader::MaxBodyBytes;
    // A request that moves no byte for this long ends, whatever its whole time-out leaves.
    static constexpr int StallMilliseconds = 15000;

private:
    void Connect(bool ATls, const QString& AHost, int APort, int ATimeoutMilliseconds);
    bool IsOpenTo(const QString& AEndpoint) const;
    void DropSocket();
    // None when the connection closed before any byte of an answer.
    std::optional<TAnswer> Exchange(const QByteArray& ARequest, int ATimeoutMilliseconds,
                                    THttpBodySink* ASink);
    // Waits until ADone holds or the connection fails, the time is up, nothing arrives for
    // StallMilliseconds or the request is aborted.
    void WaitFor(const std::function<bool()>& ADone, int ATimeoutMilliseconds);

    std::unique_ptr<QSslSocket> FSocket;
    QString FEndpoint; // what FSocket is connected to
    QNetworkProxy FProxy = QNetworkProxy(QNetworkProxy::NoProxy);
    // Made at the first TLS connection: the system's configuration costs its loading otherwise at start.
    std::optional<QSslConfiguration> FTls;
    QByteArray FBuffer;
    QEventLoop* FWaitLoop = nullptr; // the wait under way, ended early by Abort
    bool FAborted = false;
    qint64 FReceived = 0;       // bytes of the current answer read so far
    qint64 FExpectedTotal = -1; // its whole size, once its head told it
};
