#include "update/VersionScan.h"

#include "util/MyTools.h"

#include <QDir>

namespace {

constexpr char NoVersionKey[] = "0_00000";

} // namespace

TVersionScan NewestVersion(const QString& AFolder, const QString& ABaseName, const QString& AStart,
                           bool ASkipTemp)
{
    TVersionScan scan{AStart, false};
    QString candidateKey = AStart.isEmpty() ? QString() : TMyToolsEXE::getVersionNR(AStart, false);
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
        const QString key = TMyToolsEXE::getVersionNR(path, false);
        // A file without a version (the updater's log "ZQUpdater.log") is no program.
        if (key == QLatin1String(NoVersionKey))
            continue;
        if (scan.candidate.isEmpty() || candidateKey.compare(key) < 0) {
            scan.candidate = path;
            candidateKey = key;
        }
    }
    return scan;
}
