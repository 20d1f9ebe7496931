#include "standin/server/DownloadService.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMimeDatabase>
#include <QUrl>

using TStatus = QHttpServerResponder::StatusCode;

TDownloadService::TDownloadService(const QString& AFolder, const QString& AUser, const QString& APassword)
    : FRoot(AFolder), FUser(AUser), FPassword(APassword), FPrograms(AFolder),
      FCredentials("Basic " + (AUser + QLatin1Char(':') + APassword).toUtf8().toBase64())
{
}

QString TDownloadService::Resolve(const QDir& ARoot, const QString& APath)
{
    QDir folder = ARoot;
    const QStringList segments = APath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QString& segment = segments[i];
        if (segment == QLatin1String(".") || segment == QLatin1String(".."))
            return {};
        const bool last = i == segments.size() - 1;
        const QStringList entries = folder.entryList(last ? QDir::Files : QDir::Dirs | QDir::NoDotAndDotDot);
        const auto match = std::find_if(entries.begin(), entries.end(), [&](const QString& AEntry) {
            return AEntry.compare(segment, Qt::CaseInsensitive) == 0;
        });
        if (match == entries.end())
            return {};
        if (last) {
            const QString root = QFileInfo(ARoot.path()).canonicalFilePath() + QLatin1Char('/');
            const QString path = QFileInfo(folder.filePath(*match)).canonicalFilePath();
            return path.startsWith(root) ? path : QString();
        }
        folder.cd(*match);
    }
    return {};
}

bool TDownloadService::handleRequest(const QHttpServerRequest& ARequest, QTcpSocket* ASocket)
{
    QHttpServerResponder responder = makeResponder(ARequest, ASocket);
    if (ARequest.value("Authorization") != FCredentials) {
        responder.write(QByteArray("Anmeldung erforderlich"),
                        {{"Content-Type", "text/plain; charset=utf-8"},
                         {"WWW-Authenticate", "Basic realm=\"ZQ Downloads\""}},
                        TStatus::Unauthorized);
        return true;
    }
    const bool head = ARequest.method() == QHttpServerRequest::Method::Head;
    if (!head && ARequest.method() != QHttpServerRequest::Method::Get) {
        responder.write(TStatus::MethodNotAllowed);
        return true;
    }
    if (ARequest.url().path().compare(QLatin1String("/downloads/Down.json"), Qt::CaseInsensitive) == 0) {
        QUrl address;
        address.setScheme(QStringLiteral("http"));
        // The address the client reached, never the Host header it sent: the list's addresses are where
        // the programs really are.
        address.setHost(ASocket->localAddress().toString());
        address.setPort(ASocket->localPort());
        address.setUserName(FUser);
        address.setPassword(FPassword);
        const QByteArray list = FPrograms.DownListText(address.toString()).toUtf8();
        const QByteArray type = "application/json; charset=utf-8";
        if (head) {
            responder.writeStatusLine(TStatus::Ok);
            responder.writeHeader("Content-Type", type);
            responder.writeHeader("Content-Length", QByteArray::number(list.size()));
            responder.writeBody(QByteArray());
        } else {
            responder.write(list, type);
        }
        return true;
    }
    // A program and its signature are served together: the signature made first where it is missing.
    if (ARequest.url().path().startsWith(QLatin1String("/downloads/Exedatei/"), Qt::CaseInsensitive))
        FPrograms.SignPrograms();
    const QString path = Resolve(FRoot, ARequest.url().path());
    auto* file = new QFile(path);
    if (path.isEmpty() || !file->open(QIODevice::ReadOnly)) {
        delete file;
        responder.write(QByteArray("Nicht gefunden"), {{"Content-Type", "text/plain; charset=utf-8"}},
                        TStatus::NotFound);
        return true;
    }
    const QByteArray mime = QMimeDatabase().mimeTypeForFile(path).name().toLatin1();
    if (head) {
        // HEAD: the headers of the GET, with the file's size, and no body.
        responder.writeStatusLine(TStatus::Ok);
        responder.writeHeader("Content-Type", mime);
        responder.writeHeader("Content-Length", QByteArray::number(file->size()));
        responder.writeBody(QByteArray());
        delete file;
        return true;
    }
    responder.write(file, mime); // streams the file and takes it over
    return true;
}

void TDownloadService::missingHandler(const QHttpServerRequest& ARequest, QTcpSocket* ASocket)
{
    makeResponder(ARequest, ASocket).write(TStatus::NotFound);
}
