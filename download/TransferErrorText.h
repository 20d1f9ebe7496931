#pragma once

#include <QNetworkReply>
#include <QString>

// What the user reads of a failed transfer: the reason in German, the network layer's own words after it
// for whoever has to look further.
namespace TransferErrorText {

// A transfer that got no answer: refused, not found, timed out, cut, a failed TLS handshake, a proxy.
QString OfTransport(QNetworkReply::NetworkError AError, const QString& ATechnical);
// An answer with an error status (400 and above).
QString OfStatus(int AStatus, const QString& AReason);

} // namespace TransferErrorText
