#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

// One published program file of the download list "Down.json".
class TZQDirectDownloadFile
{
public:
    QString Filename;      // the file's name with extension, as it is named on the user's computer
    QString Version;       // its version key (1_201103 for 1.20.11.3)
    QDateTime ReleaseDate; // read, not used
    QString URL;           // the full download address, credentials included
    // Beyond the list's original members: the SHA-256 of the published file in lower-case hexadecimal,
    // empty when the list does not give it.
    QString Sha256;
};

// The download list "Down.json": compact JSON whose first member is "lastChanged", then "downFileList"
// with "listHelper" (the count) directly followed by "items", the entries in order. Dates are written as
// YYYY-MM-DDThh:mm:ss.zzzZ and read back unchanged.
class TZQDirectDownloadFileList
{
public:
    QDateTime LastChanged;
    // The entries in the order of the file; a null in the file is an empty slot, which readers skip.
    QList<std::optional<TZQDirectDownloadFile>> DownFileList;

    // The list of a "Down.json" text; none for an empty text or JSON null. Keys are matched without regard
    // to case. Throws EZQError "Der Eingabewert ist kein gültiges Objekt" for a text that is not a JSON
    // object, and an error naming the member for a value of the wrong type.
    static std::unique_ptr<TZQDirectDownloadFileList> FromJsonText(const QString& AText);
    // The text a producer writes: compact, "lastChanged" first.
    QString ToJsonText() const;
};

// The text a body must contain to be taken for a download list.
inline constexpr char DownListMarker[] = "{\"lastChanged\"";
