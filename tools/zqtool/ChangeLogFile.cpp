/*
 * Turns a hand-written change log of JSON lines into a TChangeLog. Read loads the file and
 * FromText splits it at line breaks, parses each non-blank line as one JSON object and turns it
 * into a delta through deltaOf. deltaOf maps the kind and id and gathers values and originals
 * through valuesOf and valueOf. Any error from a line is rethrown with its line number, so the
 * first bad line stops the whole read and no partial log is returned.
 */
#include "tools/zqtool/ChangeLogFile.h"

#include "util/ZQError.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace {

// A JSON value as the table's codec carries it: whole numbers as integers, null as a null value.
QVariant valueOf(const QJsonValue& AValue)
{
    // Whole numbers below 9e15 in size become integers, so 42.0 becomes qlonglong 42 while 42.5
    // stays a double; the bound keeps to magnitudes a double holds exactly, below 2^53.
    if (AValue.isDouble()) {
        const double number = AValue.toDouble();
        if (std::trunc(number) == number && std::abs(number) < 9.0e15)
            return qlonglong(number);
        return number;
    }
    if (AValue.isArray() || AValue.isObject())
        throw EZQError(QStringLiteral("a value must be a text, a number, true, false or null"));
    // Texts, booleans and null pass through Qt's toVariant.
    return AValue.toVariant();
}

QMap<QString, QVariant> valuesOf(const QJsonValue& AObject, const char* AName)
{
    // A missing member gives an empty map, so values and originals are optional; null or any other
    // non-object present raises an error.
    if (AObject.isUndefined())
        return {};
    if (!AObject.isObject())
        throw EZQError(QStringLiteral("\"%1\" must be an object").arg(QLatin1String(AName)));
    QMap<QString, QVariant> values;
    const QJsonObject object = AObject.toObject();
    for (auto it = object.begin(); it != object.end(); ++it)
        values.insert(it.key(), valueOf(it.value()));
    return values;
}

TDelta deltaOf(const QJsonObject& AObject)
{
    static const QMap<QString, TDelta::TKind> kinds = {{QStringLiteral("insert"), TDelta::TKind::Insert},
                                                       {QStringLiteral("change"), TDelta::TKind::Modify},
                                                       {QStringLiteral("delete"), TDelta::TKind::Delete}};
    // A missing or non-text kind reads as an empty string and so fails the lookup.
    const QString kind = AObject.value(QLatin1String("kind")).toString();
    if (!kinds.contains(kind))
        throw EZQError(QStringLiteral("\"kind\" must be insert, change or delete"));
    TDelta delta;
    delta.kind = kinds.value(kind);
    const QJsonValue id = AObject.value(QLatin1String("id"));
    // Inserts ignore any id; change and delete need a number, which valueOf turns into an integer
    // when whole, e.g. 7 but not 7.5.
    if (delta.kind != TDelta::TKind::Insert) {
        if (!id.isDouble())
            throw EZQError(QStringLiteral("a change or deletion needs a numeric \"id\""));
        delta.key = valueOf(id);
    }
    delta.values = valuesOf(AObject.value(QLatin1String("values")), "values");
    delta.originals = valuesOf(AObject.value(QLatin1String("originals")), "originals");
    return delta;
}

} // namespace

namespace ChangeLogFile {

TChangeLog FromText(const QByteArray& AText)
{
    TChangeLog log;
    int number = 0;
    // Lines are counted before blank ones are skipped, so the number in a message is the line's
    // place in the file, counted from 1.
    for (const QByteArray& line : AText.split('\n')) {
        ++number;
        if (line.trimmed().isEmpty())
            continue;
        try {
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(line, &error);
            // A line that parses but is not an object, e.g. [1], is reported as "not an object";
            // otherwise the parser's own message is used.
            if (!document.isObject())
                throw EZQError(error.error == QJsonParseError::NoError ? QStringLiteral("not an object")
                                                                       : error.errorString());
            log << deltaOf(document.object());
        } catch (const EZQError& error) {
            throw EZQError(QStringLiteral("line %1 of the change log: %2").arg(number).arg(error.Message()));
        }
    }
    return log;
}

TChangeLog Read(const QString& APath)
{
    QFile file(APath);
    if (!file.open(QIODevice::ReadOnly))
        throw EZQError(QStringLiteral("cannot read \"%1\": %2").arg(APath, file.errorString()));
    return FromText(file.readAll());
}

} // namespace ChangeLogFile
