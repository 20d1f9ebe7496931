#pragma once

#include <QString>
#include <optional>

// What the updater is asked to do. The names are the updater's own and are written as they stand.
enum class TZQUpdaterTaskKind
{
    zqutk_udpate,
};

// The parameters the updater receives, as JSON in field order.
class TZQUpdaterParams
{
public:
    QString FKundenID;
    QString FSoftwarepaket;
    QString FExeFile;     // file name of the program to replace
    QString FPathExeFile; // its full path
    TZQUpdaterTaskKind FTaskKind = TZQUpdaterTaskKind::zqutk_udpate;
    QString FPathUpdateFile; // the newer program file
    QString FPraxisID;
    QString FPathUpdate; // the update folder, with a trailing separator
    QString FPathXPMLDK;

    QString ToJsonText() const;
    // Keys are matched without regard to case; none when the text is not a JSON object, a value has the
    // wrong type or the task kind is unknown.
    static std::optional<TZQUpdaterParams> FromJsonText(const QString& AText);
};

// The task text of an update in the legacy parameter text.
inline constexpr char UpdaterTaskUpdate[] = "UPDATER_DOUPDATE";
// The prefix of the JSON parameter text.
inline constexpr char UpdaterJsonPrefix[] = "JSON-";
// Updaters up to this version key understand only the legacy parameter text.
inline constexpr char LastLegacyUpdaterVersion[] = "1_190130";

// The updater's parameter text. "JSON-" and the record as UTF-8 in standard Base64, unless the updater
// at AUpdaterPath is one that needs the legacy text (version key at or below LastLegacyUpdaterVersion) or
// no record is given: then seven quoted fields joined by "|": the task, the program, the newer file,
// three empty fields and the update folder.
QString BuildUpdaterCommandLine(const QString& ATask, const QString& AExePath, const QString& AUpdaterPath,
                                const TZQUpdaterParams* AParams, const QString& APathUpdate,
                                const QString& APathUpdateFile);

// What the updater reads from a parameter text of either form.
struct TUpdaterTask
{
    bool json = false; // the text was the JSON form
    QString task;      // the legacy task text; "UPDATER_DOUPDATE" for the JSON form's update
    TZQUpdaterParams params;
};

// The task of a parameter text; none when the text is neither form or names no program and newer file.
// The legacy fields may come with or without their quotes (a command line's quoting removes them).
std::optional<TUpdaterTask> ParseUpdaterCommandLine(const QString& AText);
