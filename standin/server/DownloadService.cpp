/*
 * Answers the download area's requests. The credentials are checked against a header value built
 * once, and only GET and HEAD are allowed. The download list is built from the published programs,
 * with the area's address and credentials in it; any other path is resolved, without regard to
 * case, to a file below the folder. The answer names that file for the connection to stream
 * instead of carrying its bytes. Handle runs on several threads, so one mutex serializes every use
 * of the published programs.
 */
#include "standin/server/DownloadService.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>

// The whole expected header is built once so that Admits is a single comparison: user "a" and
// password "b" give "Basic YTpi".
TDownloadService::TDownloadService(const QString& AFolder, const QString& AUser, const QString& APassword)
    : FRoot(AFolder), FUser(AUser), FPassword(APassword),
      FCredentials("Basic " + (AUser + QLatin1Char(':') + APassword).toUtf8().toBase64()), FPrograms(AFolder)
{
}

QString TDownloadService::Resolve(const QDir& ARoot, const QString& APath)
{
    QDir folder = ARoot;
    // Skipping empty parts lets a leading or doubled slash through; "/downloads/a.txt" gives two
    // segments, and an empty path gives none and ends in the final empty return.
    const QStringList segments = APath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QString& segment = segments[i];
        if (segment == QLatin1String(".") || segment == QLatin1String(".."))
            return {};
        const bool last = i == segments.size() - 1;
        // Only the last segment may name a file; every earlier one must name a folder.
        const QStringList entries = folder.entryList(last ? QDir::Files : QDir::Dirs | QDir::NoDotAndDotDot);
        // When entries differ only in case, the first one listed wins.
        const auto match = std::find_if(entries.begin(), entries.end(), [&](const QString& AEntry) {
            return AEntry.compare(segment, Qt::CaseInsensitive) == 0;
        });
        if (match == entries.end())
            return {};
        if (last) {
            // Canonical paths resolve links, so a link that points outside fails the prefix test;
            // the trailing slash keeps "/srv/down" from admitting "/srv/downloads".
            const QString root = QFileInfo(ARoot.path()).canonicalFilePath() + QLatin1Char('/');
            const QString path = QFileInfo(folder.filePath(*match)).canonicalFilePath();
            return path.startsWith(root) ? path : QString();
        }
        folder.cd(*match);
    }
    return {};
}

bool TDownloadService::Admits(const THttpRequest& ARequest) const
{
    // Compared byte for byte: "basic" in lower case or an extra space is refused.
    return ARequest.Header("authorization") == FCredentials;
}

THttpResponse TDownloadService::Handle(const THttpRequest& ARequest)
{
    THttpResponse response;
    const auto plainText = [&](int AStatus, const QString& AText) {
        response.status = AStatus;
        response.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
        response.body = AText.toUtf8();
        return response;
    };
    if (!Admits(ARequest)) {
        // The challenge header makes a browser ask for the credentials.
        plainText(401, QStringLiteral("Anmeldung erforderlich"));
        response.headers.append(
            qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"ZQ Downloads\"")));
        return response;
    }
    // HEAD builds the same headers; headOnly keeps the connection from sending the body.
    response.headOnly = ARequest.method == "HEAD";
    if (!response.headOnly && ARequest.method != "GET")
        return plainText(405, QStringLiteral("Nur GET und HEAD"));
    // An encoded slash is no separator: a name holding one names no file of the area.
    const qsizetype query = ARequest.target.indexOf('?');
    const QByteArray encodedPath = query < 0 ? ARequest.target : ARequest.target.first(query);
    // Checked before decoding, because a decoded "%2F" would become a separator; toLower catches
    // "%2F" and "%2f" alike, and the query is left out of the check.
    if (encodedPath.toLower().contains("%2f"))
        return plainText(404, QStringLiteral("Nicht gefunden"));
    const QString path = QUrl::fromEncoded(ARequest.target).path(QUrl::FullyDecoded);
    if (path.compare(QLatin1String("/downloads/Down.json"), Qt::CaseInsensitive) == 0) {
        // The credentials go into the address so that the list's links carry them.
        QUrl address(FAddress);
        address.setUserName(FUser);
        address.setPassword(FPassword);
        const QMutexLocker locked(&FProgramsLock);
        response.body = FPrograms.DownListText(address.toString()).toUtf8();
        response.headers = {{"Content-Type", "application/json; charset=utf-8"}};
        return response;
    }
    // A program and its signature are served together: the signature made first where it is missing.
    if (path.startsWith(QLatin1String("/downloads/Exedatei/"), Qt::CaseInsensitive)) {
        const QMutexLocker locked(&FProgramsLock);
        // Signing before the file is resolved means a requested signature already exists.
        FPrograms.SignPrograms();
    }
    response.bodyFile = Resolve(FRoot, path);
    if (response.bodyFile.isEmpty())
        return plainText(404, QStringLiteral("Nicht gefunden"));
    response.headers = {
        {"Content-Type", QMimeDatabase().mimeTypeForFile(response.bodyFile).name().toLatin1()}};
    return response;
}
