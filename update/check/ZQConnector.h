#pragma once

#include "config/MyProxyConf.h"
#include "util/FileVersion.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QEventLoop;
class QThread;
class TDownloadRun;
class TZQDirectDownloadFile;

// The product update object: at every start it records the start, makes sure the updater lies beside the
// program, and hands a newer program file (from the update folder, or downloaded at most once an hour from
// the download server's list) to the updater, which replaces the program while it is not running. It also
// holds the proxy settings of "proxy.config" for downloads and the server connection.
// The start waits for the check only until StartDeadlineMilliseconds: a check that takes longer (a slow or
// silent download server) goes on beside the program, and what it fetches waits in the update folder for
// the next start.
class TZQConnector : public QObject
{
    Q_OBJECT

public:
    // AExePath is the program the check is made for; the running executable when empty.
    explicit TZQConnector(const QString& AExePath = QString());
    // Ends a check still under way: its transfers are cancelled.
    ~TZQConnector() override;

    // Begins the start-up check on its thread, so that it runs while the window is made; the start's
    // deadline counts from here. UpdateAvailable begins it where nobody did.
    void BeginUpdateCheck();
    // The start-up check. True only when a newer program was handed over and the hand-over returned. A
    // program that cannot replace itself only looks for a newer published version, to announce it.
    bool UpdateAvailable();
    static constexpr int StartDeadlineMilliseconds = 1500;
    // For tests: how long the start waits for the check.
    void SetStartDeadline(int AMilliseconds) { FStartDeadlineMs = AMilliseconds; }
    // The version key of a newer signed program that a check fetched after the start had gone on; it is
    // handed over at the next start. Empty when there is none.
    const QString& ReadyVersion() const { return FReadyVersion; }
    // Whether the program may replace its own file: its folder is writable (a copy unpacked into the
    // user's own folder). When it is not (a package install), the update's files live in the user's data
    // folder and nothing is handed over.
    bool ReplacesItself() const;
    // The version key of a newer published version that this start found and no start before announced;
    // empty when there is none.
    const QString& NewerVersion() const { return FNewerVersion; }
    // The throttled check against the download list.
    bool QuickUpdateAvailable();
    // Writes the program information file; errors are ignored.
    void SaveExeinfo();
    // The program has shown its window: from now on no version older than it is handed over. Not before:
    // a version that cannot start leaves the floor where it was, so that the one before it may come back.
    void ProgramStarted();
    // True when the marker of the function is older than AMinutes or missing, and could be written anew.
    bool IsFunctionNecessary(const QString& AFunctionShortcode, int AMinutes);

    // The update folder, with a trailing separator; until it is set, the program's folder where the program
    // replaces itself, else the user's data folder.
    QString PathUpdate();
    // Stores a non-empty folder, creates it and loads the proxy settings from there; empty text is ignored.
    void SetPathUpdate(const QString& AValue);
    // The version-information folder, created when missing.
    QString PathZQVersions();

    // True when the updater lies in the program's folder, after copying it from the update folder or
    // downloading it if needed; a download is tried at most once an hour.
    bool EnsureUpdaterPresent();
    // Hands the newer program file to the updater and ends the process; false when that was not possible.
    // When the program is the updater itself, it replaces its own file instead and gives false.
    bool ApplyUpdate(const QString& APathUpdateFile);
    // Starts the updater with the task of installing APathUpdateFile. Without an updater, or when it does
    // not start, it says so in one line on standard error and gives false.
    bool ZQUpdaterRunUpdate(const QString& APathUpdateFile);
    // How the updater is started: only an executable file runs, never through the desktop's opener; false
    // when it did not start.
    static bool StartUpdater(const QString& AProgram, const QString& AParams);

    // The proxy settings as last loaded; the download windows and the server connection take them.
    const TMyProxyConf& MyProxy() const { return FMyProxy; }
    const TMyProxyConf& getTProxySettings() const { return FMyProxy; }

    // For tests: what starting the updater and ending the process do (StartUpdater, and ending at once with
    // exit code 0). The start tells whether the updater runs.
    void SetProcessHooks(std::function<bool(const QString& AProgram, const QString& AParams)> AStart,
                         std::function<void()> AEnd);

signals:
    // A check that outlived the start has ended; ReadyVersion and NewerVersion tell what it found.
    void LateCheckEnded();

private:
    // What a check found: a newer signed program to hand over, or a newer published version to announce.
    struct TCheckOutcome
    {
        QString handOver;
        QString newerVersion;
    };
    // The check itself, on a thread of its own: the program information file, the updater, the update
    // folder, the download list. The start waits for what needs no server however long it takes.
    TCheckOutcome Check();
    // Tells the start that the check's remaining work waits for servers only.
    void LocalPartDecided();
    void LogOutcome() const;
    void CheckFinished();
    // The newest copy in the update folder when it is newer than ProgramFloor and signed; empty otherwise.
    QString NewerSignedCopy();
    // Whether the updater lies beside the program, after copying a signed one from the update folder; asks
    // no server. ATransferUnderWay tells whether the folder holds a temporary file of a transfer.
    bool UpdaterAtHand(bool* ATransferUnderWay = nullptr);
    // The path of a newer signed program fetched from the download list; empty when there is none.
    QString FetchPublishedUpdate();
    // The newest published version that no start announced yet; empty when there is none.
    QString UnannouncedNewerVersion();
    void LoadProxyConfig();
    // The entries of the download list for this program that are newer than it; none when the list cannot
    // be read.
    QList<TZQDirectDownloadFile> NewerPublished(TDownloadRun& ARun);
    QString PathComputername();
    QString PathStatus();
    QString ExeName() const;
    QString ExeBaseName() const;
    QString ExeFolder() const;
    QString ExeVersion() const;
    QString UpdaterPath() const;
    // The transfers of the check: a short wait for a server that stalls. Made on the thread that uses it.
    std::unique_ptr<TDownloadRun> CheckRun() const;
    void InstallUpdater(const QString& ASource);
    // Whether an updater file is signed by the maker and no older than the newest updater this folder had.
    bool IsSignedUpdater(const QString& APath);
    // The newest version of AProgram that this folder has run or installed, as the version folder keeps
    // it ("NEWEST_" and the name); 0.0.0.0 when it keeps none. Nothing older is ever handed over or
    // installed, so that a genuinely signed old version cannot bring back what a newer one mended.
    TFileVersion NewestRun(const QString& AProgram);
    void NoteRun(const QString& AProgram, const TFileVersion& AVersion);
    // What a program to hand over must be newer than: the running one and the newest this folder ran.
    TFileVersion ProgramFloor();
    // Whether a downloaded program file is the one the list promised: newer than the running program,
    // with the list's hash when the list gives one, and signed by the maker.
    bool IsGenuineUpdate(const QString& APath, const TZQDirectDownloadFile& AEntry);
    // Whether the program file carries the maker's signature for AProgram and its own version; says why
    // not in one line on standard error.
    bool IsSignedProgram(const QString& APath, const QString& AProgram) const;
    // The updater replacing its own file with a newer one; the old file goes to "Backups".
    void ReplaceOwnFile(const QString& APathUpdateFile);

    QString FExePath;
    QString FPathUpdate;
    QString FLastCheckNecessaryFile;
    QString FNewerVersion;
    TMyProxyConf FMyProxy;
    bool FProxyFileReported = false;
    std::function<bool(const QString&, const QString&)> FStartProcess;
    std::function<void()> FEndProcess;
    int FStartDeadlineMs = StartDeadlineMilliseconds;
    std::unique_ptr<QThread> FCheck;
    TCheckOutcome FOutcome;           // written by the check's thread before it ends
    QEventLoop* FStartWait = nullptr; // the start waiting for the check
    QDeadlineTimer FStartDeadline;
    bool FStartPending = false; // a start's check was begun and the start has not yet taken its outcome
    bool FLocalDecided = false;
    bool FStartOverdue = false;
    bool FCheckDone = false;
    QString FReadyVersion;
};
