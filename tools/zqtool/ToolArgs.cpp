/*
 * Checks a command's words once, in the constructor, against how many positionals it allows and
 * which option names it accepts. It then hands out positionals and option values, turning missing
 * or malformed ones into EZQError.
 */
#include "tools/zqtool/ToolArgs.h"

#include "util/ZQError.h"

TToolArgs::TToolArgs(const QStringList& AWords, const QStringList& AOptionNames, int AMaxPositionals)
    : FLine(AWords, AOptionNames), FPositionals(FLine.Positionals())
{
    // With AMaxPositionals 1 and the positionals "a b", the message names "b", the first word
    // beyond the limit.
    if (FPositionals.size() > AMaxPositionals)
        throw EZQError(QStringLiteral("unexpected argument \"%1\"").arg(FPositionals[AMaxPositionals]));
    // A command's option given twice is a slip: which one was meant is not for the tool to guess.
    for (const QString& name : AOptionNames) {
        if (FLine.Count(name) > 1)
            throw EZQError(QStringLiteral("option --%1 given twice").arg(name));
    }
}

QString TToolArgs::positional(int AIndex, const QString& ADefault) const
{
    return AIndex < FPositionals.size() ? FPositionals[AIndex] : ADefault;
}

QString TToolArgs::requiredPositional(int AIndex, const QString& AWhat) const
{
    if (AIndex >= FPositionals.size())
        throw EZQError(QStringLiteral("%1 missing").arg(AWhat));
    return FPositionals[AIndex];
}

QString TToolArgs::requiredOption(const QString& AName) const
{
    if (!has(AName))
        throw EZQError(QStringLiteral("option --%1 missing").arg(AName));
    return option(AName);
}

bool TToolArgs::boolOption(const QString& AName) const
{
    const QString value = requiredOption(AName);
    // Only the lowercase words count: "True" or "1" throws.
    if (value != QLatin1String("true") && value != QLatin1String("false"))
        throw EZQError(QStringLiteral("--%1 takes true or false, not \"%2\"").arg(AName, value));
    return value == QLatin1String("true");
}

qint32 TToolArgs::intOption(const QString& AName) const
{
    const QString value = requiredOption(AName);
    bool ok = false;
    // toInt reads base 10 and fails on any other character or on a value beyond qint32, such as
    // "3000000000".
    const qint32 number = value.toInt(&ok);
    if (!ok)
        throw EZQError(QStringLiteral("--%1 takes a whole number, not \"%2\"").arg(AName, value));
    return number;
}
