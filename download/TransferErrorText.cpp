#include "download/TransferErrorText.h"

namespace TransferErrorText {

QString OfTransport(QNetworkReply::NetworkError AError, const QString& ATechnical)
{
    QString reason;
    switch (AError) {
    case QNetworkReply::ConnectionRefusedError:
        reason = QStringLiteral("Der Server hat die Verbindung abgelehnt");
        break;
    case QNetworkReply::RemoteHostClosedError:
        reason = QStringLiteral("Der Server hat die Verbindung vorzeitig geschlossen");
        break;
    case QNetworkReply::HostNotFoundError:
        reason = QStringLiteral("Der Server wurde nicht gefunden");
        break;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        reason = QStringLiteral("Der Server hat zu lange nicht geantwortet");
        break;
    case QNetworkReply::SslHandshakeFailedError:
        reason = QStringLiteral("Die sichere Verbindung zum Server konnte nicht aufgebaut werden");
        break;
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        reason = QStringLiteral("Der Proxy-Server ist nicht erreichbar");
        break;
    case QNetworkReply::ProxyAuthenticationRequiredError:
        reason = QStringLiteral("Der Proxy-Server hat die Anmeldung abgelehnt");
        break;
    case QNetworkReply::InsecureRedirectError:
        reason = QStringLiteral("Der Server hat auf eine unverschlüsselte Adresse umgeleitet");
        break;
    case QNetworkReply::TooManyRedirectsError:
        reason = QStringLiteral("Der Server hat zu oft umgeleitet");
        break;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        reason = QStringLiteral("Das Netzwerk ist nicht verfügbar");
        break;
    default:
        reason = QStringLiteral("Die Übertragung ist fehlgeschlagen");
        break;
    }
    return ATechnical.isEmpty() ? reason : QStringLiteral("%1 (%2)").arg(reason, ATechnical);
}

QString OfStatus(int AStatus, const QString& AReason)
{
    QString reason;
    if (AStatus == 401 || AStatus == 403)
        reason = QStringLiteral("Der Server verweigert den Zugriff");
    else if (AStatus == 404 || AStatus == 410)
        reason = QStringLiteral("Die Datei gibt es auf dem Server nicht");
    else if (AStatus >= 500)
        reason = QStringLiteral("Der Server hat einen Fehler gemeldet");
    else if (AStatus < 400)
        reason = QStringLiteral("Der Server hat keine Datei geliefert");
    else
        reason = QStringLiteral("Der Server hat die Anfrage abgelehnt");
    const QString technical = AReason.isEmpty() ? QStringLiteral("HTTP %1").arg(AStatus)
                                                : QStringLiteral("HTTP %1 %2").arg(AStatus).arg(AReason);
    return QStringLiteral("%1 (%2)").arg(reason, technical);
}

} // namespace TransferErrorText
