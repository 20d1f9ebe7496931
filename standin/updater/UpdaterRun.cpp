/*
 * Carries out one update run: Run parses the parameter text, refuses a newer file that has no
 * version or is older than the installed program, waits until no other process runs that program,
 * copies it into the backup folder beside it, writes the newer file over it and starts it
 * detached. Each failing step logs its reason through Fail and ends the run with 1. A failure
 * before Replace commits therefore leaves the installed program as it was. Log reopens the log
 * file in append mode for every line.
 */
#include "standin/updater/UpdaterRun.h"

#include "update/UpdateNames.h"
#include "util/MyTools.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QThread>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A version number equal to this one is taken to mean the file carries none, and Run refuses such
// a newer file.
constexpr char NoVersion[] = "0_00000";

// Whether a process other than this one runs the file at APath (compared by device and inode, so that
// another name for the same file counts too).
bool isRunning(const QString& APath)
{
    // A file that can't be stat'ed, such as one not installed yet, has nothing running it, so the
    // caller does not wait.
    struct stat target = {};
    if (::stat(QFile::encodeName(APath).constData(), &target) != 0)
        return false;
    const QString self = QString::number(::getpid());
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& process : processes) {
        bool numeric = false;
        process.toInt(&numeric);
        if (!numeric || process == self)
            continue;
        struct stat running = {};
        const QByteArray exe = QFile::encodeName(QStringLiteral("/proc/%1/exe").arg(process));
        // stat follows the exe link to the running image; an entry that can't be stat'ed, such as
        // a process that ended meanwhile, is passed over.
        if (::stat(exe.constData(), &running) == 0 && running.st_dev == target.st_dev &&
            running.st_ino == target.st_ino)
            return true;
    }
    return false;
}

// Writes ASource's content to ATarget through a temporary file renamed over it, with APermissions.
bool copyOver(const QString& ASource, const QString& ATarget, QFileDevice::Permissions APermissions)
{
    QFile source(ASource);
    QSaveFile target(ATarget);
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly))
        return false;
    while (!source.atEnd()) {
        // Reads in 1 MiB chunks, so a 2.5 MiB file takes three reads; an empty chunk before the
        // end counts as a read error.
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty() || target.write(chunk) != chunk.size())
            return false;
    }
    // On any return before commit, QSaveFile discards its temporary file and ATarget keeps its old
    // content.
    return target.setPermissions(APermissions) && target.commit();
}

} // namespace

TUpdaterRun::TUpdaterRun(const QString& AParameterText, const QString& ALogFolder)
    : FParameterText(AParameterText), FLogPath(QDir(ALogFolder).filePath(QLatin1String(UpdaterLogName)))
{
}

int TUpdaterRun::Run()
{
    const std::optional<TUpdaterTask> task = ParseUpdaterCommandLine(FParameterText);
    // The log moves into the update folder before the first Log or Fail, so this run's errors land
    // there too; an unreadable parameter text still logs to the constructor's folder.
    if (task && !task->params.FPathUpdate.isEmpty())
        FLogPath = QDir(task->params.FPathUpdate).filePath(QLatin1String(UpdaterLogName));
    if (!task)
        return Fail(QStringLiteral("Der Parametertext ist nicht lesbar."));
    if (task->task != QLatin1String(UpdaterTaskUpdate))
        return Fail(QStringLiteral("Unbekannte Aufgabe: %1").arg(task->task));
    const QString program = task->params.FPathExeFile;
    const QString newer = task->params.FPathUpdateFile;
    Log(QStringLiteral("Update von %1 mit %2 (%3)")
            .arg(program, newer, task->json ? QStringLiteral("JSON") : QStringLiteral("Text")));
    if (TMyToolsEXE::getVersionNR(newer, false) == QLatin1String(NoVersion))
        return Fail(QStringLiteral("%1 ist kein Programm mit Versionsangabe.").arg(newer));
    // Never back to an older version: what a newer one mended would come back.
    if (QFileInfo::exists(program) && TMyToolsEXE::getVersion(newer) < TMyToolsEXE::getVersion(program))
        return Fail(QStringLiteral("%1 ist älter als %2 und wird nicht installiert.").arg(newer, program));
    if (!WaitForExit(program))
        return Fail(QStringLiteral("%1 läuft noch.").arg(program));
    // Both steps log their own failure, hence the bare 1; the backup comes first, so a failed
    // backup leaves the program unreplaced.
    if (!KeepBackup(program) || !Replace(program, newer))
        return 1;
    qint64 pid = 0;
    if (!QProcess::startDetached(program, {}, QFileInfo(program).absolutePath(), &pid))
        return Fail(QStringLiteral("%1 konnte nicht gestartet werden.").arg(program));
    Log(QStringLiteral("Gestartet: %1 Version %2 (Prozess %3)")
            .arg(program, TMyToolsEXE::getVersionNR(program, false))
            .arg(pid));
    return 0;
}

bool TUpdaterRun::WaitForExit(const QString& AProgram) const
{
    // Polls every 50 ms, which is about 600 checks with the default 30000 ms; the deadline is
    // tested only while the program still runs, so one that ends just in time counts as ended.
    const QDeadlineTimer deadline(FExitWaitMs);
    while (isRunning(AProgram)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

bool TUpdaterRun::KeepBackup(const QString& AProgram)
{
    const QFileInfo program(AProgram);
    if (!program.exists())
        return true;
    const QDir folder(program.absolutePath());
    // The backup keeps the program's file name inside BackupFolderName, so each run writes over
    // the previous backup.
    const QString backup =
        folder.filePath(QLatin1String(BackupFolderName) + QLatin1Char('/') + program.fileName());
    if (!folder.mkpath(QLatin1String(BackupFolderName)) ||
        !copyOver(AProgram, backup, program.permissions())) {
        Fail(QStringLiteral("Die Sicherung %1 konnte nicht geschrieben werden.").arg(backup));
        return false;
    }
    Log(QStringLiteral("Gesichert: %1").arg(backup));
    return true;
}

bool TUpdaterRun::Replace(const QString& AProgram, const QString& ANewer)
{
    const QFileInfo program(AProgram);
    // A program not yet installed gets read, write and execute for the owner and read and execute
    // for group and others, that is mode 0755.
    const QFileDevice::Permissions permissions =
        program.exists() ? program.permissions()
                         : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                               QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                               QFileDevice::ExeOther;
    if (!copyOver(ANewer, AProgram, permissions)) {
        Fail(QStringLiteral("%1 konnte nicht ersetzt werden.").arg(AProgram));
        return false;
    }
    Log(QStringLiteral("Ersetzt: %1").arg(AProgram));
    return true;
}

void TUpdaterRun::Log(const QString& ALine) const
{
    QFile log(FLogPath);
    // If the log can't be opened, the line is dropped silently; logging never stops a run.
    if (log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        log.write((QDateTime::currentDateTime().toString(Qt::ISODate) + QLatin1Char(' ') + ALine +
                   QLatin1Char('\n'))
                      .toUtf8());
}

int TUpdaterRun::Fail(const QString& AReason) const
{
    Log(QStringLiteral("Fehler: ") + AReason);
    return 1;
}
