/*
 * Implements the config and proxy commands, which show or write the program's encrypted settings
 * files. Each command parses its words, lets subcommand pick the action and reject options given
 * to a show action, then dispatches. Show actions read a file through recordOf, which decrypts it
 * with CryptTools and parses the JSON record. The config show masks the password, while
 * show-password prints it, asking the desktop keyring when the record says it lives there. A
 * config write goes through TZQCConfig and starts from the existing record; a proxy write builds a
 * fresh TMyProxyConf.
 */
#include "config/CryptTools.h"
#include "config/MyProxyConf.h"
#include "config/SecretStore.h"
#include "config/SettingsFile.h"
#include "config/ZQCConfig.h"
#include "tools/zqtool/Commands.h"
#include "tools/zqtool/ToolArgs.h"
#include "update/UpdateNames.h"
#include "util/SystemTools.h"
#include "util/ZQError.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString existingFile(const QString& APath)
{
    if (!SettingsFile::exists(APath))
        throw EZQError(QStringLiteral("no file \"%1\"").arg(APath));
    return APath;
}

// The record held by the file, or an error naming what the file should have held.
template <class TRecord>
TRecord recordOf(const QString& APath, const QString& AWhat)
{
    const std::optional<TRecord> record =
        TRecord::FromJsonText(CryptTools::ZQEntschluesseln(SettingsFile::read(existingFile(APath))));
    if (!record)
        throw EZQError(
            QStringLiteral("\"%1\" holds no %2 (damaged or not written by this program)").arg(APath, AWhat));
    return *record;
}

TZQCConfigFile configRecord(const TToolArgs& AArgs)
{
    // Without a FILE positional TZQCConfig::FileName is the path.
    return recordOf<TZQCConfigFile>(AArgs.positional(1, QLatin1String(TZQCConfig::FileName)),
                                    QStringLiteral("configuration record"));
}

// The record with its password masked, and where the password lives.
void showConfig(const TToolArgs& AArgs)
{
    TZQCConfigFile record = configRecord(AArgs);
    QString place = QStringLiteral("none saved");
    // The keyring comes first: a record flagged as kept there reports that place even if it also
    // holds a password.
    if (record.PasswordInKeyring())
        place = QStringLiteral("in the desktop's keyring (service \"%1\", key \"%2\")")
                    .arg(QLatin1String(SecretStore::Service), record.Username());
    else if (!record.Password().isEmpty())
        place = QStringLiteral("in this file");
    // Only a non-empty password is masked, so an empty one prints as empty; the mask changes this
    // copy only, not the file.
    if (!record.Password().isEmpty())
        record.SetPassword(QStringLiteral("********"));
    ZQToolCommands::writeStandardOutput(record.ToJsonText() + QStringLiteral("\npassword: ") + place +
                                        QLatin1Char('\n'));
}

// The saved password itself, wherever it lives: only when asked for by name.
void showConfigPassword(const TToolArgs& AArgs)
{
    const TZQCConfigFile record = configRecord(AArgs);
    QString password = record.Password();
    if (record.PasswordInKeyring()) {
        const SecretStore::TReadResult read = SecretStore::Read(record.Username());
        // Only an unavailable keyring is an error; any other outcome prints read.secret as it is.
        if (read.outcome == SecretStore::TOutcome::Unavailable)
            throw EZQError(QStringLiteral("the desktop's keyring does not answer"));
        password = read.secret;
    }
    ZQToolCommands::writeStandardOutput(password + QLatin1Char('\n'));
}

void writeConfig(const TToolArgs& AArgs)
{
    // Starts from the record already in the file, so that a write changes only the given values.
    TZQCConfig config(AArgs.positional(1, QLatin1String(TZQCConfig::FileName)));
    TZQCConfigFile& record = config.ConfigFile();
    // Each option is applied only when given, so --username alone leaves password, save-login and
    // last-tab as they were.
    if (AArgs.has(QStringLiteral("username")))
        record.SetUsername(AArgs.option(QStringLiteral("username")));
    if (AArgs.has(QStringLiteral("password")))
        record.SetPassword(AArgs.option(QStringLiteral("password")));
    if (AArgs.has(QStringLiteral("save-login")))
        record.SetSaveLoginData(AArgs.boolOption(QStringLiteral("save-login")));
    if (AArgs.has(QStringLiteral("last-tab")))
        record.SetLastTabIndex(AArgs.intOption(QStringLiteral("last-tab")));
    config.SaveConfigfile();
}

// "proxy.config" in the version-information folder next to the program.
QString defaultProxyPath()
{
    return SystemTools::GetExeDirectory() + QLatin1String(VersionFolderName) + QLatin1Char('/') +
           QLatin1String(TMyProxyConf::FileName);
}

void writeProxy(const TToolArgs& AArgs)
{
    const QString path = AArgs.positional(1, defaultProxyPath());
    TMyProxyConf record;
    record.SetHost(AArgs.requiredOption(QStringLiteral("host")));
    const qint32 port = AArgs.intOption(QStringLiteral("port"));
    // The range is checked before SetPort; e.g. 70000 is refused.
    if (port < 0 || port > 65535)
        throw EZQError(QStringLiteral("--port takes a number from 0 to 65535"));
    record.SetPort(port);
    // Unlike host, username and password are read with option, so they may be left out.
    record.SetUsername(AArgs.option(QStringLiteral("username")));
    record.SetPassword(AArgs.option(QStringLiteral("password")));
    // The folder is created only for the default path; for a given FILE no folder is made.
    if (AArgs.positional(1).isEmpty() && !QDir().mkpath(QFileInfo(path).absolutePath()))
        throw EZQError(QStringLiteral("cannot create the folder of \"%1\"").arg(path));
    // A fresh record is written, so a proxy write sets every field rather than merging with the
    // file.
    record.WriteFile(path);
}

// "show" or "write"; show takes no options.
QString subcommand(const TToolArgs& AArgs, const QStringList& AActions, const char* AUsage)
{
    const QString action = AArgs.positional(0);
    // Matching is exact against the listed actions; a missing or unknown action gives the usage
    // text.
    if (!AActions.contains(action))
        throw EZQError(QStringLiteral("usage: %1").arg(QLatin1String(AUsage)));
    // Both show and show-password start with "show", so both refuse options.
    if (action.startsWith(QLatin1String("show")) && AArgs.hasOptions())
        throw EZQError(QStringLiteral("%1 takes no options").arg(action));
    return action;
}

} // namespace

namespace ZQToolCommands {

void config(const QStringList& AWords)
{
    // Two positionals: the action and an optional FILE.
    const TToolArgs args(AWords, {"username", "password", "save-login", "last-tab"}, 2);
    const QString action =
        subcommand(args, {QStringLiteral("show"), QStringLiteral("show-password"), QStringLiteral("write")},
                   "zqtool config show|show-password|write [FILE] [options]");
    if (action == QLatin1String("show"))
        showConfig(args);
    else if (action == QLatin1String("show-password"))
        showConfigPassword(args);
    else
        writeConfig(args);
}

void proxy(const QStringList& AWords)
{
    const TToolArgs args(AWords, {"host", "port", "username", "password"}, 2);
    if (subcommand(args, {QStringLiteral("show"), QStringLiteral("write")},
                   "zqtool proxy show|write [FILE] [options]") == QLatin1String("show")) {
        // Without FILE the proxy file next to the program is shown, the same default a write uses.
        const QString path = args.positional(1, defaultProxyPath());
        writeStandardOutput(recordOf<TMyProxyConf>(path, QStringLiteral("proxy settings")).ToJsonText() +
                            QLatin1Char('\n'));
    } else {
        writeProxy(args);
    }
}

} // namespace ZQToolCommands
