/*
 * The zqtool entry point reads the program's standard options from the first word. It then looks
 * that word up in a table of commands and runs the matching function on the remaining words. A
 * command reports a check that said no by throwing EFailed, which ends with exit code 1 and the
 * message on standard output. Any other EZQError ends with 2 and a one-line message on standard
 * error, as does an unknown command, and a normal return exits with 0.
 */
#include "tools/zqtool/Commands.h"
#include "util/CoreDumps.h"
#include "util/InertText.h"
#include "util/StandardOptions.h"
#include "util/ZQError.h"

#include <QCoreApplication>
#include <cstdio>
#include <functional>
#include <map>

namespace {

// Handed to the standard options as the help text; each command's syntax here has to agree with
// the options and positionals its function hands to TToolArgs.
constexpr char Usage[] =
    "usage: zqtool COMMAND [ARGS] | --version | --help\n"
    "  encrypt | decrypt                      standard input to standard output\n"
    "  hash-password [--salt XY] PASSWORD     the crypt(3) hash, with the program's salt by default\n"
    "  config show [FILE]                     the JSON of a configuration file (./PLXConfig.conf), its\n"
    "                                         password masked, and where the password lives\n"
    "  config show-password [FILE]            the saved password, from the file or the desktop's keyring\n"
    "  config write [FILE] [--username U] [--password P] [--save-login true|false] [--last-tab N]\n"
    "                                         changes the given values, keeping the others\n"
    "  proxy show [FILE]                      the JSON of a proxy file (ZQVersions/proxy.config here)\n"
    "  proxy write [FILE] --host H --port N [--username U --password P]\n"
    "  version-key FILE                       the version key of an executable\n"
    "  set-version FILE A.B.C.D               writes the file version into an executable\n"
    "  call --host H --port P [--ca FILE] --user EMAIL --password PW METHOD [ARGS]\n"
    "                                         calls one server method and prints its answer\n"
    "                                         (getOneTable TABLE SQL prints the rows as JSON lines;\n"
    "                                         postSelecedTable TABLE FILE sends a change log of JSON\n"
    "                                         lines {\"kind\":\"insert\"|\"change\"|\"delete\",\"id\":N,\n"
    "                                         \"values\":{...},\"originals\":{...}}, prints a refusal\n"
    "                                         and exits with 1)\n"
    "  download [--proxy-file FILE] [--as-filename] --to FOLDER URL...\n"
    "                                         fetches files as the download window does; prints the\n"
    "                                         log and the errors, exits with 1 when one failed\n"
    "  downlist show URL|FILE                 a download list (Down.json) as a table, addresses\n"
    "                                         without their credentials\n"
    "  updater-args TEXT                      the fields of an updater parameter text (\"JSON-\" or "
    "legacy)\n"
    "  sign --key SECRETKEY [--program NAME] FILE\n"
    "                                         writes FILE.minisig, signed for the program and the file's\n"
    "                                         version key (NAME: the file name up to its first dot)\n"
    "  verify [--key PUBLICKEY] [--program NAME] FILE\n"
    "                                         checks FILE.minisig (by the build's update key unless a\n"
    "                                         key is given); exits with 1 and the reason when invalid\n";

using TCommand = std::function<void(const QStringList&)>;

// Maps each command word to its function; the lookup is an exact, case-sensitive match, so "Sign"
// finds nothing.
const std::map<QString, TCommand> Commands = {
    {QStringLiteral("encrypt"), ZQToolCommands::encrypt},
    {QStringLiteral("decrypt"), ZQToolCommands::decrypt},
    {QStringLiteral("hash-password"), ZQToolCommands::hashPassword},
    {QStringLiteral("config"), ZQToolCommands::config},
    {QStringLiteral("proxy"), ZQToolCommands::proxy},
    {QStringLiteral("version-key"), ZQToolCommands::versionKey},
    {QStringLiteral("set-version"), ZQToolCommands::setVersion},
    {QStringLiteral("call"), ZQToolCommands::call},
    {QStringLiteral("download"), ZQToolCommands::download},
    {QStringLiteral("downlist"), ZQToolCommands::downlist},
    {QStringLiteral("updater-args"), ZQToolCommands::updaterArgs},
    {QStringLiteral("sign"), ZQToolCommands::sign},
    {QStringLiteral("verify"), ZQToolCommands::verify},
};

// A check that ran and said no, such as an invalid signature.
constexpr int ExitFailed = 1;
// Wrong usage, or an error that kept the command from finishing.
constexpr int ExitFailure = 2;

} // namespace

int main(int argc, char* argv[])
{
    // Called first, before the application object exists and before any command runs.
    ForbidCoreDumps();
    QCoreApplication application(argc, argv);
    // Drops the program's own path; for "zqtool verify --key k.pub F" the words are verify, --key,
    // k.pub, F.
    QStringList words = application.arguments().mid(1);
    // The command's own options follow it; only the word in its place can be one of the program's.
    StandardOptions::Read(words.mid(0, 1), {}, {}, Usage);
    // takeFirst removes the command word, so the function sees only its own words (--key, k.pub,
    // F); no words at all counts as an unknown command.
    const auto command = words.isEmpty() ? Commands.end() : Commands.find(words.takeFirst());
    if (command == Commands.end()) {
        std::fputs("zqtool: no such command; zqtool --help lists them\n", stderr);
        return ExitFailure;
    }
    try {
        command->second(words);
    } catch (const ZQToolCommands::EFailed& failure) {
        ZQToolCommands::writeStandardOutput(failure.Message() + QLatin1Char('\n'));
        return ExitFailed;
    } catch (const EZQError& error) {
        // simplified folds the message's line breaks and runs of spaces into single spaces, so it
        // stays on one line.
        std::fprintf(stderr, "zqtool: %s\n", qUtf8Printable(InertText(error.Message().simplified())));
        return ExitFailure;
    }
    return 0;
}
