#pragma once

#include <QCommandLineParser>
#include <QStringList>
#include <memory>

// The words of a command line as Qt's parser reads them: options with a value ("--name value" or
// "--name=value"), flags ("--name") and positional words; after "--" every word is positional, and a word
// with one dash is an option like one with two; of an option given twice the last value counts. A word it
// cannot take throws EZQError with a one-line message: an option it does not know, one without its value.
class TCommandLine
{
public:
    // AOptions take a value, AFlags do not; both named without their dashes.
    TCommandLine(const QStringList& AWords, const QStringList& AOptions, const QStringList& AFlags = {});

    bool IsSet(const QString& AName) const { return FParser.isSet(AName); }
    QString Value(const QString& AName) const { return FParser.value(AName); }
    // How often the option was given.
    qsizetype Count(const QString& AName) const { return FParser.values(AName).size(); }
    QStringList Positionals() const { return FParser.positionalArguments(); }
    // Whether any option or flag was given.
    bool HasOptions() const { return !FParser.optionNames().isEmpty(); }

private:
    QCommandLineParser FParser;
};

// The options every program of the project answers as command-line programs on Debian do: "--version" and
// "--help" print to standard output and end the program with 0; a word the program cannot take ends it
// with one line on standard error and 2.
namespace StandardOptions {

// Reads AArguments (without the program's path) with the program's own AOptions (with a value) and AFlags,
// answering the standard options; AUsage is the text of "--help". Returns only when the words are the
// program's own.
std::unique_ptr<const TCommandLine> Read(const QStringList& AArguments, const QStringList& AOptions,
                                         const QStringList& AFlags, const char* AUsage);

// The arguments without the options that a Qt window program takes itself (-platform NAME, -style=NAME,
// -reverse, ...), so that such a program can answer the others before it needs a display.
QStringList WithoutQtOptions(const QStringList& AArguments);

// "a.b.c.d": the file version stamped into the running program.
QString Version();

// "NAME a.b.c.d": the running program's name and the file version stamped into it.
QString VersionLine();

} // namespace StandardOptions
