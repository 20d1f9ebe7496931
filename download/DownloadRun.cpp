#include "download/DownloadRun.h"

#include "config/EnvironmentProxy.h"
#include "download/DownloadServer.h"
#include "download/TransferErrorText.h"
#include "util/CheckedFile.h"
#include "util/Log.h"
#include "util/SystemTools.h"
#include "util/ZQError.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <filesystem>

namespace {

// Whether a redirect stays with the server the address names (scheme, host and port).
bool sameServer(const QUrl& AFrom, const QUrl& ATo)
{
    return AFrom.scheme() == ATo.scheme() && AFrom.host().compare(ATo.host(), Qt::CaseInsensitive) == 0 &&
           AFrom.port(AFrom.scheme() == QLatin1String("https") ? 443 : 80) ==
               ATo.port(ATo.scheme() == QLatin1String("https") ? 443 : 80);
}

// How often a transfer looks whether its thread is asked to stop.
constexpr int InterruptionPollMs = 100;
// What the reply holds at most before the sink takes it, and what the sink takes at a time.
constexpr qint64 ReadBufferBytes = 1024 * 1024;
constexpr qsizetype ReadPieceBytes = 256 * 1024;

// The proxy of each request, chosen once per address by the network manager (so kept connections stay):
// proxy.config's, else the one the environment names for the address.
class TProxyOfAddress : public QNetworkProxyFactory
{
public:
    explicit TProxyOfAddress(const TMyProxyConf& AConfigured) : FConfigured(AConfigured) {}

    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& AQuery) override
    {
        const TMyProxyConf proxy = EffectiveProxy(FConfigured, AQuery.url());
        if (proxy.Host().isEmpty())
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        return {QNetworkProxy(QNetworkProxy::HttpProxy, proxy.Host(), quint16(proxy.Port()), proxy.Username(),
                              proxy.Password())};
    }

private:
    const TMyProxyConf FConfigured;
};

// What the program may show of an address: never its credentials.
QString shownAddress(const QUrl& AUrl)
{
    // The credentials leave however the address is written: in a malformed one they are no user info.
    static const QRegularExpression credentials(QStringLiteral("[^/\\\\@:]*:[^/\\\\@]*@"));
    return AUrl.adjusted(QUrl::RemoveUserInfo).toString().remove(credentials);
}

// A GET or HEAD to AUrl: its credentials in the first request's header (not only after the server asked),
// each redirect left for the run to look at, no cookies sent or kept.
QNetworkRequest PreparedRequest(const QUrl& AUrl, int ATimeoutMs)
{
    QNetworkRequest request(AUrl.adjusted(QUrl::RemoveUserInfo));
    if (AUrl.scheme() == QLatin1String("https"))
        request.setSslConfiguration(DownloadServer::TlsConfiguration());
    if (!AUrl.userName().isEmpty())
        request.setRawHeader("Authorization",
                             "Basic " + (AUrl.userName(QUrl::FullyDecoded) + QLatin1Char(':') +
                                         AUrl.password(QUrl::FullyDecoded))
                                            .toUtf8()
                                            .toBase64());
    // Each redirect is looked at: the credentials go only where they were meant to go.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setTransferTimeout(ATimeoutMs);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    return request;
}

// What a failure names: the file the user asked for, not the address with the server's folders.
QString shownFile(const QUrl& AUrl)
{
    const QString name = AUrl.fileName();
    return name.isEmpty() ? AUrl.host() : name;
}

// Qt's errors below 200 are those of the network and the proxy: no complete response arrived.
bool isTransportError(QNetworkReply::NetworkError AError)
{
    return AError != QNetworkReply::NoError && AError < QNetworkReply::ContentAccessDenied;
}

QString withSeparator(const QString& AFolder)
{
    return AFolder.endsWith(QLatin1Char('/')) ? AFolder : AFolder + QLatin1Char('/');
}

} // namespace

class TDownloadRun::TRunning
{
public:
    explicit TRunning(TDownloadRun& ARun) : FRun(ARun)
    {
        if (FRun.FRunning)
            throw EZQError(QStringLiteral("Es läuft bereits ein Download."));
        FRun.FRunning = true;
    }
    ~TRunning() { FRun.FRunning = false; }
    TRunning(const TRunning&) = delete;
    TRunning& operator=(const TRunning&) = delete;

private:
    TDownloadRun& FRun;
};

TDownloadRun::TDownloadRun(const TMyProxyConf& AProxy, QObject* AParent) : QObject(AParent)
{
    FNetwork.setProxyFactory(new TProxyOfAddress(AProxy)); // the manager owns it
}

void TDownloadRun::Reset()
{
    FErrors.clear();
    FCountFiles = 0;
    FCountDownloadedFiles = 0;
    FRunDone = 0;
    FRunSize = 0;
}

QString TDownloadRun::TemporaryName(const QString& AFilename)
{
    const qsizetype dot = AFilename.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? AFilename : AFilename.left(dot)) + QLatin1Char('_') + GetNewGUID() +
           QStringLiteral(".temp");
}

bool TDownloadRun::IsPlainFileName(const QString& AName)
{
    // A name longer than the file system takes (255 bytes) could never be renamed into place.
    constexpr qsizetype MaxNameBytes = 255;
    return !AName.isEmpty() && AName != QLatin1String(".") && AName != QLatin1String("..") &&
           !AName.contains(QLatin1Char('/')) && !AName.contains(QLatin1Char('\\')) &&
           !AName.contains(QChar(0)) && AName.toUtf8().size() <= MaxNameBytes;
}

QString TDownloadRun::LoggedUrl(const QString& AURL)
{
    return QUrl(AURL).adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

void TDownloadRun::AddError(const QString& AText)
{
    qCWarning(zqDownload).noquote() << AText;
    FErrors << AText;
    if (OnError)
        OnError(AText);
}

void TDownloadRun::Log(const QString& ALine)
{
    if (OnLog)
        OnLog(ALine);
}

TDownloadRun::TResponse TDownloadRun::Request(const QByteArray& AVerb, const QString& AURL, QIODevice* ASink,
                                              qint64 AExpectedSize, qint64 AMaxBodyBytes, int ARedirectsLeft)
{
    TResponse response;
    const QUrl url(AURL);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) ||
        url.host().isEmpty()) {
        AddError(QStringLiteral("Die Adresse \"%1\" ist ungültig.").arg(shownAddress(url)));
        return response;
    }
    const QNetworkRequest request = PreparedRequest(url, FTimeoutMs);
    // HEAD through its own call: as a custom verb Qt would wait for the body the length announces.
    QNetworkReply* reply = AVerb == "HEAD" ? FNetwork.head(request) : FNetwork.get(request);
    reply->setReadBufferSize(ReadBufferBytes); // memory stays flat: the body goes to the sink as it arrives

    TTransfer transfer;
    // Whether the transfer goes on after APiece; the sink takes the body, never an error page.
    const auto take = [&](QByteArrayView APiece) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        transfer.bodyBytes += APiece.size();
        if (!ASink || status >= 400 || !transfer.sinkError.isEmpty())
            return true;
        if (AMaxBodyBytes >= 0 && transfer.received + APiece.size() > AMaxBodyBytes) {
            transfer.sinkError =
                QStringLiteral("die Antwort ist größer als %1 KiB").arg(AMaxBodyBytes / 1024);
            reply->abort();
            return false;
        }
        if (ASink->write(APiece.data(), APiece.size()) != APiece.size()) {
            transfer.sinkError = ASink->errorString();
            reply->abort();
            return false;
        }
        transfer.received += APiece.size();
        if (OnProgress)
            OnProgress(transfer.received, AExpectedSize,
                       FRunDone + std::clamp<qint64>(transfer.received, 0, AExpectedSize), FRunSize);
        return true;
    };
    // One buffer for the whole transfer: a new one for every piece would be fresh memory each time, whose
    // page faults cost more than the copy into it.
    QByteArray piece(ReadPieceBytes, Qt::Uninitialized);
    QEventLoop loop;
    connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        for (qint64 size; (size = reply->read(piece.data(), piece.size())) > 0;) {
            if (!take(QByteArrayView(piece.constData(), size)))
                return;
        }
    });
    connect(reply, &QNetworkReply::redirected, &loop, [&](const QUrl& ATarget) {
        if (url.scheme() == QLatin1String("https") && ATarget.scheme() != QLatin1String("https")) {
            transfer.downgraded = true;
            reply->abort();
        } else if (sameServer(url, ATarget)) {
            emit reply->redirectAllowed();
        } else {
            transfer.elsewhere = ATarget.adjusted(QUrl::RemoveUserInfo);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A run on a thread of its own ends its transfer when the thread is asked to stop (the program ends);
    // with a whole-request bound, a server that sends a byte now and then ends it too.
    const QDeadlineTimer whole = FRequestLimitMs > 0 ? QDeadlineTimer(qint64(FRequestLimitMs))
                                                     : QDeadlineTimer(QDeadlineTimer::Forever);
    QTimer interruption;
    connect(&interruption, &QTimer::timeout, reply, [reply, &whole] {
        if (QThread::currentThread()->isInterruptionRequested() || whole.hasExpired())
            reply->abort();
    });
    interruption.start(InterruptionPollMs);
    if (!reply->isFinished())
        loop.exec();

    reply->deleteLater();
    if (!transfer.elsewhere.isEmpty() && ARedirectsLeft > 0)
        return Request(AVerb, transfer.elsewhere.toString(), ASink, AExpectedSize, AMaxBodyBytes,
                       ARedirectsLeft - 1);
    return Outcome(*reply, AVerb, url, transfer);
}

TDownloadRun::TResponse TDownloadRun::Outcome(const QNetworkReply& AReply, const QByteArray& AVerb,
                                              const QUrl& AUrl, const TTransfer& ATransfer)
{
    TResponse response;
    const QString file = shownFile(AUrl);
    const QVariant status = AReply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (ATransfer.downgraded || !ATransfer.elsewhere.isEmpty()) {
        AddError(QStringLiteral("%1: %2").arg(
            file, TransferErrorText::OfTransport(ATransfer.downgraded ? QNetworkReply::InsecureRedirectError
                                                                      : QNetworkReply::TooManyRedirectsError,
                                                 QString())));
    } else if (!ATransfer.sinkError.isEmpty()) {
        AddError(QStringLiteral("%1: %2").arg(file, ATransfer.sinkError));
    } else if (!status.isValid() || isTransportError(AReply.error())) {
        AddError(QStringLiteral("%1: %2").arg(
            file, TransferErrorText::OfTransport(AReply.error(), AReply.errorString())));
    } else {
        response.transported = true;
        response.status = status.toInt();
        response.reason = AReply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        response.contentType = AReply.header(QNetworkRequest::ContentTypeHeader).toByteArray();
        bool known = false;
        const qint64 length = AReply.rawHeader("Content-Length").toLongLong(&known);
        response.contentLength = known ? length : -1;
        // Only a 200 carries the file: a redirect without a target, a 204 or a 300 carry none.
        if (response.status >= 400 || (AVerb == "GET" && response.status != 200)) {
            AddError(QStringLiteral("%1: %2").arg(
                file, TransferErrorText::OfStatus(response.status, response.reason)));
        } else if (AVerb == "GET" && response.contentLength >= 0 &&
                   ATransfer.bodyBytes != response.contentLength) {
            // Qt reports a connection closed before the announced end as a complete answer.
            response.transported = false;
            AddError(QStringLiteral("%1: die Verbindung wurde nach %2 von %3 Bytes geschlossen.")
                         .arg(file)
                         .arg(ATransfer.bodyBytes)
                         .arg(response.contentLength));
        }
    }
    return response;
}

qint64 TDownloadRun::ProbeSize(const QString& AURL)
{
    const qsizetype errorsBefore = FErrors.size();
    const TResponse response = Request("HEAD", AURL, nullptr, 0);
    if (response.transported && response.status < 400)
        return std::max<qint64>(response.contentLength, 0);
    if (OnProbeFailed && FErrors.size() > errorsBefore)
        OnProbeFailed(FErrors.last());
    return 0;
}

void TDownloadRun::TransferOne(const QString& AURL, qint64 ASize, const QString& ATemporaryPath,
                               const QString& AFinalPath, qint64 AMaxBytes)
{
    TCheckedFile temporary;
    if (!temporary.Create(ATemporaryPath)) {
        // The folder the user chose, not the name of the file written first.
        const QString folder = QDir::toNativeSeparators(QFileInfo(AFinalPath).absolutePath());
        if (!QFileInfo(AFinalPath).absoluteDir().exists())
            throw EZQError(QStringLiteral("Den Ordner \"%1\" gibt es nicht.").arg(folder));
        throw EZQError(QStringLiteral("Im Ordner \"%1\" kann nicht geschrieben werden: %2")
                           .arg(folder, temporary.errorString()));
    }
    if (OnProgress)
        OnProgress(0, ASize, FRunDone, FRunSize);
    const qsizetype errorsBefore = FErrors.size();
    QElapsedTimer transfer;
    transfer.start();
    const TResponse response = Request("GET", AURL, &temporary, ASize, AMaxBytes);
    const qint64 stored = temporary.Written();
    // Only a file the disk holds whole may replace the target: a close may still refuse the last bytes (a
    // network file system). Not synced: that would hold the window for seconds on a file of hundreds of
    // MiB.
    if (FErrors.size() == errorsBefore && response.transported && !temporary.Finish(false))
        AddError(QStringLiteral("%1: Im Ordner \"%2\" kann nicht geschrieben werden: %3")
                     .arg(QFileInfo(AFinalPath).fileName(),
                          QDir::toNativeSeparators(QFileInfo(AFinalPath).absolutePath()),
                          temporary.errorString()));
    temporary.close();
    qCInfo(zqDownload).noquote() << "GET" << LoggedUrl(AURL) << response.status << stored << "bytes"
                                 << transfer.elapsed() << "ms";

    // The answer itself decides whether the file is whole: a 200 with its Content-Length, or the end of its
    // chunked body, all of it stored; the size probed before only scales the bars (a file may change in
    // between, a server may not announce a size).
    const bool complete = response.transported && response.status == 200 && FErrors.size() == errorsBefore;
    Log(complete ? QStringLiteral("Download erfolgreich abgeschlossen")
                 : QStringLiteral("Download fehlerhaft"));
    FRunDone += std::clamp<qint64>(stored, 0, ASize);

    if (!complete) {
        QFile::remove(ATemporaryPath);
        return;
    }
    // One step that replaces the target: it is never missing and never half written.
    std::error_code failure;
    std::filesystem::rename(ATemporaryPath.toStdString(), AFinalPath.toStdString(), failure);
    if (failure) {
        // No path leaves a temporary file behind.
        QFile::remove(ATemporaryPath);
        throw EZQError(
            QStringLiteral("Die Datei \"%1\" kann nicht ersetzt werden: %2")
                .arg(QDir::toNativeSeparators(AFinalPath), QString::fromStdString(failure.message())));
    }
}

void TDownloadRun::ListRun(QList<TDownFile>& AList, const QString& AFolder, bool AAsUpdateVersion)
{
    const TRunning running(*this);
    Reset();
    FDownPath = withSeparator(AFolder);
    FCountFiles = int(AList.size());
    for (TDownFile& entry : AList) {
        entry.SetFilesize(ProbeSize(entry.URL()));
        FRunSize += entry.Filesize();
    }
    for (const TDownFile& entry : std::as_const(AList)) {
        ++FCountDownloadedFiles;
        if (OnFileStarted)
            OnFileStarted(QStringLiteral("Datei %1 von %2 - Datei:  %3")
                              .arg(FCountDownloadedFiles)
                              .arg(FCountFiles)
                              .arg(entry.Filename()));
        Log(QStringLiteral("Starte neuen Datei-Download nach ") + FDownPath + entry.Updatename());
        const QString finalName = AAsUpdateVersion ? entry.Updatename() : entry.Filename();
        // The names come from the server: each must stay inside the folder.
        if (!IsPlainFileName(entry.Filename()) || !IsPlainFileName(finalName)) {
            AddError(QStringLiteral("Der Dateiname \"%1\" ist nicht zulässig.")
                         .arg(IsPlainFileName(entry.Filename()) ? finalName : entry.Filename()));
            continue;
        }
        TransferOne(entry.URL(), entry.Filesize(), FDownPath + TemporaryName(entry.Filename()),
                    FDownPath + finalName);
    }
    AList.clear();
}

void TDownloadRun::OneFile(const QString& AURL, const QString& ATarget, qint64 AMaxBytes)
{
    const TRunning running(*this);
    Reset();
    QString url = AURL;
    url.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QFileInfo target(ATarget);
    FDownPath = withSeparator(target.path());
    FRunSize = ProbeSize(url);
    FCountFiles = 1;
    ++FCountDownloadedFiles;
    if (OnFileStarted)
        OnFileStarted(
            QStringLiteral("Datei %1 von 1 - Datei:  %2").arg(FCountDownloadedFiles).arg(target.fileName()));
    Log(QStringLiteral("Starte neuen Datei-Download nach ") + ATarget);
    if (!IsPlainFileName(target.fileName())) {
        AddError(QStringLiteral("Der Dateiname \"%1\" ist nicht zulässig.").arg(target.fileName()));
        return;
    }
    TransferOne(url, FRunSize, FDownPath + TemporaryName(target.fileName()), ATarget, AMaxBytes);
}

QString TDownloadRun::GetText(const QString& AURL)
{
    QBuffer body;
    body.open(QIODevice::WriteOnly);
    const qsizetype errorsBefore = FErrors.size();
    const TResponse response = Request("GET", AURL, &body, 0, MaxTextBytes);
    if (!response.transported || response.status != 200 || FErrors.size() > errorsBefore)
        return {};
    // The character set the server declares; UTF-8 when it declares none or one unknown here.
    const QByteArray type = response.contentType.toLower();
    const qsizetype charset = type.indexOf("charset=");
    QStringDecoder decoder(charset < 0 ? QByteArray("utf-8")
                                       : type.mid(charset + 8).split(';').first().trimmed());
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    return decoder.decode(body.data());
}
