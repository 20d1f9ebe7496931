#include "update/VersionScan.h"

#include "util/MyTools.h"

#include <QDir>

TVersionScan NewestVersion(const QString& AFolder, const QString& ABaseName, const QString& AStart,
                           bool ASkipTemp)
{
    TVersionScan scan{AStart, false};
    TFileVersion candidateVersion = AStart.isEmpty() ? TFileVersion() : TMyToolsEXE::getVersion(AStart);
    const QDir folder(AFolder);
    const QStringList names =
        folder.entryList({ABaseName + QStringLiteral(".*")}, QDir::Files | QDir::Hidden, QDir::Unsorted);
    for (const QString& name : names) {
        // The name, not the whole path: a folder named "x.temp" must not hide every copy inside it.
        if (ASkipTemp && name.contains(QLatin1String(".temp"))) {
            scan.tempNoted = true;
            continue;
        }
        const QString path = folder.filePath(name);
        const TFileVersion version = TMyToolsEXE::getVersion(path);
        // A file without a version (the updater's log "ZQUpdater.log") is no program.
        if (version == TFileVersion())
            continue;
        if (scan.candidate.isEmpty() || candidateVersion < version) {
            scan.candidate = path;
            candidateVersion = version;
        }
    }
    return scan;
}
