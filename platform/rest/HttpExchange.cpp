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
const QString Damaged = QStringLiteral("The server's answer is damaged");

QString EndpointOf(bool ATls, const QString& AHost, int APort)
{
    return QStringLiteral("%1:%2:%3").arg(ATls).arg(AHost).arg(APort);
}

// A chunk's size line is a few hex digits; anything much longer is no chunked body.
constexpr qsizetype MaxChunkLineBytes = 4096;

const QString TooLarge =
    QStringLiteral("Die Antwort des Servers ist größer als %1 MiB und wird nicht angenommen.")
        .arg(THttpExchange::MaxBodyBytes / (1024 * 1024));

// A chunked body read as it arrives: each call takes the complete chunks at the front of the buffer out
// of it, so that every byte is looked at once however the body is split. With a sink the chunks go there.
class TChunkedBody
{
public:
    explicit TChunkedBody(THttpBodySink* ASink) : FSink(ASink) {}

    // True once the last chunk and the trailer are in.
    bool Take(QByteArray& ABuffer)
    {
        qsizetype pos = 0;
        const auto consumed = qScopeGuard([&] { ABuffer.remove(0, pos); });
        while (true) {
            const qsizetype lineEnd = ABuffer.indexOf("\r\n", pos);
            if (lineEnd < 0) {
                if (ABuffer.size() - pos > MaxChunkLineBytes)
                    throw EZQError(Damaged);
                return false;
            }
            if (FTrailer) {
                const bool empty = lineEnd == pos;
                pos = lineEnd + 2;
                if (empty)
                    return true;
                continue;
            }
            bool ok = false;
            const qlonglong size =
                ABuffer.mid(pos, lineEnd - pos).split(';').first().trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0)
                throw EZQError(Damaged);
            if (size > THttpExchange::MaxBodyBytes - FSize)
                throw EZQError(TooLarge);
            if (size == 0) {
                FTrailer = true;
                pos = lineEnd + 2;
                continue;
            }
            if (ABuffer.size() < lineEnd + 2 + size + 2)
                return false;
            const QByteArrayView chunk = QByteArrayView(ABuffer).sliced(lineEnd + 2, size);
            if (FSink)
                FSink->Take(chunk);
            else
                FBody += chunk;
            FSize += size;
            pos = lineEnd + 2 + size + 2;
        }
    }

    QByteArray& Body() { return FBody; }

private:
    THttpBodySink* FSink;
    QByteArray FBody;
    qsizetype FSize = 0;
    bool FTrailer = false;
};

} // namespace

QByteArray THttpExchange::TAnswer::Header(const QByteArray& ALowerName) const
{
    for (const auto& [name, value] : headers) {
        if (name == ALowerName)
            return value;
    }
    return {};
}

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
    if (FWaitLoop)
        FWaitLoop->quit();
}

void THttpExchange::WaitFor(const std::function<bool()>& ADone, int ATimeoutMilliseconds)
{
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
        if (ADone() || FSocket->state() == QAbstractSocket::UnconnectedState)
            return;
        if (deadline.hasExpired())
            throw EZQError(TimedOut);
        if (stall.hasExpired())
            throw ERestInterrupted(Stalled);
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
    connect(FSocket.get(), &QSslSocket::disconnected, this, [this] {
        if (!FWaitLoop && OnIdleClose)
            OnIdleClose();
    });
    FBuffer.clear();
    if (ATls) {
        FSocket->setSslConfiguration(FTls ? *FTls : QSslConfiguration::defaultConfiguration());
        FSocket->connectToHostEncrypted(AHost, quint16(APort));
        WaitFor([this] { return FSocket->isEncrypted(); }, ATimeoutMilliseconds);
    } else {
        FSocket->connectToHost(AHost, quint16(APort));
        WaitFor([this] { return FSocket->state() == QAbstractSocket::ConnectedState; }, ATimeoutMilliseconds);
    }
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
    const auto remaining = [&] {
        return int(std::max<qint64>(deadline.remainingTime(), 0));
    };
    const auto broken = [&] {
        return EZQError(FSocket->errorString());
    };

    WaitFor([this] { return FBuffer.contains("\r\n\r\n") || FBuffer.size() > MaxHeadBytes; }, remaining());
    const qsizetype headEnd = FBuffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        if (FBuffer.isEmpty() && FSocket->state() == QAbstractSocket::UnconnectedState)
            return std::nullopt; // closed before answering: a kept connection the server had dropped
        if (FBuffer.size() > MaxHeadBytes)
            throw EZQError(Damaged);
        throw broken();
    }
    TAnswer answer;
    const QList<QByteArray> lines = FBuffer.left(headEnd).split('\n');
    const QList<QByteArray> status = lines.first().trimmed().split(' ');
    bool ok = false;
    answer.status = status.value(1).toInt(&ok);
    if (!status.first().startsWith("HTTP/1.") || !ok)
        throw EZQError(Damaged);
    answer.reason = status.mid(2).join(' ');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            answer.headers.append(
                {lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed()});
    }
    FBuffer.remove(0, headEnd + 4);

    const bool keepAlive = status.first() == "HTTP/1.1" && answer.Header("connection").toLower() != "close";
    THttpBodySink* sink = answer.status >= 200 && answer.status <= 202 ? ASink : nullptr;
    if (answer.Header("transfer-encoding").toLower().contains("chunked")) {
        TChunkedBody body(sink);
        bool complete = false;
        WaitFor([&] { return complete = body.Take(FBuffer); }, remaining());
        if (!complete)
            throw broken();
        answer.body = std::move(body.Body());
    } else if (const QByteArray length = answer.Header("content-length"); !length.isEmpty()) {
        const qlonglong size = length.toLongLong(&ok);
        if (!ok || size < 0)
            throw EZQError(Damaged);
        if (size > MaxBodyBytes)
            throw EZQError(TooLarge);
        FExpectedTotal = FReceived - FBuffer.size() + size;
        qsizetype left = size;
        WaitFor(
            [&] {
                if (sink) {
                    const qsizetype taken = std::min(left, FBuffer.size());
                    sink->Take(QByteArrayView(FBuffer).first(taken));
                    FBuffer.remove(0, taken);
                    left -= taken;
                }
                return sink ? left == 0 : FBuffer.size() >= size;
            },
            remaining());
        if (sink ? left > 0 : FBuffer.size() < size)
            throw broken();
        if (!sink)
            answer.body = FBuffer.left(size);
    } else if (answer.status >= 200 && answer.status != 204 && answer.status != 304) {
        // No length: the body ends with the connection.
        WaitFor([&] { return FBuffer.size() > MaxBodyBytes; }, remaining());
        if (FSocket->state() != QAbstractSocket::UnconnectedState)
            throw EZQError(FBuffer.size() > MaxBodyBytes ? TooLarge : TimedOut);
        if (sink)
            sink->Take(FBuffer);
        else
            answer.body = FBuffer;
        DropSocket();
    }
    if (!keepAlive)
        DropSocket();
    return answer;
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
    QByteArray request = AVerb + ' ' + ATarget + " HTTP/1.1\r\nHost: " + AHost.toUtf8() + ':' +
                         QByteArray::number(APort) + "\r\n";
    for (const auto& [name, value] : AHeaders)
        request += name + ": " + value + "\r\n";
    request += "Content-Length: " + QByteArray::number(ABody.size()) + "\r\n\r\n" + ABody;

    const QString endpoint = EndpointOf(ATls, AHost, APort);
    const bool kept = IsOpenTo(endpoint);
    FAborted = false;
    try {
        if (!kept) {
            Connect(ATls, AHost, APort, ATimeoutMilliseconds);
            FEndpoint = endpoint;
        }
        if (std::optional<TAnswer> answer = Exchange(request, ATimeoutMilliseconds, ASink))
            return *answer;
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
