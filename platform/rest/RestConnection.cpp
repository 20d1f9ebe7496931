/*
 * Runs REST requests for the program's thread on up to MaxTogether TExchangeThreads, request i on
 * thread i. Start queues each Send on its thread and counts down TCalls::open as each finishes
 * back in this thread. Finish waits for that count in a local event loop, then turns each answer
 * into a body or a failure through Conclude and logs it. SendAhead starts a batch early, and
 * ExecuteTogether takes it over when asked for the same requests; any other call first settles it.
 */
#include "platform/rest/RestConnection.h"

#include "platform/rest/ExchangeThread.h"
#include "platform/rest/RestError.h"
#include "platform/rest/SessionPragma.h"
#include "util/Log.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSslConfiguration>

namespace {

constexpr int RenewalTimeoutMilliseconds = 10000;

// The failure an answer with a failure status stands for, by what its body says.
ERestError failureOf(const THttpExchange::TAnswer& AAnswer)
{
    // A JSON "error" text makes a refusal, a "SessionExpired" member a session expiry, and
    // anything else, including a body that is no JSON object, a plain status failure; the detail
    // follows the status line.
    QString text =
        QStringLiteral("HTTP/1.1 %1 %2").arg(AAnswer.status).arg(QString::fromUtf8(AAnswer.reason));
    const QJsonObject answer = QJsonDocument::fromJson(AAnswer.body).object();
    ERestError::TKind kind = ERestError::TKind::Status;
    QString detail = answer.value(QLatin1String("error")).toString();
    if (!detail.isEmpty()) {
        kind = ERestError::TKind::Refusal;
    } else if (answer.contains(QLatin1String("SessionExpired"))) {
        kind = ERestError::TKind::SessionExpired;
        detail = answer.value(QLatin1String("SessionExpired")).toString();
    }
    if (!detail.isEmpty())
        text += QStringLiteral(":\r\n") + detail;
    return ERestError(text, AAnswer.status, AAnswer.body, kind);
}

// "TFFunctionsDatabase/getOneTable": the method a path calls, without its arguments.
QByteArray MethodOf(const QByteArray& APath)
{
    // Cuts before the second '/': "TFFunctionsDatabase/getOneTable/1/2" gives
    // "TFFunctionsDatabase/getOneTable", and a path with fewer slashes stays whole; quotes go
    // after decoding.
    const qsizetype classEnd = APath.indexOf('/');
    const qsizetype methodEnd = classEnd < 0 ? -1 : APath.indexOf('/', classEnd + 1);
    return QByteArray::fromPercentEncoding(APath.first(methodEnd < 0 ? APath.size() : methodEnd))
        .replace('"', QByteArray());
}

void LogOutcome(const TRestRequest& ARequest, const THttpExchange::TAnswer& AAnswer,
                const TRestOutcome& AOutcome, qint64 AMilliseconds)
{
    QString ending = QString::number(AAnswer.status);
    if (AOutcome.failure) {
        // Rethrowing is how the exception behind an exception_ptr is read; an EZQError logs its
        // message, anything else "failed".
        try {
            std::rethrow_exception(AOutcome.failure);
        } catch (const EZQError& error) {
            ending = error.Message().simplified();
        } catch (...) {
            ending = QStringLiteral("failed");
        }
    }
    const QString subject = ARequest.subject.isEmpty() ? QString() : QLatin1Char(' ') + ARequest.subject;
    qCInfo(zqRest).noquote() << QStringLiteral("%1 %2%3: %4, %5 ms")
                                    .arg(QString::fromLatin1(ARequest.verb),
                                         QString::fromUtf8(MethodOf(ARequest.path)), subject, ending)
                                    .arg(AMilliseconds);
}

} // namespace

TRestConnection::TRestConnection(QObject* AParent) : QObject(AParent) {}

TRestConnection::~TRestConnection() = default;

void TRestConnection::SetUserName(const QString& AUserName)
{
    // A session belongs to its user, so a new name forgets the old session id.
    if (AUserName != FUserName)
        FSessionId.clear();
    FUserName = AUserName;
}

void TRestConnection::SetProxy(const QString& AHost, int APort, const QString& AUserName,
                               const QString& APassword)
{
    // An empty host means no proxy at all.
    FProxy = AHost.isEmpty()
                 ? QNetworkProxy(QNetworkProxy::NoProxy)
                 : QNetworkProxy(QNetworkProxy::HttpProxy, AHost, quint16(APort), AUserName, APassword);
}

void TRestConnection::AddCaCertificates(const QList<QSslCertificate>& ACertificates)
{
    FCaCertificates += ACertificates;
    // Rebuilt from the default each time with every certificate added so far, so repeated calls
    // add up.
    FTls = QSslConfiguration::defaultConfiguration();
    FTls->addCaCertificates(FCaCertificates);
}

void TRestConnection::Abort()
{
    for (const auto& exchange : FExchanges)
        exchange->Abort();
}

void TRestConnection::SetTakesUserInput(bool AOn)
{
    FTakesUserInput = AOn;
    if (FWaitLoop)
        FWaitLoop->quit(); // the wait goes on with the new setting
}

QList<QPair<QByteArray, QByteArray>> TRestConnection::Headers(const QByteArray& AAccept)
{
    QList<QPair<QByteArray, QByteArray>> headers = {{"Accept", AAccept},
                                                    {"Content-Type", "text/plain;charset=UTF-8"},
                                                    {"If-Modified-Since", "Mon, 1 Oct 1990 05:00:00 GMT"},
                                                    {"Connection", ConnectionHeader.toLatin1()}};
    if (!FSessionId.isEmpty())
        headers.append({"Pragma", "dssession=" + FSessionId.toLatin1()});
    if (!FUserName.isEmpty())
        headers.append(
            {"Authorization", "Basic " + (FUserName + QLatin1Char(':') + FPassword).toUtf8().toBase64()});
    ++FRequestCount;
    return headers;
}

TRestConnection::TEndpoint TRestConnection::Endpoint()
{
    // PEM certificates are parsed at the first endpoint built after they are given, and only once,
    // since FCaPems is emptied.
    for (const QByteArray& pem : std::exchange(FCaPems, {}))
        AddCaCertificates(QSslCertificate::fromData(pem));
    // TLS is chosen by the protocol name alone, in any case; any other protocol means plain HTTP.
    return {Protocol.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0,
            Host,
            Port,
            TimeoutMilliseconds,
            FProxy,
            FTls};
}

void TRestConnection::TEndpoint::Prepare(THttpExchange& AExchange) const
{
    AExchange.SetProxy(proxy);
    // Without trust, the exchange keeps whatever TLS configuration it already has.
    if (trust)
        AExchange.SetTls(*trust);
}

TExchangeThread& TRestConnection::Exchange(qsizetype AIndex, const TEndpoint& AEndpoint)
{
    // Threads are made on demand and kept, so request i always uses the same thread and its kept
    // connection.
    while (qsizetype(FExchanges.size()) <= AIndex)
        FExchanges.push_back(std::make_unique<TExchangeThread>());
    TExchangeThread& exchange = *FExchanges[AIndex];
    // A kept connection the server closes while the user works is opened again before he needs it.
    exchange.RenewWith([AEndpoint](THttpExchange& AExchange) {
        AEndpoint.Prepare(AExchange);
        try {
            // Briefly: a request that comes meanwhile waits behind it.
            AExchange.Open(AEndpoint.tls, AEndpoint.host, AEndpoint.port,
                           std::min(AEndpoint.timeout, RenewalTimeoutMilliseconds));
        } catch (const EZQError&) {
            // The request that needs it tries again and tells why it cannot.
        }
    });
    return exchange;
}

void TRestConnection::ConnectAhead(int ACount)
{
    const TEndpoint endpoint = Endpoint();
    // At most MaxTogether threads open ahead, whatever ACount asks.
    for (int i = 0; i < std::min(ACount, MaxTogether); ++i)
        Exchange(i, endpoint).OpenAhead();
}

THttpExchange::TAnswer TRestConnection::Send(THttpExchange& AExchange, const TEndpoint& AEndpoint,
                                             const TRestRequest& ARequest,
                                             const QList<QPair<QByteArray, QByteArray>>& AHeaders) const
{
    // Applied before every request, so a changed proxy reaches the exchange, which then drops its
    // socket.
    AEndpoint.Prepare(AExchange);
    try {
        // The target is '/' followed by Context, RestContext and the request's path, joined as
        // they are.
        return AExchange.Send(AEndpoint.tls, AEndpoint.host, AEndpoint.port, ARequest.verb,
                              '/' + (Context + RestContext).toUtf8() + ARequest.path, AHeaders, ARequest.body,
                              AEndpoint.timeout, ARequest.sink);
    } catch (const ERestInterrupted&) {
        // A cancel or stall keeps its type, so a caller can tell it from a failing network.
        throw;
    } catch (const EZQError& error) {
        throw ERestTransportError(QStringLiteral("Error in request execution: ") + error.Message());
    }
}

QByteArray TRestConnection::Conclude(const THttpExchange::TAnswer& AAnswer)
{
    // Only 200 to 202 count as success, the same range whose body THttpAnswerReader hands to a
    // sink.
    if (AAnswer.status < 200 || AAnswer.status > 202) {
        FSessionId.clear();
        throw failureOf(AAnswer);
    }
    const QString session = SessionIdOfPragma(AAnswer.Header("pragma"));
    if (!session.isEmpty())
        FSessionId = session;
    return AAnswer.body;
}

QByteArray TRestConnection::Execute(const TRestRequest& ARequest)
{
    // A single request runs as a batch of one, so it can take over the same request sent ahead.
    const TRestOutcome outcome = ExecuteTogether({ARequest}).first();
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    return outcome.body;
}

// Requests under way: what they are, their answers, how they ended and how many have not yet. The
// exchanges' threads write each its own answer and outcome; none of them is an implicitly shared list,
// which a thread's write would copy while the others write.
struct TRestConnection::TCalls
{
    // answers and outcomes are sized up front, so each thread writes only its own slot and neither
    // grows while they run.
    TCalls(const QList<TRestRequest>& ARequests, std::shared_ptr<const void> AKeep)
        : requests(ARequests), answers(ARequests.size()), outcomes(ARequests.size()),
          open(int(ARequests.size())), keep(std::move(AKeep))
    {
        sent.start();
    }

    const QList<TRestRequest> requests;
    std::vector<THttpExchange::TAnswer> answers;
    std::vector<TRestOutcome> outcomes;
    int open;
    QElapsedTimer sent;
    std::shared_ptr<const void> keep; // what the requests' sinks belong to, until the calls are waited for
};

QList<TRestOutcome> TRestConnection::ExecuteTogether(const QList<TRestRequest>& ARequests)
{
    // Each request needs a thread of its own, chosen by its position.
    if (ARequests.size() > MaxTogether)
        throw EZQError(QStringLiteral("Zu viele Anfragen auf einmal."));
    emit Waiting(true);
    // Waiting(false) follows on every exit, thrown or not.
    const auto ended = qScopeGuard([this] { emit Waiting(false); });
    std::shared_ptr<TCalls> calls;
    // Requests equal to those sent ahead take over their calls, running or done, instead of being
    // sent again.
    if (IsAhead(ARequests)) {
        calls = std::exchange(FAhead, nullptr);
    } else {
        SettleAhead();
        calls = Start(ARequests, nullptr);
    }
    return Finish(*calls);
}

void TRestConnection::SendAhead(const QList<TRestRequest>& ARequests, std::shared_ptr<const void> AKeep)
{
    if (ARequests.size() > MaxTogether)
        throw EZQError(QStringLiteral("Zu viele Anfragen auf einmal."));
    SettleAhead();
    FAhead = Start(ARequests, std::move(AKeep));
}

bool TRestConnection::IsAhead(const QList<TRestRequest>& ARequests) const
{
    // Compares the whole lists, so a change in any request, in their order or in their count sends
    // anew.
    return FAhead && FAhead->requests == ARequests;
}

void TRestConnection::SettleAhead()
{
    if (const std::shared_ptr<TCalls> ahead = std::exchange(FAhead, nullptr))
        Finish(*ahead); // asked for and not taken: their answers only end as any call's do
}

std::shared_ptr<TRestConnection::TCalls> TRestConnection::Start(const QList<TRestRequest>& ARequests,
                                                                std::shared_ptr<const void> AKeep)
{
    const TEndpoint endpoint = Endpoint();
    auto calls = std::make_shared<TCalls>(ARequests, std::move(AKeep));
    for (qsizetype i = 0; i < ARequests.size(); ++i) {
        // Headers are built here in this thread before the work is queued, so they carry the
        // current session id.
        Exchange(i, endpoint)
            .Start(
                [this, calls, i, endpoint, headers = Headers(ARequests[i].accept)](THttpExchange& AExchange) {
                    // The first request's progress is the call's, as the waiting window shows it.
                    AExchange.OnProgress = nullptr;
                    // A thread is kept between calls, so its exchange may hold an earlier call's
                    // handler; it has just been cleared, and only request 0 gets one again.
                    if (i == 0)
                        AExchange.OnProgress = [this](qint64 AReceived, qint64 ATotal) {
                            emit Progress(AReceived, ATotal);
                        };
                    try {
                        // Failures are caught because AWork must not throw; Finish reads the
                        // answer or failure once the count reaches zero.
                        calls->answers[size_t(i)] = Send(AExchange, endpoint, calls->requests[i], headers);
                    } catch (...) {
                        calls->outcomes[size_t(i)].failure = std::current_exception();
                    }
                },
                [this, calls, i] {
                    // This part runs back in this object's thread, so open is only ever changed
                    // there.
                    if (const std::exception_ptr failure = calls->outcomes[size_t(i)].failure) {
                        try {
                            std::rethrow_exception(failure);
                        } catch (const ERestInterrupted&) {
                            // A cancel in one request aborts every thread, so the others end with
                            // ERestInterrupted too.
                            Abort(); // a cancel ends them all
                        } catch (...) {
                        }
                    }
                    // Only the last request to finish ends the wait.
                    if (--calls->open == 0 && FWaitLoop)
                        FWaitLoop->quit();
                });
    }
    return calls;
}

QList<TRestOutcome> TRestConnection::Finish(TCalls& ACalls)
{
    // Returns at once for calls sent ahead that have already finished.
    WaitFor(ACalls.open);
    QList<TRestOutcome> outcomes;
    for (qsizetype i = 0; i < ACalls.requests.size(); ++i) {
        TRestOutcome& outcome = ACalls.outcomes[size_t(i)];
        if (!outcome.failure) {
            try {
                // Conclude runs here in request order, so a later answer's session id, or its
                // failure clearing it, wins over an earlier one's.
                outcome.body = Conclude(ACalls.answers[size_t(i)]);
            } catch (...) {
                outcome.failure = std::current_exception();
            }
        }
        // The time logged is counted from when the whole batch was sent, so it is the same clock
        // for every request in it.
        LogOutcome(ACalls.requests[i], ACalls.answers[size_t(i)], outcome, ACalls.sent.elapsed());
        outcomes << outcome;
    }
    return outcomes;
}

void TRestConnection::WaitFor(const int& AOpen)
{
    // SetTakesUserInput may quit a loop early; the while starts a new one until open reaches zero.
    while (AOpen > 0) {
        QEventLoop loop;
        FWaitLoop = &loop;
        const auto ended = qScopeGuard([this] { FWaitLoop = nullptr; });
        // With user input taken, the user's events run while the requests are under way.
        loop.exec(FTakesUserInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    }
}
