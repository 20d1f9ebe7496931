#include "tests/testsupport/VersionedFiles.h"

#include "update/ProgramSignature.h"
#include "util/ElfVersionNote.h"
#include "util/MyTools.h"
#include "util/ZQError.h"

#include <QFile>

void WriteVersionedCopy(const QString& ASource, const QString& ATarget, const QString& ADotted)
{
    QFile::remove(ATarget);
    if (!QFile::copy(ASource, ATarget))
        qFatal("cannot copy %s to %s", qPrintable(ASource), qPrintable(ATarget));
    if (ADotted.isEmpty())
        return;
    TFileVersion version;
    if (!ParseDottedVersion(ADotted, version))
        qFatal("not a version: %s", qPrintable(ADotted));
    try {
        ElfVersionNote::write(ATarget, version);
    } catch (const EZQError& error) {
        qFatal("%s", qPrintable(error.Message()));
    }
}

void WriteTextFile(const QString& APath, const QByteArray& AContent)
{
    QFile file(APath);
    if (!file.open(QIODevice::WriteOnly) || file.write(AContent) != AContent.size())
        qFatal("cannot write %s", qPrintable(APath));
}

QByteArray ReadTextFile(const QString& APath)
{
    QFile file(APath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

Minisign::TSecretKey DemoUpdateKey()
{
    QFile key(QStringLiteral(ZQ_DEMO_UPDATE_KEY));
    if (!key.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", ZQ_DEMO_UPDATE_KEY);
    return Minisign::ReadSecretKey(key.readAll());
}

void SignAsMaker(const QString& APath, const QString& AProgram, const QString& ATrustedComment)
{
    const QString comment =
        ATrustedComment.isEmpty()
            ? ProgramSignature::TrustedComment(AProgram, TMyToolsEXE::getVersionNR(APath, false))
            : ATrustedComment;
    WriteTextFile(ProgramSignature::SignaturePath(APath), Minisign::Sign(DemoUpdateKey(), APath, comment));
}
