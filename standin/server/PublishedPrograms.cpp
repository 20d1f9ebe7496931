#include "standin/server/PublishedPrograms.h"

#include "download/DownList.h"
#include "standin/server/DemoKeys.h"
#include "update/ProgramSignature.h"
#include "util/ElfVersionNote.h"
#include "util/FileVersion.h"
#include "util/SystemTools.h"
#include "util/ZQError.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QString versionKeyOf(const QFileInfo& AInfo)
{
    return FormatVersionKey(ElfVersionNote::read(AInfo.filePath()).value_or(TFileVersion()));
}

} // namespace

TPublishedPrograms::TPublishedPrograms(const QString& ADownloadArea)
    : FFolder(ADownloadArea + QStringLiteral("/downloads/Exedatei"))
{
}

QString TPublishedPrograms::Sha256Of(const QString& APath)
{
    const QFileInfo info(APath);
    THashed& hashed = FHashes[APath];
    if (hashed.size == info.size() && hashed.modified == info.lastModified() &&
        QFileInfo::exists(ProgramSignature::SignaturePath(APath)))
        return hashed.sha256;
    const QString sha256 = GetFileSha256(APath);
    if (sha256.isEmpty())
        return {};
    EnsureSigned(APath);
    hashed = {info.size(), info.lastModified(), sha256};
    return hashed.sha256;
}

void TPublishedPrograms::EnsureSigned(const QString& APath) const
{
    try {
        const Minisign::TSecretKey key = Minisign::ReadSecretKey(QByteArray(ZQDemoKeys::UpdateSecretKey));
        const QString program = QFileInfo(APath).fileName();
        if (ProgramSignature::Check(APath, program, Minisign::PublicKeyOf(key)).isEmpty())
            return;
        QSaveFile signature(ProgramSignature::SignaturePath(APath));
        if (signature.open(QIODevice::WriteOnly) &&
            signature.write(Minisign::Sign(
                key, APath, ProgramSignature::TrustedComment(program, versionKeyOf(QFileInfo(APath))))) > 0)
            signature.commit();
    } catch (const EZQError&) {
        // A file that cannot be read stays unsigned: clients refuse it, as they should.
    }
}

QFileInfoList TPublishedPrograms::Programs() const
{
    QFileInfoList programs;
    const QFileInfoList files = QDir(FFolder).entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& info : files) {
        // Only what lies in the folder itself is published, never what a link points at elsewhere.
        if (!info.isSymLink() && !info.fileName().endsWith(QLatin1String(".minisig")))
            programs << info;
    }
    return programs;
}

void TPublishedPrograms::SignPrograms()
{
    for (const QFileInfo& info : Programs())
        Sha256Of(info.filePath());
}

QString TPublishedPrograms::DownListText(const QString& AAddress)
{
    TZQDirectDownloadFileList list;
    list.LastChanged = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    for (const QFileInfo& info : Programs()) {
        TZQDirectDownloadFile file;
        file.Filename = info.fileName();
        file.Version = versionKeyOf(info);
        const QDateTime modified = info.lastModified().toUTC();
        file.ReleaseDate = QDateTime(modified.date(), modified.time(), Qt::UTC);
        file.URL = AAddress + QStringLiteral("/Downloads/Exedatei/") + info.fileName();
        file.Sha256 = Sha256Of(info.filePath());
        list.LastChanged = std::max(list.LastChanged, file.ReleaseDate);
        list.DownFileList << file;
    }
    return list.ToJsonText();
}
