#include "update/check/ZQConnector.h"

#include "download/DownList.h"
#include "download/DownloadRun.h"
#include "download/DownloadServer.h"
#include "update/ExeInfo.h"
#include "update/ProgramSignature.h"
#include "update/UpdateNames.h"
#include "update/UpdaterParams.h"
#include "update/VersionScan.h"
#include "util/CheckedFile.h"
#include "util/Log.h"
#include "util/MyTools.h"
#include "util/SystemTools.h"
#include "util/ZQError.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

constexpr char QuickUpdateFunction[] = "FUNKTION_QUICKUPDATE";
constexpr char UpdaterFetchFunction[] = "FUNKTION_UPDATERDOWNLOAD";
constexpr int QuickUpdateMinutes = 60;
// How long a transfer of the check may go without a byte: nobody asked for the check, so it gives up on a
// server that does not answer after a few seconds.
constexpr int CheckStallMs = 5000;
// And how long one of its requests may take in all, so that a server sending a byte now and then cannot
// keep the check (and the files it holds open) for ever.
constexpr int CheckRequestLimitMs = 120000;
// The most a program file and its signature may be: far above what the maker publishes, far below what
// would fill the user's disk.
constexpr qint64 MaxProgramBytes = 512LL * 1024 * 1024;
constexpr qint64 MaxSignatureBytes = 4096;

QString withSeparator(const QString& AFolder)
{
    return AFolder.endsWith(QLatin1Char('/')) ? AFolder : AFolder + QLatin1Char('/');
}

QString createdFolder(const QString& AFolder)
{
    QDir().mkpath(AFolder);
    return AFolder;
}

} // namespace

TZQConnector::TZQConnector(const QString& AExePath)
    : FExePath(AExePath.isEmpty() ? SystemTools::GetExePath() : AExePath),
      FStartProcess(&TZQConnector::StartUpdater), FEndProcess([] {
          // The main window is being created: nothing is left to save, and no window may show.
          std::fflush(nullptr);
          std::_Exit(0);
      })
{
    LoadProxyConfig();
}

void TZQConnector::SetProcessHooks(std::function<bool(const QString&, const QString&)> AStart,
                                   std::function<void()> AEnd)
{
    FStartProcess = std::move(AStart);
    FEndProcess = std::move(AEnd);
}

QString TZQConnector::PathUpdate()
{
    if (FPathUpdate.isEmpty())
        FPathUpdate = createdFolder(ReplacesItself() ? ExeFolder()
                                                     : withSeparator(QStandardPaths::writableLocation(
                                                           QStandardPaths::AppLocalDataLocation)));
    return FPathUpdate;
}

bool TZQConnector::ReplacesItself() const
{
    return QFileInfo(ExeFolder()).isWritable();
}

void TZQConnector::SetPathUpdate(const QString& AValue)
{
    if (AValue.isEmpty())
        return;
    FPathUpdate = createdFolder(withSeparator(AValue));
    LoadProxyConfig();
}

QString TZQConnector::PathZQVersions()
{
    return createdFolder(PathUpdate() + QLatin1String(VersionFolderName) + QLatin1Char('/'));
}

QString TZQConnector::PathComputername()
{
    return createdFolder(withSeparator(PathZQVersions() + GetLocalComputerName()));
}

QString TZQConnector::PathStatus()
{
    return createdFolder(PathZQVersions() + QLatin1String(StatusFolderName) + QLatin1Char('/'));
}

QString TZQConnector::ExeName() const
{
    return QFileInfo(FExePath).fileName();
}

QString TZQConnector::ExeBaseName() const
{
    return SystemTools::NameWithoutExtension(ExeName());
}

QString TZQConnector::ExeFolder() const
{
    return withSeparator(QFileInfo(FExePath).absolutePath());
}

QString TZQConnector::ExeVersion() const
{
    return TMyToolsEXE::getVersionNR(FExePath, false);
}

QString TZQConnector::UpdaterPath() const
{
    return ExeFolder() + QLatin1String(UpdaterFileName);
}

void TZQConnector::LoadProxyConfig()
{
    const QString path = PathZQVersions() + QLatin1String(TMyProxyConf::FileName);
    if (!QFileInfo::exists(path))
        return;
    try {
        if (const std::optional<TMyProxyConf> record = TMyProxyConf::ReadFile(path)) {
            FMyProxy = *record;
            return;
        }
    } catch (const EZQError&) {
        // reported below like a damaged file
    }
    if (!FProxyFileReported)
        qCWarning(zqUpdate).noquote()
            << QStringLiteral("%1 ist nicht lesbar; die Proxy-Einstellungen bleiben, wie sie waren.")
                   .arg(QDir::toNativeSeparators(path));
    FProxyFileReported = true;
}

TZQConnector::~TZQConnector()
{
    if (!FCheck)
        return;
    FCheck->requestInterruption();
    FCheck->wait();
}

void TZQConnector::BeginUpdateCheck()
{
    if (FStartPending || (FCheck && FCheck->isRunning()))
        return; // one check at a time
    FStartPending = true;
    FCheckDone = false;
    FLocalDecided = false;
    FStartOverdue = false;
    FStartDeadline = QDeadlineTimer(FStartDeadlineMs);
    FCheck.reset(QThread::create([this] { FOutcome = Check(); }));
    connect(FCheck.get(), &QThread::finished, this, &TZQConnector::CheckFinished);
    FCheck->start();
}

bool TZQConnector::UpdateAvailable()
{
    if (!FStartPending && FCheck && FCheck->isRunning())
        return false; // one check at a time
    BeginUpdateCheck();
    if (!FCheckDone) {
        // The window is not shown yet: the wait takes no input, but servers of this thread still answer.
        QEventLoop wait;
        FStartWait = &wait;
        QTimer::singleShot(std::max<qint64>(0, FStartDeadline.remainingTime()), &wait, [this] {
            FStartOverdue = true;
            if (FLocalDecided)
                FStartWait->quit();
        });
        wait.exec(QEventLoop::ExcludeUserInputEvents);
        FStartWait = nullptr;
    }
    FStartPending = false;
    if (!FCheckDone) {
        qCInfo(zqUpdate) << "the start goes on while the check runs";
        return false; // the check goes on; LateCheckEnded tells what it found
    }
    FNewerVersion = FOutcome.newerVersion;
    LogOutcome();
    return !FOutcome.handOver.isEmpty() && ApplyUpdate(FOutcome.handOver);
}

void TZQConnector::LocalPartDecided()
{
    // Told on the start's thread, which alone reads the start's state.
    QMetaObject::invokeMethod(
        this,
        [this] {
            FLocalDecided = true;
            if (FStartWait && FStartOverdue)
                FStartWait->quit();
        },
        Qt::QueuedConnection);
}

void TZQConnector::CheckFinished()
{
    FCheckDone = true;
    if (FStartPending) {
        if (FStartWait)
            FStartWait->quit();
        return;
    }
    // Too late to hand over: the program runs already. The fetched file waits in the update folder, where
    // the next start finds it.
    FNewerVersion = FOutcome.newerVersion;
    LogOutcome();
    if (!FOutcome.handOver.isEmpty())
        FReadyVersion = TMyToolsEXE::getVersionNR(FOutcome.handOver, false);
    emit LateCheckEnded();
}

void TZQConnector::LogOutcome() const
{
    if (!FOutcome.handOver.isEmpty())
        qCInfo(zqUpdate).noquote() << "newer program to hand over:" << FOutcome.handOver;
    else if (!FOutcome.newerVersion.isEmpty())
        qCInfo(zqUpdate).noquote() << "newer version published:" << FOutcome.newerVersion;
    else
        qCInfo(zqUpdate) << "no newer program";
}

TZQConnector::TCheckOutcome TZQConnector::Check()
{
    try {
        SaveExeinfo();
        if (!ReplacesItself()) {
            LocalPartDecided();
            return {QString(), UnannouncedNewerVersion()};
        }
        // What needs no server is decided first, however long the start would wait for one: a program that
        // an earlier check fetched is handed over at this start.
        const bool updaterAtHand = UpdaterAtHand();
        if (updaterAtHand) {
            if (const QString fetchedBefore = NewerSignedCopy(); !fetchedBefore.isEmpty()) {
                qCInfo(zqUpdate).noquote() << "a program fetched before is handed over:" << fetchedBefore;
                return {fetchedBefore, QString()};
            }
        }
        LocalPartDecided();
        if (!updaterAtHand) {
            EnsureUpdaterPresent();
            if (const QString candidate = NewerSignedCopy(); !candidate.isEmpty())
                return {candidate, QString()};
        }
        return {FetchPublishedUpdate(), QString()};
    } catch (const EZQError& error) {
        // Nothing the user could change: one line, and the program goes on as it is.
        qCWarning(zqUpdate).noquote() << error.Message();
        return {};
    }
}

void TZQConnector::SaveExeinfo()
{
    TExeName info;
    info.FExename = ExeName();
    const QString path = PathComputername() + ExeBaseName() + QStringLiteral(".inf");
    const QDateTime now = QDateTime::currentDateTime();
    info.FLastStarted = QFileInfo::exists(path) ? now : now.addDays(-5);
    info.FVersion = ExeVersion();
    info.FComputername = GetLocalComputerName();
    // Every start writes it before its window shows: it does not wait for the disk (1 to 100 ms here).
    (void)ReplaceFileContent(path, info.ToJsonText().toUtf8(), std::nullopt, false);
}

void TZQConnector::ProgramStarted()
{
    NoteRun(ExeBaseName(), TMyToolsEXE::getVersion(FExePath));
}

bool TZQConnector::IsFunctionNecessary(const QString& AFunctionShortcode, int AMinutes)
{
    FLastCheckNecessaryFile = PathStatus() + AFunctionShortcode + QLatin1Char('_') + ExeBaseName();
    const QDateTime now = QDateTime::currentDateTime();
    const QFileInfo marker(FLastCheckNecessaryFile);
    bool result = true;
    if (marker.exists())
        result = now.addSecs(-60LL * AMinutes) >= marker.lastModified();
    if (result) {
        QFile file(FLastCheckNecessaryFile);
        result = file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                 file.setFileTime(now, QFileDevice::FileModificationTime);
    }
    return result;
}

QList<TZQDirectDownloadFile> TZQConnector::NewerPublished(TDownloadRun& ARun)
{
    // Read once: a body without the list's start is no list (no server, an error page).
    const QString text = ARun.GetText(DownloadServer::DownListURL());
    if (!text.contains(QLatin1String(DownListMarker)))
        return {};
    std::unique_ptr<TZQDirectDownloadFileList> list;
    try {
        list = TZQDirectDownloadFileList::FromJsonText(text);
    } catch (const EZQError&) {
        return {}; // not a download list: the start goes on
    }
    if (!list) {
        qCInfo(zqUpdate) << "no download list";
        return {};
    }
    const QString exeName = ExeName();
    // Key against key: the list names versions by their keys.
    const TFileVersion floor = AsInVersionKey(ProgramFloor());
    QList<TZQDirectDownloadFile> newer;
    for (const std::optional<TZQDirectDownloadFile>& entry : list->DownFileList) {
        if (entry && entry->Filename.toUpper() == exeName.toUpper() &&
            ParseVersionKey(entry->Version) > floor)
            newer.append(*entry);
    }
    return newer;
}

bool TZQConnector::QuickUpdateAvailable()
{
    const QString fetched = FetchPublishedUpdate();
    return !fetched.isEmpty() && ApplyUpdate(fetched);
}

QString TZQConnector::FetchPublishedUpdate()
{
    if (!IsFunctionNecessary(QLatin1String(QuickUpdateFunction), QuickUpdateMinutes))
        return {};
    const auto run = CheckRun();
    for (const TZQDirectDownloadFile& entry : NewerPublished(*run)) {
        // Named after the program, not the entry, so that the local scan finds it whatever the entry's case.
        const QString name = ExeBaseName() + QLatin1Char('.') + entry.Version;
        if (!TDownloadRun::IsPlainFileName(name))
            continue;
        const QString target = PathUpdate() + name;
        run->OneFile(entry.URL, target, MaxProgramBytes);
        if (!QFileInfo::exists(target))
            continue;
        run->OneFile(entry.URL + QStringLiteral(".minisig"), ProgramSignature::SignaturePath(target),
                     MaxSignatureBytes);
        if (IsGenuineUpdate(target, entry))
            return target;
        QFile::remove(target);
        QFile::remove(ProgramSignature::SignaturePath(target));
    }
    return {};
}

QString TZQConnector::UnannouncedNewerVersion()
{
    if (!IsFunctionNecessary(QLatin1String(QuickUpdateFunction), QuickUpdateMinutes))
        return {};
    const auto run = CheckRun();
    QString newest;
    TFileVersion newestVersion;
    for (const TZQDirectDownloadFile& entry : NewerPublished(*run)) {
        const std::optional<TFileVersion> version = ParseVersionKey(entry.Version);
        if (version && *version > newestVersion && TDownloadRun::IsPlainFileName(entry.Version)) {
            newest = entry.Version;
            newestVersion = *version;
        }
    }
    if (newest.isEmpty())
        return {};
    // One announcement a version: its marker says a start has told it.
    QFile announced(PathStatus() + QStringLiteral("ANNOUNCED_") + ExeBaseName() + QLatin1Char('_') + newest);
    if (announced.exists() || !announced.open(QIODevice::WriteOnly))
        return {};
    return newest;
}

bool TZQConnector::IsGenuineUpdate(const QString& APath, const TZQDirectDownloadFile& AEntry)
{
    if (!(ProgramFloor() < TMyToolsEXE::getVersion(APath)))
        return false;
    return (AEntry.Sha256.isEmpty() || AEntry.Sha256 == GetFileSha256(APath)) &&
           IsSignedProgram(APath, ExeBaseName());
}

bool TZQConnector::IsSignedProgram(const QString& APath, const QString& AProgram) const
{
    const QString reason = ProgramSignature::Check(APath, AProgram);
    if (reason.isEmpty())
        return true;
    // Nothing the user could change: one line, and the program starts as it is.
    qCWarning(zqUpdate).noquote()
        << QStringLiteral("%1 wird nicht installiert: %2.").arg(QDir::toNativeSeparators(APath), reason);
    return false;
}

QString TZQConnector::NewerSignedCopy()
{
    const QString candidate = NewestVersion(PathUpdate(), ExeBaseName(), FExePath, false).candidate;
    // A copy in the update folder is run only when the maker signed it; an unsigned one is left alone.
    if (ProgramFloor() < TMyToolsEXE::getVersion(candidate) && IsSignedProgram(candidate, ExeBaseName()))
        return candidate;
    return {};
}

bool TZQConnector::UpdaterAtHand(bool* ATransferUnderWay)
{
    if (ExeName() == QLatin1String(UpdaterFileName))
        return true;
    if (QFileInfo::exists(UpdaterPath())) {
        NoteRun(QLatin1String(UpdaterFileName), TMyToolsEXE::getVersion(UpdaterPath()));
        return true;
    }
    const TVersionScan scan = NewestVersion(PathUpdate(), QLatin1String(UpdaterFileName), QString(), true);
    if (ATransferUnderWay)
        *ATransferUnderWay = scan.tempNoted;
    if (scan.candidate.isEmpty() || !IsSignedUpdater(scan.candidate))
        return false;
    InstallUpdater(scan.candidate);
    return QFileInfo::exists(UpdaterPath());
}

bool TZQConnector::EnsureUpdaterPresent()
{
    bool transferUnderWay = false;
    if (UpdaterAtHand(&transferUnderWay))
        return true;
    // One fetch an hour at most: an updater missing from the download area costs a start no wait.
    if (transferUnderWay || !IsFunctionNecessary(QLatin1String(UpdaterFetchFunction), QuickUpdateMinutes))
        return false;
    QList<TDownFile> files;
    for (const QString& suffix : {QString(), QStringLiteral(".minisig")}) {
        TDownFile entry;
        entry.SetFilename(QLatin1String(UpdaterFileName) + suffix);
        entry.SetUpdatename(QLatin1String(UpdaterFileName) + suffix);
        entry.SetURL(DownloadServer::UpdaterURL() + suffix);
        files.append(entry);
    }
    CheckRun()->ListRun(files, PathUpdate(), true);
    const QString downloaded = PathUpdate() + QLatin1String(UpdaterFileName);
    if (!QFileInfo::exists(downloaded))
        return false;
    // A fetched updater runs only when the maker signed it and it is no older than one this folder had.
    if (!IsSignedUpdater(downloaded)) {
        QFile::remove(downloaded);
        QFile::remove(ProgramSignature::SignaturePath(downloaded));
        return false;
    }
    InstallUpdater(downloaded);
    return QFileInfo::exists(UpdaterPath());
}

std::unique_ptr<TDownloadRun> TZQConnector::CheckRun() const
{
    auto run = std::make_unique<TDownloadRun>(FMyProxy);
    run->SetTimeout(CheckStallMs);
    run->SetRequestLimit(CheckRequestLimitMs);
    return run;
}

bool TZQConnector::IsSignedUpdater(const QString& APath)
{
    if (TMyToolsEXE::getVersion(APath) < NewestRun(QLatin1String(UpdaterFileName))) {
        qCWarning(zqUpdate).noquote() << QStringLiteral("%1 wird nicht installiert: älter als %2.")
                                             .arg(QDir::toNativeSeparators(APath), UpdaterFileName);
        return false;
    }
    return IsSignedProgram(APath, QLatin1String(UpdaterFileName));
}

TFileVersion TZQConnector::NewestRun(const QString& AProgram)
{
    QFile file(PathStatus() + QStringLiteral("NEWEST_") + AProgram);
    TFileVersion version;
    if (file.open(QIODevice::ReadOnly) &&
        ParseDottedVersion(QString::fromLatin1(file.read(64)).trimmed(), version))
        return version;
    return {};
}

TFileVersion TZQConnector::ProgramFloor()
{
    return std::max(TMyToolsEXE::getVersion(FExePath), NewestRun(ExeBaseName()));
}

void TZQConnector::NoteRun(const QString& AProgram, const TFileVersion& AVersion)
{
    if (AVersion <= NewestRun(AProgram))
        return;
    const QString path = PathStatus() + QStringLiteral("NEWEST_") + AProgram;
    const QString failure =
        ReplaceFileContent(path, FormatDottedVersion(AVersion).toLatin1(), std::nullopt, true);
    if (!failure.isEmpty())
        qCWarning(zqUpdate).noquote() << "cannot note" << path << failure;
}

void TZQConnector::InstallUpdater(const QString& ASource)
{
    const QString target = UpdaterPath();
    if (QFileInfo(ASource).absoluteFilePath() != QFileInfo(target).absoluteFilePath() &&
        !QFileInfo::exists(target) && !QFile::copy(ASource, target))
        throw EZQError(QStringLiteral("%1 kann nicht nach %2 kopiert werden.")
                           .arg(QDir::toNativeSeparators(ASource), QDir::toNativeSeparators(target)));
    // A downloaded copy carries no execute permission.
    QFile::setPermissions(target, QFile::permissions(target) | QFile::ExeOwner | QFile::ExeUser |
                                      QFile::ExeGroup | QFile::ExeOther);
    NoteRun(QLatin1String(UpdaterFileName), TMyToolsEXE::getVersion(target));
}

bool TZQConnector::ApplyUpdate(const QString& APathUpdateFile)
{
    if (ExeName() == QLatin1String(UpdaterFileName)) {
        ReplaceOwnFile(APathUpdateFile);
        return false;
    }
    if (!ZQUpdaterRunUpdate(APathUpdateFile))
        return false;
    FEndProcess();
    return true;
}

bool TZQConnector::ZQUpdaterRunUpdate(const QString& APathUpdateFile)
{
    TZQUpdaterParams params;
    params.FExeFile = ExeName();
    params.FPathExeFile = FExePath;
    params.FPathUpdateFile = APathUpdateFile;
    params.FPathUpdate = PathUpdate();
    if (!EnsureUpdaterPresent()) {
        // Nothing the user could change: one line, no message box, and the program starts as it is.
        qCWarning(zqUpdate).noquote()
            << QStringLiteral("%1 ist nicht vorhanden; das Update %2 wird später erneut versucht.")
                   .arg(UpdaterFileName, QDir::toNativeSeparators(APathUpdateFile));
        return false;
    }
    // An updater that does not run hands nothing over: the program starts as it is, and a later start
    // tries again, instead of ending at every start with nothing installed.
    if (!FStartProcess(UpdaterPath(),
                       BuildUpdaterCommandLine(QLatin1String(UpdaterTaskUpdate), FExePath, UpdaterPath(),
                                               &params, PathUpdate(), APathUpdateFile))) {
        qCWarning(zqUpdate).noquote()
            << QStringLiteral("%1 kann nicht gestartet werden; das Update %2 wird später erneut versucht.")
                   .arg(QDir::toNativeSeparators(UpdaterPath()), QDir::toNativeSeparators(APathUpdateFile));
        return false;
    }
    return true;
}

bool TZQConnector::StartUpdater(const QString& AProgram, const QString& AParams)
{
    const QFileInfo updater(AProgram);
    return updater.isFile() && updater.isExecutable() && SystemTools::ProcessStart(AProgram, AParams);
}

void TZQConnector::ReplaceOwnFile(const QString& APathUpdateFile)
{
    const QString temporary = ExeFolder() + TDownloadRun::TemporaryName(ExeName());
    const QString backupFolder = ExeFolder() + QLatin1String(BackupFolderName) + QLatin1Char('/');
    const QString backup = backupFolder + ExeName();
    if (!QFile::rename(FExePath, temporary))
        return;
    const bool replaced =
        QFile::copy(APathUpdateFile, FExePath) &&
        QFile::setPermissions(FExePath, QFile::permissions(temporary)) && QDir().mkpath(backupFolder) &&
        (!QFileInfo::exists(backup) || QFile::remove(backup)) && QFile::copy(temporary, backup);
    if (replaced)
        return;
    QFile::remove(FExePath);
    QFile::rename(temporary, FExePath);
}
