#include "platform/rest/RestConnection.h"

#include "platform/rest/ExchangeThread.h"
#include "platform/rest/RestError.h"
#include "platform/rest/SessionPragma.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSslConfiguration>

namespace {

// The failure an answer with a failure status stands for, by what its body says.
ERestError failureOf(const THttpExchange::TAnswer& AAnswer)
{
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

} // namespace

TRestConnection::TRestConnection(QObject* AParent) : QObject(AParent)
{
    FExchange.OnProgress = [this](qint64 AReceived, qint64 ATotal) {
        emit Progress(AReceived, ATotal);
    };
}

TRestConnection::~TRestConnection() = default;

void TRestConnection::SetUserName(const QString& AUserName)
{
    if (AUserName != FUserName)
        FSessionId.clear();
    FUserName = AUserName;
}

void TRestConnection::SetProxy(const QString& AHost, int APort, const QString& AUserName,
                               const QString& APassword)
{
    FProxy = AHost.isEmpty()
                 ? QNetworkProxy(QNetworkProxy::NoProxy)
                 : QNetworkProxy(QNetworkProxy::HttpProxy, AHost, quint16(APort), AUserName, APassword);
    FExchange.SetProxy(FProxy);
}

void TRestConnection::AddCaCertificates(const QList<QSslCertificate>& ACertificates)
{
    FCaCertificates += ACertificates;
    FTls = QSslConfiguration::defaultConfiguration();
    FTls->addCaCertificates(FCaCertificates);
    FExchange.SetTls(*FTls);
}

void TRestConnection::Abort()
{
    FExchange.Abort();
    for (const auto& helper : FHelpers)
        helper->Abort();
}

void TRestConnection::SetTakesUserInput(bool AOn)
{
    FTakesUserInput = AOn;
    FExchange.SetTakesUserInput(AOn);
    if (FHelpersLoop)
        FHelpersLoop->quit(); // the wait goes on with the new setting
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
    TrustPendingCertificates();
    ++FRequestCount;
    return headers;
}

bool TRestConnection::IsTls() const
{
    return Protocol.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

void TRestConnection::TrustPendingCertificates()
{
    for (const QByteArray& pem : std::exchange(FCaPems, {}))
        AddCaCertificates(QSslCertificate::fromData(pem));
}

void TRestConnection::MakeHelpers(qsizetype ACount)
{
    TrustPendingCertificates();
    while (qsizetype(FHelpers.size()) < ACount)
        FHelpers.push_back(std::make_unique<TExchangeThread>());
}

void TRestConnection::ConnectAhead()
{
    MakeHelpers(MaxTogether - 1);
    for (const auto& helper : FHelpers) {
        helper->Start(
            [tls = IsTls(), host = Host, port = Port, timeout = TimeoutMilliseconds, proxy = FProxy,
             config = FTls](THttpExchange& AExchange) {
                AExchange.SetProxy(proxy);
                if (config)
                    AExchange.SetTls(*config);
                try {
                    AExchange.Open(tls, host, port, timeout);
                } catch (const EZQError&) {
                    // The request that needs it tries again and tells why it cannot.
                }
            },
            [] {});
    }
}

THttpExchange::TAnswer TRestConnection::Send(THttpExchange& AExchange, const TRestRequest& ARequest,
                                             const QList<QPair<QByteArray, QByteArray>>& AHeaders) const
{
    try {
        return AExchange.Send(IsTls(), Host, Port, ARequest.verb,
                              '/' + (Context + RestContext).toUtf8() + ARequest.path, AHeaders, ARequest.body,
                              TimeoutMilliseconds, ARequest.sink);
    } catch (const ERestInterrupted&) {
        throw;
    } catch (const EZQError& error) {
        throw ERestTransportError(QStringLiteral("Error in request execution: ") + error.Message());
    }
}

QByteArray TRestConnection::Conclude(const THttpExchange::TAnswer& AAnswer)
{
    if (AAnswer.status < 200 || AAnswer.status > 202) {
        FSessionId.clear();
        throw failureOf(AAnswer);
    }
    const QString session = SessionIdOfPragma(AAnswer.Header("pragma"));
    if (!session.isEmpty())
        FSessionId = session;
    return AAnswer.body;
}

QByteArray TRestConnection::Execute(const QByteArray& AVerb, const QByteArray& APath, const QByteArray& ABody,
                                    const QByteArray& AAccept, THttpBodySink* ASink)
{
    return Execute({AVerb, APath, ABody, AAccept, ASink});
}

QByteArray TRestConnection::Execute(const TRestRequest& ARequest)
{
    const auto headers = Headers(ARequest.accept);
    emit Waiting(true);
    const auto ended = qScopeGuard([this] { emit Waiting(false); });
    return Conclude(Send(FExchange, ARequest, headers));
}

QList<TRestOutcome> TRestConnection::ExecuteTogether(const QList<TRestRequest>& ARequests)
{
    if (ARequests.size() > MaxTogether)
        throw EZQError(QStringLiteral("Zu viele Anfragen auf einmal."));
    const qsizetype count = ARequests.size();
    QList<TRestOutcome> outcomes(count);
    QList<THttpExchange::TAnswer> answers(count);
    MakeHelpers(count - 1);

    emit Waiting(true);
    const auto ended = qScopeGuard([this] { emit Waiting(false); });
    int open = int(count) - 1;
    for (qsizetype i = 1; i < count; ++i) {
        FHelpers[i - 1]->Start(
            [this, &ARequests, &answers, &outcomes, i, headers = Headers(ARequests[i].accept), proxy = FProxy,
             tls = FTls](THttpExchange& AExchange) {
                AExchange.SetProxy(proxy);
                if (tls)
                    AExchange.SetTls(*tls);
                try {
                    answers[i] = Send(AExchange, ARequests[i], headers);
                } catch (...) {
                    outcomes[i].failure = std::current_exception();
                }
            },
            [this, &open] {
                if (--open == 0 && FHelpersLoop)
                    FHelpersLoop->quit();
            });
    }
    if (count > 0) {
        try {
            answers[0] = Send(FExchange, ARequests[0], Headers(ARequests[0].accept));
        } catch (const ERestInterrupted&) {
            outcomes[0].failure = std::current_exception();
            Abort(); // a cancel ends them all
        } catch (...) {
            outcomes[0].failure = std::current_exception();
        }
    }
    WaitForHelpers(open);
    for (qsizetype i = 0; i < count; ++i) {
        if (outcomes[i].failure)
            continue;
        try {
            outcomes[i].body = Conclude(answers[i]);
        } catch (...) {
            outcomes[i].failure = std::current_exception();
        }
    }
    return outcomes;
}

void TRestConnection::WaitForHelpers(const int& AOpen)
{
    while (AOpen > 0) {
        QEventLoop loop;
        FHelpersLoop = &loop;
        const auto ended = qScopeGuard([this] { FHelpersLoop = nullptr; });
        loop.exec(FTakesUserInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    }
}
