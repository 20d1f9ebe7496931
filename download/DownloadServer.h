#pragma once

#include <QSslConfiguration>
#include <QString>

// Where the download server is: the build's settings (ZQ_DOWNLOAD_*), unless a tool or a test points the
// program elsewhere.
namespace DownloadServer {

// "http://user:password@host:port" (or https), the basic-authentication credentials in the address.
QString Address();
void SetAddress(const QString& AAddress);

// What an HTTPS download trusts: the system's store and the authority the build embeds; made when first
// asked for, as the system's store costs time to read.
QSslConfiguration TlsConfiguration();
// Makes that trust the process's default, for the parts that take only the default (the news browser
// checks a certificate that its engine refused against it).
void TrustEmbeddedAuthorityByDefault();

// The download list "Down.json".
QString DownListURL();

// Where the updater is published.
QString UpdaterURL();

} // namespace DownloadServer
