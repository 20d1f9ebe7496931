#pragma once

#include <QString>

// Where the download server is: the build's settings (ZQ_DOWNLOAD_*), unless a tool or a test points the
// program elsewhere.
namespace DownloadServer {

// "http://user:password@host:port", the basic-authentication credentials in the address.
QString Address();
void SetAddress(const QString& AAddress);

// The download list "Down.json".
QString DownListURL();

// Where the updater is published.
QString UpdaterURL();

} // namespace DownloadServer
