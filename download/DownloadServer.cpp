#include "download/DownloadServer.h"

#include "settings/ServerSettings.h"
#include "update/UpdateNames.h"

#include <QSslCertificate>
#include <QUrl>

namespace {

QString& configured()
{
    static QString address = [] {
        QUrl url;
        url.setScheme(QLatin1String(ZQServerSettings::DownloadScheme));
        url.setUserName(QLatin1String(ZQServerSettings::DownloadUser));
        url.setPassword(QLatin1String(ZQServerSettings::DownloadPassword));
        url.setHost(QLatin1String(ZQServerSettings::DownloadHost));
        url.setPort(ZQServerSettings::DownloadPort);
        return url.toString();
    }();
    return address;
}

} // namespace

namespace DownloadServer {

QString Address()
{
    return configured();
}

void SetAddress(const QString& AAddress)
{
    configured() = AAddress;
}

QSslConfiguration TlsConfiguration()
{
    static const QSslConfiguration configuration = [] {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(QSslCertificate::fromData(QByteArray(ZQServerSettings::CaPem)));
        return tls;
    }();
    return configuration;
}

void TrustEmbeddedAuthorityByDefault()
{
    static const bool done = [] {
        QSslConfiguration::setDefaultConfiguration(TlsConfiguration());
        return true;
    }();
    Q_UNUSED(done);
}

QString DownListURL()
{
    return Address() + QStringLiteral("/downloads/Down.json");
}

QString UpdaterURL()
{
    return Address() + QStringLiteral("/Downloads/Exedatei/") + QLatin1String(UpdaterFileName);
}

} // namespace DownloadServer
