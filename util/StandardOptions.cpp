/*
 * Reads a program's command line with QCommandLineParser and answers --version and --help before
 * the program proper runs. TCommandLine turns a failed parse into EZQError, and Read turns that
 * into one line on standard error and exit status 2. The version text comes from the numbers
 * MyToolsPlatform reads from the running executable. WithoutQtOptions removes Qt's own window
 * options, so the remaining words can be read before a display is opened.
 */
#include "util/StandardOptions.h"

#include "util/FileVersion.h"
#include "util/MyToolsPlatform.h"
#include "util/SystemTools.h"
#include "util/ZQError.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>

TCommandLine::TCommandLine(const QStringList& AWords, const QStringList& AOptions, const QStringList& AFlags)
{
    // Makes "-version" the same as "--version" instead of a cluster of one-letter flags.
    FParser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const QString& name : AOptions)
        FParser.addOption(QCommandLineOption(name, QString(), QStringLiteral("value")));
    for (const QString& name : AFlags)
        FParser.addOption(QCommandLineOption(name));
    // The parser skips the first word, a program's path.
    if (!FParser.parse(QStringList{QString()} + AWords)) {
        // An unknown option is reported with two dashes, whichever dashes were typed.
        if (!FParser.unknownOptionNames().isEmpty())
            throw EZQError(
                QStringLiteral("unknown option \"--%1\"").arg(FParser.unknownOptionNames().first()));
        throw EZQError(FParser.errorText());
    }
}

namespace StandardOptions {

QString Version()
{
    TFileVersion version;
    // The returned text is ignored; a missing file or one without version information leaves all
    // four numbers at 0.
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
    // For example "-style fusion" drops both words, "--style=fusion" drops only itself, "-reverse"
    // is dropped, and "--verbose" is kept as it was typed.
    for (qsizetype i = 0; i < AArguments.size(); ++i) {
        QString name = AArguments[i];
        if (!name.startsWith(QLatin1Char('-'))) {
            rest << name;
            continue;
        }
        // Strips only one or two dashes, so "---x" is compared as "-x".
        name.remove(0, name.startsWith(QLatin1String("--")) ? 2 : 1);
        // Only the part before "=" is compared, so "--platform=xcb" matches "platform".
        if (withValue.contains(name.section(QLatin1Char('='), 0, 0))) {
            if (!name.contains(QLatin1Char('=')))
                ++i; // its value
        } else if (!flags.contains(name)) {
            rest << AArguments[i];
        }
    }
    return rest;
}

std::unique_ptr<const TCommandLine> Read(const QStringList& AArguments, const QStringList& AOptions,
                                         const QStringList& AFlags, const char* AUsage)
{
    const QString program = QFileInfo(SystemTools::GetExePath()).fileName();
    std::unique_ptr<const TCommandLine> line;
    try {
        // version and help are added to the program's flags, so they are accepted even when the
        // program does not list them.
        line = std::make_unique<const TCommandLine>(
            AArguments, AOptions, AFlags + QStringList{QStringLiteral("version"), QStringLiteral("help")});
    } catch (const EZQError& error) {
        std::fprintf(stderr, "%s: %s; --help lists the options\n", qUtf8Printable(program),
                     qUtf8Printable(error.Message()));
        std::exit(2);
    }
    // --version is checked first, so with both given only the version line is printed.
    if (line->IsSet(QStringLiteral("version"))) {
        std::printf("%s\n", qUtf8Printable(VersionLine()));
        std::exit(0);
    }
    if (line->IsSet(QStringLiteral("help"))) {
        std::fputs(AUsage, stdout);
        std::exit(0);
    }
    return line;
}

} // namespace StandardOptions
