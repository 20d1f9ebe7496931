/*
 * Prints the fields of an updater parameter text, in either form, as one "name: value" line per
 * field after the form and the task.
 */
#include "tools/zqtool/Commands.h"
#include "tools/zqtool/ToolArgs.h"
#include "update/UpdaterParams.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace ZQToolCommands {

void updaterArgs(const QStringList& AWords)
{
    // No options, and at most one positional: the text itself.
    const TToolArgs args(AWords, {}, 1);
    const std::optional<TUpdaterTask> task =
        ParseUpdaterCommandLine(args.requiredPositional(0, QStringLiteral("text")));
    if (!task)
        throw EZQError(
            QStringLiteral("the text is neither a \"JSON-\" nor a legacy parameter text of the updater"));
    // The parsed params are written back to JSON and read as an object, so both forms print the
    // same set of fields; a field absent from the object prints empty.
    const QJsonObject record = QJsonDocument::fromJson(task->params.ToJsonText().toUtf8()).object();
    QString text = QStringLiteral("form: %1\ntask: %2\n")
                       .arg(task->json ? QStringLiteral("JSON") : QStringLiteral("legacy"), task->task);
    // The fields in the record's order, which the document's object does not keep.
    for (const char16_t* key : {u"kundenID", u"softwarepaket", u"exeFile", u"pathExeFile", u"taskKind",
                                u"pathUpdateFile", u"praxisID", u"pathUpdate", u"pathXPMLDK"})
        text += QString::fromUtf16(key) + QStringLiteral(": ") + record.value(QStringView(key)).toString() +
                QLatin1Char('\n');
    writeStandardOutput(text);
}

} // namespace ZQToolCommands
