#pragma once

#include "util/StandardOptions.h"

#include <QString>
#include <QStringList>

// The words of one zqtool command: positional arguments and "--name value" options, read by the programs'
// one parser; after "--" every word is positional. Anything the command does not accept throws EZQError
// with a one-line message.
class TToolArgs
{
public:
    TToolArgs(const QStringList& AWords, const QStringList& AOptionNames, int AMaxPositionals);

    // The positional argument at AIndex, or ADefault when there is none.
    QString positional(int AIndex, const QString& ADefault = {}) const;
    QString requiredPositional(int AIndex, const QString& AWhat) const;

    bool has(const QString& AName) const { return FLine.IsSet(AName); }
    bool hasOptions() const { return FLine.HasOptions(); }
    QString option(const QString& AName) const { return FLine.Value(AName); }
    QString requiredOption(const QString& AName) const;
    bool boolOption(const QString& AName) const;
    qint32 intOption(const QString& AName) const;

private:
    TCommandLine FLine;
    QStringList FPositionals;
};
