#pragma once

#include "update/UpdaterParams.h"

#include <QString>

// One run of the updater: waits until the program to replace has ended, keeps it in "Backups" beside it,
// replaces it atomically with the newer file (keeping its mode) and starts it again. Every step is written
// to the log; a step that fails leaves the old program in place.
class TUpdaterRun
{
public:
    // ALogFolder is where the log goes when the parameter text names no update folder.
    TUpdaterRun(const QString& AParameterText, const QString& ALogFolder);

    // 0 when the program was replaced and started again, 1 otherwise.
    int Run();

    // How long to wait for the program to end (30 s).
    void SetExitWait(int AMilliseconds) { FExitWaitMs = AMilliseconds; }

private:
    bool WaitForExit(const QString& AProgram) const;
    bool KeepBackup(const QString& AProgram);
    bool Replace(const QString& AProgram, const QString& ANewer);
    void Log(const QString& ALine) const;
    int Fail(const QString& AReason) const;

    QString FParameterText;
    QString FLogPath;
    int FExitWaitMs = 30000;
};
