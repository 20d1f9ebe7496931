#pragma once

#include <QString>

// The outcome of looking through a folder for the newest copy of a program.
struct TVersionScan
{
    QString candidate;      // full path; empty when nothing was found and no start was given
    bool tempNoted = false; // a name holding ".temp" was listed (a transfer or replacement under way)
};

// Looks at the files directly in AFolder whose names match ABaseName + ".*", in the order the file system
// lists them: a file becomes the candidate when its version is greater than the candidate's (compared as
// four numbers), so ties keep the earlier one. AStart is the first candidate; when it is empty, the
// first listed program is. Files without a version are no programs and never candidates. With ASkipTemp,
// file names holding ".temp" are no candidates but are noted.
TVersionScan NewestVersion(const QString& AFolder, const QString& ABaseName, const QString& AStart,
                           bool ASkipTemp);
