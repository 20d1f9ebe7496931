#include "util/ElfVersionNote.h"
#include "util/MyToolsPlatform.h"
#include "util/OwnEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <climits>

QString MyToolsPlatform::getVersionNR(const QString& AFilePath, quint16& wMaj, quint16& WMin,
                                      quint16& wRelease, quint16& wBuild)
{
    wMaj = WMin = wRelease = wBuild = 0;
    if (AFilePath.isEmpty())
        return {};
    if (!QFileInfo(AFilePath).isFile())
        return QStringLiteral("Datei existiert nicht");
    const std::optional<TFileVersion> version = ElfVersionNote::read(AFilePath);
    if (!version)
        return QStringLiteral("Keine Versions-Information.");
    wMaj = version->major;
    WMin = version->minor;
    wRelease = version->release;
    wBuild = version->build;
    return FormatDottedVersion(*version);
}

// The path the program was started by (a symbolic link stays what it is), made absolute: argv[0] with a
// slash against the working folder, else found on PATH; the file itself where neither works.
QString MyToolsPlatform::runningExecutablePath()
{
    const QString started = QCoreApplication::instance() ? QCoreApplication::arguments().value(0) : QString();
    QString path;
    if (started.contains(QLatin1Char('/')))
        path = QDir::cleanPath(QDir::current().absoluteFilePath(started));
    else if (!started.isEmpty())
        path = QStandardPaths::findExecutable(started);
    if (path.isEmpty() || !QFileInfo(path).isExecutable())
        path = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return path;
}

int MyToolsPlatform::maxPathLength()
{
    return PATH_MAX;
}

bool MyToolsPlatform::shellOpen(const QString& AProgrammname, const QString& AParam)
{
    // An executable (a path, or a name found on PATH) runs with its parameters; a document, folder or
    // address goes to the desktop's opener.
    const QFileInfo target(AProgrammname);
    const QString program = AProgrammname.contains(QLatin1Char('/'))
                                ? (target.isFile() && target.isExecutable() ? AProgrammname : QString())
                                : QStandardPaths::findExecutable(AProgrammname);
    QProcess process;
    process.setProcessEnvironment(OwnEnvironment::ForPrograms());
    if (!program.isEmpty()) {
        process.setProgram(program);
        process.setArguments(QProcess::splitCommand(AParam));
    } else {
        process.setProgram(QStringLiteral("xdg-open"));
        process.setArguments({AProgrammname});
    }
    return process.startDetached();
}

QString MyToolsPlatform::computerName()
{
    return QSysInfo::machineHostName();
}
