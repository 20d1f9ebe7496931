#pragma once

#include <QStringList>

// The options every program of the project answers as command-line programs on Debian do: "--version" and
// "--help" print to standard output and end the program with 0; an option the program does not know ends
// it with one line on standard error and 2.
namespace StandardOptions {

// Handles AArguments (without the program's path): returns when they hold none of these, else ends the
// program. AOwnOptions are the options the program takes itself; AUsage is the text of "--help".
void Handle(const QStringList& AArguments, const QStringList& AOwnOptions, const char* AUsage);

// The arguments without the options that a Qt window program takes itself (-platform NAME, -style=NAME,
// -reverse, ...), so that such a program can answer the others before it needs a display.
QStringList WithoutQtOptions(const QStringList& AArguments);

// "a.b.c.d": the file version stamped into the running program.
QString Version();

// "NAME a.b.c.d": the running program's name and the file version stamped into it.
QString VersionLine();

} // namespace StandardOptions
