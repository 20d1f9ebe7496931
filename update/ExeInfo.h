#pragma once

#include <QDateTime>
#include <QString>

// The program information file: that the program was started on this computer, when, and in which version.
// The program itself only asks whether the file exists; the content is for the maker's other programs.
class TExeName
{
public:
    QString FExename; // file name of the executable, with extension
    QDateTime FLastStarted;
    QString FVersion; // version key
    QString FComputername;
    QString FUsername;
    QString FOperatingSystem;
    QString FPathFileInf;

    // Compact JSON in field order; the start time as local time in the form YYYY-MM-DDThh:mm:ss.zzzZ.
    QString ToJsonText() const;
};
