/*
 * Helpers for the running executable's path, name and folder, built on MyToolsPlatform, plus a
 * file's size, a file's SHA-256 hash, a GUID and the computer's name. GetExePath feeds the name,
 * name-without-extension and folder functions.
 */
#include "util/SystemTools.h"

#include "util/MyToolsPlatform.h"
#include "util/ZQError.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

QString SystemTools::GetExePath()
{
    return MyToolsPlatform::runningExecutablePath();
}

QString SystemTools::GetExeName()
{
    return QFileInfo(GetExePath()).fileName();
}

QString SystemTools::GetExeNameWithoutExtension()
{
    return NameWithoutExtension(GetExeName());
}

QString SystemTools::GetExeDirectory()
{
    // absolutePath has no trailing slash, so one is added here.
    return QFileInfo(GetExePath()).absolutePath() + QLatin1Char('/');
}

bool SystemTools::ProcessStart(const QString& AProgrammname, const QString& AParam)
{
    return MyToolsPlatform::shellOpen(AProgrammname, AParam);
}

QString SystemTools::NameWithoutExtension(const QString& AFileName)
{
    const qsizetype dot = AFileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return AFileName;
    QString name = AFileName;
    // For example, in "a.exe.exe" the last dot is at index 5 and mid gives ".exe"; every
    // occurrence is removed, giving "a". ".bashrc" gives an empty name.
    return name.remove(AFileName.mid(dot), Qt::CaseInsensitive);
}

QString GetNewGUID()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

qint64 GetFileByteSize(const QString& APath)
{
    QFile file(APath);
    // Opening first makes an unreadable file an error instead of a size of 0.
    if (!file.open(QIODevice::ReadOnly))
        throw EZQError(
            QStringLiteral("Datei \"%1\" kann nicht geöffnet werden. %2").arg(APath, file.errorString()));
    return file.size();
}

QString GetFileSha256(const QString& APath)
{
    QFile file(APath);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // A read that fails partway also gives an empty result.
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

QString GetLocalComputerName()
{
    return MyToolsPlatform::computerName();
}
