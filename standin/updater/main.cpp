#include "standin/updater/UpdaterRun.h"
#include "util/StandardOptions.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

constexpr char Usage[] = "usage: ZQUpdater PARAMETERS | --version | --help\n"
                         "Replaces the program named in the parameter text (\"JSON-{...}\" or the legacy\n"
                         "quoted fields) by the newer file and starts it again.\n";

} // namespace

// ZQUpdater: replaces the program named in its parameter text by the newer file and starts it again.
int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    // The parameter text begins with "JSON-" or a quote: only a first word that is an option is one.
    StandardOptions::Read(arguments.mid(0, 1), {}, {}, Usage);
    return TUpdaterRun(arguments.join(QLatin1Char(' ')), application.applicationDirPath()).Run();
}
