#pragma once

#include "platform/rest/HttpExchange.h"

#include <QSslCertificate>
#include <QString>
#include <exception>
#include <memory>
#include <vector>

class QEventLoop;
class TExchangeThread;

// One request to the server's REST methods: the path below the REST context (already percent-encoded), the
// body, the answer's expected type and, for an answer read while it arrives, its sink. The subject names
// what the request reads or writes (a table) for the log, which never shows the path's arguments.
struct TRestRequest
{
    QByteArray verb;
    QByteArray path;
    QByteArray body;
    QByteArray accept;
    THttpBodySink* sink = nullptr;
    QString subject;

    bool operator==(const TRestRequest&) const = default;
};

// How one of several requests sent together ended: the body of a successful answer (empty with a sink),
// or the failure Execute would have raised.
struct TRestOutcome
{
    QByteArray body;
    std::exception_ptr failure;
};

// The connection to the server's REST methods: host, port, credentials sent with every request, the
// server's session id kept between calls, proxy and trusted certificates. Calls are synchronous: a local
// event loop that takes no user input runs until the answer arrives, so a click cannot re-enter. The
// requests go out on kept connections in threads of their own, which also read the answers (and hand
// them to their sinks) while they arrive.
class TRestConnection : public QObject
{
    Q_OBJECT

public:
    explicit TRestConnection(QObject* AParent = nullptr);
    ~TRestConnection() override;

    QString Host;
    int Port = 443;
    QString Protocol = QStringLiteral("https");
    QString Context = QStringLiteral("datasnap/");
    QString RestContext = QStringLiteral("rest/");
    QString ConnectionHeader = QStringLiteral("Keep-Alive");
    int TimeoutMilliseconds = 60000;

    // A user name other than the current one drops the session id.
    void SetUserName(const QString& AUserName);
    void SetPassword(const QString& APassword) { FPassword = APassword; }

    const QString& SessionId() const { return FSessionId; }
    void DropSession() { FSessionId.clear(); }

    void SetProxy(const QString& AHost, int APort, const QString& AUserName, const QString& APassword);
    // Certificates trusted besides the system's, for a server with its own authority.
    void AddCaCertificates(const QList<QSslCertificate>& ACertificates);
    // The same from PEM text, read at the first request, so that TLS costs the program's start nothing.
    void AddCaPem(const QByteArray& APem) { FCaPems << APem; }

    // Sends one request and gives the body of a successful answer, or hands it to the request's sink while
    // it arrives. A failure status raises ERestError (of its kind) and drops the session id; a request
    // without any answer raises ERestTransportError, one that was cancelled or stalled ERestInterrupted.
    QByteArray Execute(const TRestRequest& ARequest);
    // Sends the requests at once, each on a kept connection of its own (at most MaxTogether), and waits
    // for all of them: independent calls cost one round trip instead of one each. Each ends as Execute
    // would; the outcomes are concluded in the order of the requests, so that the session id is the one
    // the last answer gave. A cancel ends them all.
    QList<TRestOutcome> ExecuteTogether(const QList<TRestRequest>& ARequests);
    static constexpr int MaxTogether = 5;
    // Sends the requests now and waits for nothing: the next ExecuteTogether of the same requests waits
    // for their answers instead of sending them again, so that what the program does meanwhile (showing
    // the page the answers are for) costs no time of its own. Any other call, and the next SendAhead,
    // first waits for them and leaves their answers unused. AKeep owns the requests' sinks: it is held
    // until the requests are waited for.
    void SendAhead(const QList<TRestRequest>& ARequests, std::shared_ptr<const void> AKeep);
    // Whether these requests were sent ahead and are not yet waited for.
    bool IsAhead(const QList<TRestRequest>& ARequests) const;
    // Opens the first ACount kept connections in the background, so that the next requests do not wait
    // for their handshakes. A connection that cannot be opened is left to the request that needs it.
    void ConnectAhead(int ACount = MaxTogether);
    // How many requests this connection has sent.
    qint64 RequestCount() const { return FRequestCount; }

    // Ends the calls under way with ERestInterrupted; see THttpExchange.
    void Abort();
    // Whether the wait for an answer takes user input. Off by default, so that a click cannot re-enter
    // during a call; on while a modal window (the one that offers to cancel) keeps the rest of the program
    // from input.
    void SetTakesUserInput(bool AOn);

signals:
    // A call is under way (the window shows that it waits) or has ended, however it ended.
    void Waiting(bool AWaiting);
    // Bytes of the call's answer received so far, and its whole size (-1 while unknown).
    void Progress(qint64 AReceived, qint64 ATotal);

private:
    // Where the requests go, as the exchanges' threads take it.
    struct TEndpoint
    {
        bool tls = true;
        QString host;
        int port = 0;
        int timeout = 0;
        QNetworkProxy proxy;
        std::optional<QSslConfiguration> trust;

        void Prepare(THttpExchange& AExchange) const;
    };

    QList<QPair<QByteArray, QByteArray>> Headers(const QByteArray& AAccept);
    // The endpoint as set now; the certificates of AddCaPem are read at the first request.
    TEndpoint Endpoint();
    // The exchange of that index, made when it is not yet.
    TExchangeThread& Exchange(qsizetype AIndex, const TEndpoint& AEndpoint);
    THttpExchange::TAnswer Send(THttpExchange& AExchange, const TEndpoint& AEndpoint,
                                const TRestRequest& ARequest,
                                const QList<QPair<QByteArray, QByteArray>>& AHeaders) const;
    // The body of a successful answer; a failure status raises ERestError and drops the session id.
    QByteArray Conclude(const THttpExchange::TAnswer& AAnswer);
    struct TCalls;
    // Sends the requests, each on its exchange; AKeep as for SendAhead.
    std::shared_ptr<TCalls> Start(const QList<TRestRequest>& ARequests, std::shared_ptr<const void> AKeep);
    // Waits for the calls and concludes their outcomes in their order.
    QList<TRestOutcome> Finish(TCalls& ACalls);
    // Waits for the requests sent ahead, if any, and drops them.
    void SettleAhead();
    // Waits without taking user input (unless told to) until AOpen is zero.
    void WaitFor(const int& AOpen);

    // Before the exchanges: their threads end before what the requests sent ahead write into goes.
    std::shared_ptr<TCalls> FAhead;
    // The kept connections, each in a thread of its own; the program's thread waits for their answers.
    std::vector<std::unique_ptr<TExchangeThread>> FExchanges;
    QEventLoop* FWaitLoop = nullptr;
    bool FTakesUserInput = false;
    QNetworkProxy FProxy = QNetworkProxy(QNetworkProxy::NoProxy);
    std::optional<QSslConfiguration> FTls;
    qint64 FRequestCount = 0;
    QString FUserName;
    QString FPassword;
    QString FSessionId;
    QList<QSslCertificate> FCaCertificates;
    QList<QByteArray> FCaPems;
};
