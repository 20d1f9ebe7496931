#include "platform/rest/RestConnection.h"

#include "platform/rest/RestError.h"
#include "platform/rest/SessionPragma.h"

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

void TRestConnection::SetUserName(const QString& AUserName)
{
    if (AUserName != FUserName)
        FSessionId.clear();
    FUserName = AUserName;
}

void TRestConnection::SetProxy(const QString& AHost, int APort, const QString& AUserName,
                               const QString& APassword)
{
    FExchange.SetProxy(AHost.isEmpty() ? QNetworkProxy(QNetworkProxy::NoProxy)
                                       : QNetworkProxy(QNetworkProxy::HttpProxy, AHost, quint16(APort),
                                                       AUserName, APassword));
}

void TRestConnection::AddCaCertificates(const QList<QSslCertificate>& ACertificates)
{
    FCaCertificates += ACertificates;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(FCaCertificates);
    FExchange.SetTls(tls);
}

QByteArray TRestConnection::Execute(const QByteArray& AVerb, const QByteArray& APath, const QByteArray& ABody,
                                    const QByteArray& AAccept, THttpBodySink* ASink)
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
    for (const QByteArray& pem : std::exchange(FCaPems, {}))
        AddCaCertificates(QSslCertificate::fromData(pem));

    emit Waiting(true);
    const auto ended = qScopeGuard([this] { emit Waiting(false); });
    THttpExchange::TAnswer answer;
    try {
        answer = FExchange.Send(Protocol.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0, Host,
                                Port, AVerb, '/' + (Context + RestContext).toUtf8() + APath, headers, ABody,
                                TimeoutMilliseconds, ASink);
    } catch (const ERestInterrupted&) {
        throw;
    } catch (const EZQError& error) {
        throw ERestTransportError(QStringLiteral("Error in request execution: ") + error.Message());
    }
    if (answer.status < 200 || answer.status > 202) {
        FSessionId.clear();
        throw failureOf(answer);
    }
    const QString session = SessionIdOfPragma(answer.Header("pragma"));
    if (!session.isEmpty())
        FSessionId = session;
    return answer.body;
}
