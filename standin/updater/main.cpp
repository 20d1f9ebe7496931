#include "standin/updater/UpdaterRun.h"

#include <QCoreApplication>
#include <QStringList>

// ZQUpdater: replaces the program named in its parameter text by the newer file and starts it again.
int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    return TUpdaterRun(arguments.join(QLatin1Char(' ')), application.applicationDirPath()).Run();
}
