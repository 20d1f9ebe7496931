/*
 * Converts the updater's parameters to and from the text passed to the updater, in two forms. The
 * JSON form is a prefix followed by the base64 of the record's JSON; the legacy form is seven
 * quoted fields joined by '|'. BuildUpdaterCommandLine picks the form from the updater's version.
 * ParseUpdaterCommandLine tells the forms apart by the prefix, and accepts either only when the
 * executable's path and the update file's path are both set.
 */
#include "update/UpdaterParams.h"

#include "platform/json/JsonRecord.h"
#include "util/MyTools.h"

#include <QStringList>

namespace {

constexpr char TaskKindName[] = "zqutk_udpate";

QString legacyField(const QString& AText)
{
    return QLatin1Char('"') + AText + QLatin1Char('"');
}

QString unquoted(const QString& AField)
{
    // A lone quote (size 1) or an unquoted field is returned as it stands.
    if (AField.size() >= 2 && AField.startsWith(QLatin1Char('"')) && AField.endsWith(QLatin1Char('"')))
        return AField.mid(1, AField.size() - 2);
    return AField;
}

std::optional<TUpdaterTask> parseJson(const QString& AText)
{
    // sizeof counts the literal's terminating zero, hence the - 1, so exactly the prefix is
    // skipped.
    const QByteArray base64 = AText.mid(qsizetype(sizeof(UpdaterJsonPrefix) - 1)).toLatin1();
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const std::optional<TZQUpdaterParams> params =
        TZQUpdaterParams::FromJsonText(QString::fromUtf8(*decoded));
    if (!params)
        return std::nullopt;
    // The JSON form carries no task word, so it is always the update task.
    return TUpdaterTask{true, QLatin1String(UpdaterTaskUpdate), *params};
}

std::optional<TUpdaterTask> parseLegacy(const QString& AText)
{
    const QStringList fields = AText.split(QLatin1Char('|'));
    // Exactly seven fields; fields 3 to 5 are written empty and not read back.
    if (fields.size() != 7)
        return std::nullopt;
    TUpdaterTask task;
    task.task = unquoted(fields[0]);
    task.params.FPathExeFile = unquoted(fields[1]);
    task.params.FPathUpdateFile = unquoted(fields[2]);
    task.params.FPathUpdate = unquoted(fields[6]);
    // The text after the last '/', so /opt/zq/ZQConnect gives ZQConnect; a path without '/' is
    // kept whole.
    task.params.FExeFile = task.params.FPathExeFile.section(QLatin1Char('/'), -1);
    return task;
}

} // namespace

QString TZQUpdaterParams::ToJsonText() const
{
    TJsonRecordWriter writer;
    writer.add(u"FKundenID", FKundenID);
    writer.add(u"FSoftwarepaket", FSoftwarepaket);
    writer.add(u"FExeFile", FExeFile);
    writer.add(u"FPathExeFile", FPathExeFile);
    // Always the fixed task kind, which FromJsonText demands back.
    writer.add(u"FTaskKind", QLatin1String(TaskKindName));
    writer.add(u"FPathUpdateFile", FPathUpdateFile);
    writer.add(u"FPraxisID", FPraxisID);
    writer.add(u"FPathUpdate", FPathUpdate);
    writer.add(u"FPathXPMLDK", FPathXPMLDK);
    return writer.text();
}

std::optional<TZQUpdaterParams> TZQUpdaterParams::FromJsonText(const QString& AText)
{
    const std::optional<TJsonRecordReader> reader = TJsonRecordReader::parse(AText, Qt::CaseInsensitive);
    TZQUpdaterParams params;
    QString taskKind = QLatin1String(TaskKindName);
    // Keys match regardless of letter case; any failed read or another task kind gives nothing.
    if (!reader || !reader->read(u"FKundenID", params.FKundenID) ||
        !reader->read(u"FSoftwarepaket", params.FSoftwarepaket) ||
        !reader->read(u"FExeFile", params.FExeFile) || !reader->read(u"FPathExeFile", params.FPathExeFile) ||
        !reader->read(u"FTaskKind", taskKind) || !reader->read(u"FPathUpdateFile", params.FPathUpdateFile) ||
        !reader->read(u"FPraxisID", params.FPraxisID) || !reader->read(u"FPathUpdate", params.FPathUpdate) ||
        !reader->read(u"FPathXPMLDK", params.FPathXPMLDK) || taskKind != QLatin1String(TaskKindName))
        return std::nullopt;
    return params;
}

QString BuildUpdaterCommandLine(const QString& ATask, const QString& AExePath, const QString& AUpdaterPath,
                                const TZQUpdaterParams* AParams, const QString& APathUpdate,
                                const QString& APathUpdateFile)
{
    const bool legacyUpdater =
        !AUpdaterPath.isEmpty() && TMyToolsEXE::getVersion(AUpdaterPath) <=
                                       ParseVersionKey(QLatin1String(LastLegacyUpdaterVersion)).value();
    if (!legacyUpdater && AParams)
        return QLatin1String(UpdaterJsonPrefix) +
               QString::fromLatin1(AParams->ToJsonText().toUtf8().toBase64());
    // Task U, exe /a/X, update file /u/f and folder /u give "U"|"/a/X"|"/u/f"|""|""|""|"/u", the
    // positions parseLegacy reads.
    return QStringList{legacyField(ATask),      legacyField(AExePath), legacyField(APathUpdateFile),
                       legacyField({}),         legacyField({}),       legacyField({}),
                       legacyField(APathUpdate)}
        .join(QLatin1Char('|'));
}

std::optional<TUpdaterTask> ParseUpdaterCommandLine(const QString& AText)
{
    const std::optional<TUpdaterTask> task =
        AText.startsWith(QLatin1String(UpdaterJsonPrefix)) ? parseJson(AText) : parseLegacy(AText);
    if (!task || task->params.FPathExeFile.isEmpty() || task->params.FPathUpdateFile.isEmpty())
        return std::nullopt;
    return task;
}
