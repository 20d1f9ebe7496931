#pragma once

#include "download/DownFile.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QStringList>
#include <QUrl>
#include <functional>

class QIODevice;
class TMyProxyConf;

// The transfers of the download window, without widgets: size probes, the body streamed into a temporary
// file beside the target, the checks before the temporary file replaces the target, the log and the error
// list. Requests run synchronously in a local event loop, so the program stays responsive; a second run
// while one is running is refused.
class QNetworkReply;

class TDownloadRun : public QObject
{
    Q_OBJECT

public:
    explicit TDownloadRun(const TMyProxyConf& AProxy, QObject* AParent = nullptr);

    // What the window shows: a log line, the text of a failed probe (a message box), the line that names
    // the file being transferred, an entry of the error list, and the progress of the file and the run.
    std::function<void(const QString&)> OnLog;
    std::function<void(const QString&)> OnProbeFailed;
    std::function<void(const QString&)> OnFileStarted;
    std::function<void(const QString&)> OnError;
    std::function<void(qint64 AFileDone, qint64 AFileSize, qint64 ARunDone, qint64 ARunSize)> OnProgress;

    // Transfers every entry into AFolder (a trailing separator is added), stored under its Updatename when
    // AAsUpdateVersion is true, else under its Filename; the list is emptied when the run ends normally.
    // Throws EZQError when a temporary file cannot be written or a target cannot be replaced.
    void ListRun(QList<TDownFile>& AList, const QString& AFolder, bool AAsUpdateVersion);
    // Transfers one file to the path ATarget; a body beyond AMaxBytes (when not negative) is a failure and
    // leaves nothing behind.
    void OneFile(const QString& AURL, const QString& ATarget, qint64 AMaxBytes = -1);
    // The body of a GET as text in its declared character set (UTF-8 when none is declared); empty on any
    // failure, an error status included, and for a body beyond MaxTextBytes.
    QString GetText(const QString& AURL);
    // Texts such as the download list are a few KiB: more is no such text, and is not held.
    static constexpr qint64 MaxTextBytes = 4 * 1024 * 1024;

    // Starts a run afresh: empty error list, counters at zero.
    void Reset();
    // The error list, one entry a line, since the last reset.
    const QStringList& Errors() const { return FErrors; }
    // The target folder of the current or last run, with a trailing separator.
    const QString& DownPath() const { return FDownPath; }
    int CountFiles() const { return FCountFiles; }

    // How long a request may wait for the connection or the next bytes (60 s).
    void SetTimeout(int AMilliseconds) { FTimeoutMs = AMilliseconds; }
    // How long one request may take in all, however its bytes trickle in; none unless set.
    void SetRequestLimit(int AMilliseconds) { FRequestLimitMs = AMilliseconds; }

    // The temporary name of a file: its extension (from the last dot on) replaced by "_", a new braced
    // GUID and ".temp"; a name without extension gets that appended.
    static QString TemporaryName(const QString& AFilename);
    // Whether AName can only name a file directly inside a folder.
    static bool IsPlainFileName(const QString& AName);

private:
    struct TResponse
    {
        bool transported = false; // a response arrived completely
        int status = 0;
        QString reason;
        qint64 contentLength = -1;
        QByteArray contentType;
    };

    // Redirects to other servers one request follows at most; those within a server count against Qt's.
    static constexpr int MaxRedirectsElsewhere = 5;
    // One request. A body goes to ASink as it arrives; progress is reported against AExpectedSize.
    // A body beyond AMaxBodyBytes (when not negative) is cut off as a failure. Redirects within the server
    // keep the address's credentials; one to another server is followed without them (ARedirectsLeft such
    // times), one from HTTPS to HTTP is refused.
    TResponse Request(const QByteArray& AVerb, const QString& AURL, QIODevice* ASink, qint64 AExpectedSize,
                      qint64 AMaxBodyBytes = -1, int ARedirectsLeft = MaxRedirectsElsewhere);
    // What a request's transfer left to decide its outcome by.
    struct TTransfer
    {
        qint64 received = 0;  // body bytes the sink took
        qint64 bodyBytes = 0; // body bytes that arrived
        QString sinkError;
        QUrl elsewhere; // a redirect to another server, followed without the credentials
        bool downgraded = false;
    };
    // The response as the reply and its transfer left it; its failure is added to the errors.
    TResponse Outcome(const QNetworkReply& AReply, const QByteArray& AVerb, const QUrl& AUrl,
                      const TTransfer& ATransfer);
    qint64 ProbeSize(const QString& AURL);
    // Transfers one file into the folder under ATemporaryName and puts it in place as AFinalName.
    void TransferOne(const QString& AURL, qint64 ASize, const QString& ATemporaryPath,
                     const QString& AFinalPath, qint64 AMaxBytes = -1);
    void AddError(const QString& AText);
    void Log(const QString& ALine);
    // The address as the log shows it: without credentials, query or fragment.
    static QString LoggedUrl(const QString& AURL);
    // Guards against a second run while one is running.
    class TRunning;

    QNetworkAccessManager FNetwork;
    QStringList FErrors;
    QString FDownPath;
    int FCountFiles = 0;
    int FCountDownloadedFiles = 0;
    qint64 FRunDone = 0; // bytes of the run's completed transfers
    qint64 FRunSize = 0;
    int FTimeoutMs = 60000;
    int FRequestLimitMs = 0;
    bool FRunning = false;
};
