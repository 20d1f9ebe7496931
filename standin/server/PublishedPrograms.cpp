#include "standin/server/PublishedPrograms.h"

#include "download/DownList.h"
#include "util/ElfVersionNote.h"
#include "util/FileVersion.h"
#include "util/SystemTools.h"

#include <QDir>
#include <QFileInfo>

TPublishedPrograms::TPublishedPrograms(const QString& ADownloadArea)
    : FFolder(ADownloadArea + QStringLiteral("/downloads/Exedatei"))
{
}

QString TPublishedPrograms::Sha256Of(const QString& APath)
{
    const QFileInfo info(APath);
    THashed& hashed = FHashes[APath];
    if (hashed.size == info.size() && hashed.modified == info.lastModified())
        return hashed.sha256;
    const QString sha256 = GetFileSha256(APath);
    if (sha256.isEmpty())
        return {};
    hashed = {info.size(), info.lastModified(), sha256};
    return hashed.sha256;
}

QString TPublishedPrograms::DownListText(const QString& AAddress)
{
    TZQDirectDownloadFileList list;
    list.LastChanged = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    const QFileInfoList files = QDir(FFolder).entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& info : files) {
        // Only what lies in the folder itself is published, never what a link points at elsewhere.
        if (info.isSymLink())
            continue;
        TZQDirectDownloadFile file;
        file.Filename = info.fileName();
        file.Version = FormatVersionKey(ElfVersionNote::read(info.filePath()).value_or(TFileVersion()));
        const QDateTime modified = info.lastModified().toUTC();
        file.ReleaseDate = QDateTime(modified.date(), modified.time(), Qt::UTC);
        file.URL = AAddress + QStringLiteral("/Downloads/Exedatei/") + info.fileName();
        file.Sha256 = Sha256Of(info.filePath());
        list.LastChanged = std::max(list.LastChanged, file.ReleaseDate);
        list.DownFileList << file;
    }
    return list.ToJsonText();
}
