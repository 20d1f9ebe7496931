/*
 * Prints a direct-download list as a tab-separated table. The list text comes from an http or
 * https address, fetched through TDownloadRun with default proxy settings, or else from a local
 * file read as UTF-8. It is parsed into TZQDirectDownloadFileList and printed as a summary line, a
 * column line and one line per entry, with empty slots marked.
 */
#include "config/MyProxyConf.h"
#include "download/DownList.h"
#include "download/DownloadRun.h"
#include "tools/zqtool/Commands.h"
#include "tools/zqtool/ToolArgs.h"
#include "util/InertText.h"

#include <QFile>
#include <QUrl>

namespace {

QString listText(const QString& ASource)
{
    // Only these two prefixes, matched case-sensitively, count as addresses; anything else is
    // taken as a file path.
    if (ASource.startsWith(QLatin1String("http://")) || ASource.startsWith(QLatin1String("https://"))) {
        TDownloadRun run{TMyProxyConf()};
        const QString text = run.GetText(ASource);
        // Any error from the run fails the command even if text came back; several errors are
        // joined with "; ".
        if (!run.Errors().isEmpty())
            throw EZQError(run.Errors().join(QStringLiteral("; ")));
        return text;
    }
    QFile file(ASource);
    if (!file.open(QIODevice::ReadOnly))
        throw EZQError(QStringLiteral("cannot read \"%1\": %2").arg(ASource, file.errorString()));
    return QString::fromUtf8(file.readAll());
}

} // namespace

namespace ZQToolCommands {

void downlist(const QStringList& AWords)
{
    // A subcommand and a source are expected, and show is the only subcommand.
    const TToolArgs args(AWords, {}, 2);
    if (args.requiredPositional(0, QStringLiteral("subcommand")) != QLatin1String("show"))
        throw EZQError(QStringLiteral("zqtool downlist knows show URL|FILE"));
    const auto list = TZQDirectDownloadFileList::FromJsonText(
        listText(args.requiredPositional(1, QStringLiteral("URL or file"))));
    if (!list)
        throw EZQError(QStringLiteral("the text holds no download list"));
    const auto date = [](const QDateTime& ADate) {
        return ADate.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    };
    // The count includes empty slots.
    QString table = QStringLiteral("last changed %1, %2 entries\n")
                        .arg(date(list->LastChanged))
                        .arg(list->DownFileList.size());
    table += QStringLiteral("filename\tversion\treleased\tsha256\taddress\n");
    for (const std::optional<TZQDirectDownloadFile>& file : list->DownFileList) {
        if (!file) {
            table += QStringLiteral("(empty slot)\n");
            continue;
        }
        // An address may carry the download server's credentials: they are not printed.
        const QString address = QUrl(file->URL).adjusted(QUrl::RemoveUserInfo).toString();
        // The fields are the server's: a tab or a line break in one would forge a column or a line.
        QStringList fields;
        for (const QString& field :
             {file->Filename, file->Version, date(file->ReleaseDate), file->Sha256, address})
            fields << InertText(field);
        // Fields are tab-joined in the order of the column line.
        table += fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    writeStandardOutput(table);
}

} // namespace ZQToolCommands
