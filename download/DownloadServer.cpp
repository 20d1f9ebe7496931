#include "download/DownloadServer.h"

#include "server/ServerSettings.h"
#include "update/UpdateNames.h"

#include <QUrl>

namespace {

QString& configured()
{
    static QString address = [] {
        QUrl url;
        url.setScheme(QStringLiteral("http"));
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

QString DownListURL()
{
    return Address() + QStringLiteral("/downloads/Down.json");
}

QString UpdaterURL()
{
    return Address() + QStringLiteral("/Downloads/Exedatei/") + QLatin1String(UpdaterFileName);
}

} // namespace DownloadServer
