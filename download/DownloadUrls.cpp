#include "download/DownloadUrls.h"

#include "download/DownloadServer.h"

namespace DownloadUrls {

QString BaseURL()
{
    QString address = DownloadServer::Address();
    address.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return address + QStringLiteral("\\downloads\\");
}

QString FileURL(const QString& ACategory, const QString& AFilename)
{
    return BaseURL() + ACategory + QLatin1Char('\\') + AFilename;
}

QString VersionFileName(const QString& AFilename, const QString& AVersion)
{
    const qsizetype dot = AFilename.lastIndexOf(QLatin1Char('.'));
    QString name = AFilename;
    if (dot >= 0)
        name.replace(AFilename.mid(dot), QStringLiteral("."));
    return name + AVersion;
}

QString VersionURL(const QString& ACategory, const QString& AFilename, const QString& AVersion)
{
    return BaseURL() + ACategory + QStringLiteral("\\Versionen\\") + VersionFileName(AFilename, AVersion);
}

QString LastElement(const QString& AURL)
{
    const qsizetype last = std::max(AURL.lastIndexOf(QLatin1Char('\\')), AURL.lastIndexOf(QLatin1Char(':')));
    return AURL.mid(last + 1);
}

} // namespace DownloadUrls
