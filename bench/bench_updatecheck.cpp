// The start-up's update check in the state of nearly every start: the list was checked within the hour, the
// updater lies beside the program and the update folder holds an older copy. Beside it, as reference, the
// one write it cannot do without: the program information file written alone.
//   bench_updatecheck [ROUNDS]
#include "bench/Median.h"
#include "update/UpdateNames.h"
#include "update/check/ZQConnector.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 101;
    QTemporaryDir dir;
    const QDir folder(dir.path());
    const QString program = folder.filePath(QStringLiteral("ZQConnect"));
    if (!QFile::copy(QCoreApplication::applicationFilePath(), program) ||
        !QFile::copy(QCoreApplication::applicationFilePath(),
                     folder.filePath(QLatin1String(UpdaterFileName))) ||
        !QFile::copy(QCoreApplication::applicationFilePath(),
                     folder.filePath(QStringLiteral("ZQConnect.1_00000"))))
        qFatal("cannot prepare %s", qPrintable(dir.path()));
    TZQConnector connector(program);
    if (!connector.IsFunctionNecessary(QStringLiteral("FUNKTION_QUICKUPDATE"), 60))
        qFatal("cannot write the marker");
    const double check = MedianMilliseconds(rounds, [&] {
        if (connector.UpdateAvailable())
            qFatal("the check handed something over");
    });
    const QString info = folder.filePath(QStringLiteral("reference.inf"));
    const double reference = MedianMilliseconds(rounds, [&] {
        QSaveFile file(info);
        if (!file.open(QIODevice::WriteOnly) || file.write("{\"exename\":\"ZQConnect\"}") < 0 ||
            !file.commit())
            qFatal("cannot write %s", qPrintable(info));
    });
    std::printf("%-44s %8.3f ms   %-30s %8.3f ms   ratio %6.2f\n", "update check, throttled (median)", check,
                "program information file alone", reference, check / reference);
    return 0;
}
