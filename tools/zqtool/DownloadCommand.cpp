/*
 * Downloads every address given on the command line into the --to folder, optionally through proxy
 * settings read from --proxy-file. Each address becomes a TDownFile named after the text after its
 * last slash. One TDownloadRun fetches the list and prints each log line as it comes. Errors are
 * gathered and raised together as EFailed once the run ends.
 */
#include "config/MyProxyConf.h"
#include "download/DownloadRun.h"
#include "tools/zqtool/Commands.h"
#include "tools/zqtool/ToolArgs.h"
#include "util/InertText.h"
#include "util/TransferMemory.h"

#include <QDir>
#include <cstdio>

namespace ZQToolCommands {

void download(const QStringList& AWords)
{
    // The one option without a value.
    QStringList words = AWords;
    // --as-filename is taken out before parsing, as it has no value for TToolArgs to read;
    // removeAll also drops repeats.
    const bool asFilename = words.removeAll(QStringLiteral("--as-filename")) > 0;
    // The large positional limit lets the command take many addresses.
    const TToolArgs args(words, {"proxy-file", "to"}, 10000);
    TMyProxyConf proxy;
    if (args.has(QStringLiteral("proxy-file"))) {
        const std::optional<TMyProxyConf> record =
            TMyProxyConf::ReadFile(args.option(QStringLiteral("proxy-file")));
        if (!record)
            throw EZQError(QStringLiteral("\"%1\" holds no proxy settings")
                               .arg(args.option(QStringLiteral("proxy-file"))));
        proxy = *record;
    }
    const QString folder = args.requiredOption(QStringLiteral("to"));
    if (!QDir(folder).exists())
        throw EZQError(QStringLiteral("no folder \"%1\"").arg(folder));
    QList<TDownFile> entries;
    // Positionals are read in order until one comes back empty.
    for (int i = 0; !args.positional(i).isEmpty(); ++i) {
        TDownFile entry;
        entry.SetURL(args.positional(i));
        // An address ending in /dir/file.zip gives file.zip; one ending in a slash gives an empty
        // name.
        const QString name = entry.URL().section(QLatin1Char('/'), -1);
        entry.SetFilename(name);
        entry.SetUpdatename(name);
        entries << entry;
    }
    if (entries.isEmpty())
        throw EZQError(QStringLiteral("no address to download"));

    KeepTransferBuffers();
    TDownloadRun run(proxy);
    // The lines name what the server sent: one line each, no command for the terminal.
    run.OnLog = [](const QString& ALine) {
        writeStandardOutput(InertText(ALine) + QLatin1Char('\n'));
        // Flushed after each line so progress shows while the download runs.
        std::fflush(stdout);
    };
    // --as-filename passes false here, otherwise true.
    run.ListRun(entries, folder, !asFilename);
    if (!run.Errors().isEmpty()) {
        QStringList errors;
        for (const QString& error : run.Errors())
            errors << InertText(error);
        // The message starts with the fixed heading "Fehler:" and holds one error a line.
        throw EFailed(QStringLiteral("Fehler:\n") + errors.join(QLatin1Char('\n')));
    }
}

} // namespace ZQToolCommands
