#include "util/StandardOptions.h"

#include "util/FileVersion.h"
#include "util/MyToolsPlatform.h"
#include "util/SystemTools.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>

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

QStringList WithoutQtOptions(const QStringList& AArguments)
{
    // Those of QGuiApplication and QApplication; Qt takes them with one dash or two.
    static const QStringList withValue = {"platform",        "platformpluginpath",
                                          "platformtheme",   "plugin",
                                          "qwindowgeometry", "geometry",
                                          "qwindowtitle",    "title",
                                          "qwindowicon",     "icon",
                                          "display",         "name",
                                          "style",           "stylesheet",
                                          "session",         "qmljsdebugger"};
    static const QStringList flags = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};
    QStringList rest;
    for (qsizetype i = 0; i < AArguments.size(); ++i) {
        QString name = AArguments[i];
        if (!name.startsWith(QLatin1Char('-'))) {
            rest << name;
            continue;
        }
        name.remove(0, name.startsWith(QLatin1String("--")) ? 2 : 1);
        if (withValue.contains(name.section(QLatin1Char('='), 0, 0))) {
            if (!name.contains(QLatin1Char('=')))
                ++i; // its value
        } else if (!flags.contains(name)) {
            rest << AArguments[i];
        }
    }
    return rest;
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
