/*
 * Runs HTTP/1.1 requests over one kept QSslSocket. Send builds the request text, connects when the
 * socket is not open to the same endpoint, and calls Exchange. Exchange writes the request and
 * lets WaitFor run a local event loop while a THttpAnswerReader takes from FBuffer. Connect waits
 * through WaitFor too, and Abort ends a wait through FWaitLoop. An EZQError drops the socket, and
 * a kept connection that closes before answering is tried once more on a new one.
 */
#include "platform/rest/HttpExchange.h"

#include "platform/rest/RestError.h"
#include "util/ZQError.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QScopeGuard>
#include <QSslSocket>
#include <QTimer>
#include <optional>

namespace {

const QString TimedOut = QStringLiteral("Operation timed out");
const QString Stalled =
    QStringLiteral("Der Server hat %1 Sekunden lang keine Daten gesendet; die Anfrage wurde beendet.\n\r"
                   "Bitte versuchen Sie es später nochmals")
        .arg(THttpExchange::StallMilliseconds / 1000);
const QString Cancelled = QStringLiteral("Die Anfrage an den Server wurde abgebrochen.");

QString EndpointOf(bool ATls, const QString& AHost, int APort)
{
    // The key joins the TLS flag, host and port, so moving between https and http on the same host
    // connects anew.
    return QStringLiteral("%1:%2:%3").arg(ATls).arg(AHost).arg(APort);
}

} // namespace

THttpExchange::THttpExchange(QObject* AParent) : QObject(AParent) {}

THttpExchange::~THttpExchange() = default;

void THttpExchange::SetProxy(const QNetworkProxy& AProxy)
{
    if (AProxy == FProxy)
        return;
    FProxy = AProxy;
    DropSocket(); // the next request connects through the new proxy
}

void THttpExchange::Abort()
{
    FAborted = true;
    // WaitFor checks FAborted as soon as its loop returns, so quitting the loop makes the abort
    // take effect at once.
    if (FWaitLoop)
        FWaitLoop->quit();
}

void THttpExchange::WaitFor(const std::function<bool()>& ADone, int ATimeoutMilliseconds)
{
    // Two clocks: the whole deadline never renews, while the stall timer restarts whenever bytes
    // arrive or the socket's state changes.
    const QDeadlineTimer deadline(ATimeoutMilliseconds);
    QDeadlineTimer stall(StallMilliseconds);
    auto state = FSocket->state();
    while (true) {
        const QByteArray arrived = FSocket->readAll();
        if (!arrived.isEmpty() || FSocket->state() != state) {
            stall.setRemainingTime(StallMilliseconds);
            state = FSocket->state();
        }
        if (!arrived.isEmpty()) {
            FBuffer += arrived;
            FReceived += arrived.size();
            if (OnProgress)
                OnProgress(FReceived, FExpectedTotal);
        }
        if (FAborted)
            throw ERestInterrupted(Cancelled);
        // An unconnected socket returns without throwing; the caller tells from the socket or the
        // reader whether that was enough.
        if (ADone() || FSocket->state() == QAbstractSocket::UnconnectedState)
            return;
        if (deadline.hasExpired())
            throw EZQError(TimedOut);
        if (stall.hasExpired())
            throw ERestInterrupted(Stalled);
        // A fresh loop each round, quit by any socket event or by the timer at the nearer of the
        // two deadlines; at least 1 ms, so a spent budget still comes back round to throw.
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(FSocket.get(), &QSslSocket::readyRead, &loop, &QEventLoop::quit);
        connect(FSocket.get(), &QSslSocket::connected, &loop, &QEventLoop::quit);
        connect(FSocket.get(), &QSslSocket::encrypted, &loop, &QEventLoop::quit);
        connect(FSocket.get(), &QSslSocket::disconnected, &loop, &QEventLoop::quit);
        connect(FSocket.get(), &QSslSocket::errorOccurred, &loop, &QEventLoop::quit);
        timer.start(int(std::max<qint64>(std::min(deadline.remainingTime(), stall.remainingTime()), 1)));
        // While FWaitLoop is set, Abort quits this loop, Open does nothing, and the disconnected
        // handler does not report an idle close.
        FWaitLoop = &loop;
        const auto ended = qScopeGuard([this] { FWaitLoop = nullptr; });
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

void THttpExchange::Connect(bool ATls, const QString& AHost, int APort, int ATimeoutMilliseconds)
{
    DropSocket();
    FSocket = std::make_unique<QSslSocket>();
    FSocket->setProxy(FProxy);
    // Only a close outside any wait counts as the server's idle close.
    connect(FSocket.get(), &QSslSocket::disconnected, this, [this] {
        if (!FWaitLoop && OnIdleClose)
            OnIdleClose();
    });
    FBuffer.clear();
    if (ATls) {
        // A configuration given through SetTls, with its added certificates, replaces the default
        // one.
        FSocket->setSslConfiguration(FTls ? *FTls : QSslConfiguration::defaultConfiguration());
        FSocket->connectToHostEncrypted(AHost, quint16(APort));
        WaitFor([this] { return FSocket->isEncrypted(); }, ATimeoutMilliseconds);
    } else {
        FSocket->connectToHost(AHost, quint16(APort));
        WaitFor([this] { return FSocket->state() == QAbstractSocket::ConnectedState; }, ATimeoutMilliseconds);
    }
    // WaitFor also returns when the socket drops, so the outcome is checked here and the socket's
    // own error text is raised.
    if (FSocket->state() != QAbstractSocket::ConnectedState || (ATls && !FSocket->isEncrypted()))
        throw EZQError(FSocket->errorString());
}

std::optional<THttpExchange::TAnswer> THttpExchange::Exchange(const QByteArray& ARequest,
                                                              int ATimeoutMilliseconds, THttpBodySink* ASink)
{
    FBuffer.clear();
    FReceived = 0;
    FExpectedTotal = -1;
    FSocket->write(ARequest);
    const QDeadlineTimer deadline(ATimeoutMilliseconds);
    THttpAnswerReader reader(ASink);
    bool whole = false;
    WaitFor(
        [&] {
            whole = reader.Take(FBuffer);
            // Known once the head gives a Content-Length; for a chunked body FExpectedTotal stays
            // -1 and OnProgress reports an unknown total.
            if (reader.BodyLength() >= 0)
                FExpectedTotal = reader.HeadBytes() + reader.BodyLength();
            return whole;
        },
        int(std::max<qint64>(deadline.remainingTime(), 0)));
    if (!whole) {
        // The connection ended (WaitFor raises a time-out itself).
        if (FReceived == 0)
            return std::nullopt; // closed before answering: a kept connection the server had dropped
        // A body read up to the connection's end is complete here; any other answer cut off raises
        // the socket's error.
        if (!reader.TakeEnd(FBuffer))
            throw EZQError(FSocket->errorString());
        // The closed socket cannot carry another request.
        DropSocket();
    }
    if (!reader.KeepAlive())
        DropSocket();
    return std::move(reader.Answer());
}

void THttpExchange::DropSocket()
{
    // Closed on purpose: no idle close to tell.
    if (FSocket)
        FSocket->disconnect(this);
    FSocket.reset();
}

bool THttpExchange::IsOpenTo(const QString& AEndpoint) const
{
    return FSocket && FEndpoint == AEndpoint && FSocket->state() == QAbstractSocket::ConnectedState;
}

void THttpExchange::Open(bool ATls, const QString& AHost, int APort, int ATimeoutMilliseconds)
{
    const QString endpoint = EndpointOf(ATls, AHost, APort);
    // A wait's event loop can run a queued Open while a request is under way; returning here
    // leaves that request's socket alone.
    if (IsOpenTo(endpoint) || FWaitLoop)
        return; // open, or a request is under way
    FAborted = false;
    try {
        Connect(ATls, AHost, APort, ATimeoutMilliseconds);
        FEndpoint = endpoint;
    } catch (const EZQError&) {
        DropSocket();
        throw;
    }
}

THttpExchange::TAnswer THttpExchange::Send(bool ATls, const QString& AHost, int APort,
                                           const QByteArray& AVerb, const QByteArray& ATarget,
                                           const QList<QPair<QByteArray, QByteArray>>& AHeaders,
                                           const QByteArray& ABody, int ATimeoutMilliseconds,
                                           THttpBodySink* ASink)
{
    // The target goes in as given, and Host always carries the port, even the default one.
    QByteArray request = AVerb + ' ' + ATarget + " HTTP/1.1\r\nHost: " + AHost.toUtf8() + ':' +
                         QByteArray::number(APort) + "\r\n";
    for (const auto& [name, value] : AHeaders)
        request += name + ": " + value + "\r\n";
    // Every request carries Content-Length, 0 for an empty body, so the server never waits for
    // more body.
    request += "Content-Length: " + QByteArray::number(ABody.size()) + "\r\n\r\n" + ABody;

    const QString endpoint = EndpointOf(ATls, AHost, APort);
    // Only a connection kept from before may have been dropped by the server unseen, so only then
    // is a second try allowed.
    const bool kept = IsOpenTo(endpoint);
    FAborted = false;
    try {
        if (!kept) {
            Connect(ATls, AHost, APort, ATimeoutMilliseconds);
            FEndpoint = endpoint;
        }
        if (std::optional<TAnswer> answer = Exchange(request, ATimeoutMilliseconds, ASink))
            return *answer;
        // A fresh connection that closes without answering is not tried again; the request fails
        // with "Connection closed".
        if (kept) {
            Connect(ATls, AHost, APort, ATimeoutMilliseconds); // once more on a fresh connection
            if (std::optional<TAnswer> answer = Exchange(request, ATimeoutMilliseconds, ASink))
                return *answer;
        }
        throw EZQError(QStringLiteral("Connection closed"));
    } catch (const EZQError&) {
        // A connection left in the middle of an answer would hand its rest to the next request.
        DropSocket();
        throw;
    }
}
