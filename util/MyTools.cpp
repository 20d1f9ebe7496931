/*
 * Static wrappers over SystemTools and MyToolsPlatform: the executable's path, folder and name,
 * and its version read as four numbers and formatted as a key.
 */
#include "util/MyTools.h"

#include "util/FileVersion.h"
#include "util/MyToolsPlatform.h"
#include "util/SystemTools.h"
#include "util/ZQError.h"

QString TMyToolsDirectory::GetExePath()
{
    return SystemTools::GetExePath();
}

QString TMyToolsDirectory::GetExeFolder()
{
    const QString path = GetExePath();
    // Only the length is checked here; the folder itself is then read afresh from SystemTools.
    if (path.size() >= MyToolsPlatform::maxPathLength())
        throw EZQError(QStringLiteral("Der angegebene Pfad ist zu lang"));
    return SystemTools::GetExeDirectory();
}

QString TMyToolsEXE::getNameWithEx()
{
    return SystemTools::GetExeName();
}

TFileVersion TMyToolsEXE::getVersion(const QString& AFilePath)
{
    TFileVersion version;
    // The text the platform call returns is dropped; on failure it leaves all four numbers at 0.
    MyToolsPlatform::getVersionNR(AFilePath.isEmpty() ? SystemTools::GetExePath() : AFilePath, version.major,
                                  version.minor, version.release, version.build);
    return version;
}

QString TMyToolsEXE::getVersionNR(const QString& AFilePath, bool AAsInteger)
{
    QString key = FormatVersionKey(getVersion(AFilePath));
    // With AAsInteger the key "0_00000" becomes "000000".
    if (AAsInteger)
        key.remove(QLatin1Char('_'));
    return key;
}
