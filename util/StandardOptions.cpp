#include "util/StandardOptions.h"

#include "util/FileVersion.h"
#include "util/MyToolsPlatform.h"
#include "util/SystemTools.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace StandardOptions {

QString Version()
{
    TFileVersion version;
    MyToolsPlatform::getVersionNR(SystemTools::GetExePath(), version.major, version.minor, version.release,
                                  version.build);
    return FormatDottedVersion(version);
}

QString VersionLine()
{
    return QFileInfo(SystemTools::GetExePath()).fileName() + QLatin1Char(' ') + Version();
}

bool Asked(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "--help") == 0)
            return true;
    }
    return false;
}

void Handle(const QStringList& AArguments, const QStringList& AOwnOptions, const char* AUsage)
{
    for (const QString& word : AArguments) {
        if (word == QLatin1String("--version")) {
            std::printf("%s\n", qUtf8Printable(VersionLine()));
            std::exit(0);
        }
        if (word == QLatin1String("--help")) {
            std::fputs(AUsage, stdout);
            std::exit(0);
        }
        if (word.startsWith(QLatin1Char('-')) && word.size() > 1 && !AOwnOptions.contains(word)) {
            std::fprintf(stderr, "%s: unknown option \"%s\"; --help lists the options\n",
                         qUtf8Printable(QFileInfo(SystemTools::GetExePath()).fileName()),
                         qUtf8Printable(word));
            std::exit(2);
        }
    }
}

} // namespace StandardOptions
