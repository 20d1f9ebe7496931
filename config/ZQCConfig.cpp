/*
 * Persists the configuration record in its file. TZQCConfig loads the file on construction into a
 * heap-held TZQCConfigFile, and callers edit that record through ConfigFile. SaveConfigfile writes
 * the whole record back. The record converts itself to and from JSON text, which CryptTools
 * transforms on the way to and from the file.
 */
#include "config/ZQCConfig.h"

#include "config/CryptTools.h"
#include "config/SettingsFile.h"
#include "platform/json/JsonRecord.h"
#include "util/ZQError.h"

#include <QDir>

QString TZQCConfigFile::ToJsonText() const
{
    TJsonRecordWriter writer;
    writer.add(u"FUsername", FUsername);
    writer.add(u"FPassword", FPassword);
    writer.add(u"FPathDownloadversions", FPathDownloadversions);
    writer.add(u"FSaveLoginData", FSaveLoginData);
    writer.add(u"FLastTabIndex", FLastTabIndex);
    // Only where it is so, so that a record without a keyring stays as it always was.
    if (FPasswordInKeyring)
        writer.add(u"FPasswordInKeyring", FPasswordInKeyring);
    return writer.text();
}

std::optional<TZQCConfigFile> TZQCConfigFile::FromJsonText(const QString& AText)
{
    // Keys are case-sensitive here, unlike the proxy record, so a key spelled "fusername" is not
    // read.
    const std::optional<TJsonRecordReader> reader = TJsonRecordReader::parse(AText, Qt::CaseSensitive);
    TZQCConfigFile record;
    if (!reader || !reader->read(u"FUsername", record.FUsername) ||
        !reader->read(u"FPassword", record.FPassword) ||
        !reader->read(u"FSaveLoginData", record.FSaveLoginData) ||
        !reader->read(u"FLastTabIndex", record.FLastTabIndex) ||
        !reader->read(u"FPasswordInKeyring", record.FPasswordInKeyring))
        return std::nullopt;
    return record;
}

// The path is resolved once at construction, so a later change of the current directory does not
// move the file.
TZQCConfig::TZQCConfig() : TZQCConfig(QDir::currentPath() + QLatin1Char('/') + QLatin1String(FileName)) {}

TZQCConfig::TZQCConfig(const QString& APathConfigFile)
    : FConfigFile(std::make_unique<TZQCConfigFile>()), FPathConfigFile(APathConfigFile)
{
    LoadConfigfile();
}

void TZQCConfig::LoadConfigfile()
{
    // Without a file the record is left untouched: on a reload it keeps its current values, not
    // fresh ones.
    if (!SettingsFile::exists(FPathConfigFile))
        return;
    std::optional<TZQCConfigFile> record;
    try {
        record =
            TZQCConfigFile::FromJsonText(CryptTools::ZQEntschluesseln(SettingsFile::read(FPathConfigFile)));
    } catch (const EZQError&) {
        // An unreadable file is treated like a damaged one.
    }
    *FConfigFile = record.value_or(TZQCConfigFile());
}

void TZQCConfig::SaveConfigfile() const
{
    // Write errors are not caught here, so the EZQError reaches the caller.
    SettingsFile::write(FPathConfigFile, CryptTools::ZQVerschluesseln(FConfigFile->ToJsonText()),
                        QStringLiteral("Die Konfigurationsdatei"));
}
