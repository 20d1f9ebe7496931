#pragma once

#include <QString>
#include <QtGlobal>

// The operating system's side of the utility classes; one implementation file per platform.
class MyToolsPlatform
{
public:
    // The file version of the file at AFilePath. The four numbers are 0 and the text is empty for an empty
    // path, "Datei existiert nicht" for a missing file and "Keine Versions-Information." for a file without
    // version information; otherwise the text is the dotted version.
    static QString getVersionNR(const QString& AFilePath, quint16& wMaj, quint16& WMin, quint16& wRelease,
                                quint16& wBuild);

    // The path the running executable was started by, absolute; a symbolic link is not followed.
    static QString runningExecutablePath();

    // The longest path the platform accepts for a file.
    static int maxPathLength();

    // Starts a program (a path, or a name found on PATH) with its parameters, or opens a document or folder
    // with the desktop's handler; false when the program (or the handler) could not be started.
    static bool shellOpen(const QString& AProgrammname, const QString& AParam);

    // The computer's name; empty when it cannot be read.
    static QString computerName();
};
