// zqserver: the stand-in for the central server on loopback.
//   zqserver --demo DIR [--scale N] [--large-file MIB]
//                                       creates a data folder with demo data and exits
//   zqserver --data DIR [--rest-port N] [--download-port N] [--download-tls] [--session-idle SECONDS]
//            [--query-seconds N] [--query-rows N] [--answer-mib N] [--memory-mib N]
//                                       serves until SIGINT or SIGTERM
#include "settings/ServerSettings.h"
#include "standin/server/Certificates.h"
#include "standin/server/DemoData.h"
#include "standin/server/DownloadPort.h"
#include "standin/server/RestServer.h"
#include "standin/server/Schema.h"
#include "standin/server/Sqlite.h"
#include "util/StandardOptions.h"
#include "util/ZQError.h"

#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QSslConfiguration>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int ExitFailure = 2;
int SignalPipe[2];

struct TOptions
{
    QString demo;
    QString data;
    int scale = 0;
    int largeFileMib = 0;
    int restPort = 8443;
    int downloadPort = 8080;
    bool downloadTls = false;
    int sessionIdle = 1800;
    int memoryMib = 512;
    TQueryLimits limits;
};

constexpr char Usage[] = "usage: zqserver --demo DIR [--scale N] [--large-file MIB] | --data DIR "
                         "[--rest-port N] [--download-port N] [--download-tls] "
                         "[--session-idle SECONDS] [--query-seconds N] [--query-rows N] [--answer-mib N] "
                         "[--memory-mib N] | --version | --help";
const QStringList ValueOptions = {"demo",       "data",          "scale",        "large-file",
                                  "rest-port",  "download-port", "session-idle", "query-seconds",
                                  "query-rows", "answer-mib",    "memory-mib"};

// The value of a number option within its bounds; its default when it is not given.
int number(const TCommandLine& ALine, const char* AName, int ADefault, int AMin, int AMax)
{
    const QString name = QLatin1String(AName);
    if (!ALine.IsSet(name))
        return ADefault;
    bool ok = false;
    const int value = ALine.Value(name).toInt(&ok);
    if (!ok || value < AMin || value > AMax)
        throw EZQError(QStringLiteral("--%1 takes a number from %2 to %3").arg(name).arg(AMin).arg(AMax));
    return value;
}

TOptions parse(const TCommandLine& ALine)
{
    if (!ALine.Positionals().isEmpty())
        throw EZQError(QStringLiteral("unexpected argument \"%1\"; ").arg(ALine.Positionals().first()) +
                       QLatin1String(Usage));
    TOptions options;
    options.demo = ALine.Value(QStringLiteral("demo"));
    options.data = ALine.Value(QStringLiteral("data"));
    options.scale = number(ALine, "scale", options.scale, 0, 10000000);
    options.largeFileMib = number(ALine, "large-file", options.largeFileMib, 0, 65536);
    options.restPort = number(ALine, "rest-port", options.restPort, 0, 65535);
    options.downloadPort = number(ALine, "download-port", options.downloadPort, 0, 65535);
    options.downloadTls = ALine.IsSet(QStringLiteral("download-tls"));
    options.memoryMib = number(ALine, "memory-mib", options.memoryMib, 16, 65536);
    options.sessionIdle = number(ALine, "session-idle", options.sessionIdle, 1, 86400 * 365);
    options.limits.seconds = number(ALine, "query-seconds", options.limits.seconds, 1, 3600);
    options.limits.rows = number(ALine, "query-rows", int(options.limits.rows), 1, 100000000);
    if (ALine.IsSet(QStringLiteral("answer-mib")))
        options.limits.answerBytes = qint64(number(ALine, "answer-mib", 0, 1, 1024)) * 1024 * 1024;
    if (options.demo.isEmpty() == options.data.isEmpty())
        throw EZQError(QStringLiteral("give either --demo DIR or --data DIR"));
    return options;
}

void createDemo(const TOptions& AOptions)
{
    const QDir folder(AOptions.demo);
    if (!QDir().mkpath(folder.path()))
        throw EZQError(QStringLiteral("cannot create the folder %1").arg(folder.path()));
    if (folder.exists(QStringLiteral("zq.sqlite3")))
        throw EZQError(QStringLiteral("%1 already holds a database").arg(folder.path()));
    TSqliteDb db(folder.filePath(QStringLiteral("zq.sqlite3")));
    Schema::Create(db);
    DemoData::Create(db);
    DemoData::CreateNews(folder.filePath(QStringLiteral("www")));
    DemoData::CreateDownloads(db, folder.filePath(QStringLiteral("www")));
    if (AOptions.largeFileMib > 0)
        DemoData::AddLargeFile(db, folder.filePath(QStringLiteral("www")), AOptions.largeFileMib);
    if (AOptions.scale > 0)
        DemoData::AddCustomers(db, AOptions.scale);
}

// Room for many client connections: the soft limit of open files raised up to the hard one. The
// connections each port may hold follow it, so that neither port can take the descriptors the other needs,
// nor those of the database and of the files being sent (a download holds two).
int connectionsPerPort()
{
    constexpr rlim_t reserved = 128; // database connections of the request threads, the server's own
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 64;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    const rlim_t spare = limit.rlim_cur > reserved ? limit.rlim_cur - reserved : 0;
    return int(std::clamp<rlim_t>(spare / 3, 8, 1000));
}

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(SignalPipe[0], &byte, 1);
}

int serve(QCoreApplication& AApplication, const TOptions& AOptions)
{
    const QDir folder(AOptions.data);
    if (!folder.exists(QStringLiteral("zq.sqlite3")))
        throw EZQError(
            QStringLiteral("%1 is no data folder (no zq.sqlite3); make one with --demo").arg(folder.path()));
    const QString database = folder.filePath(QStringLiteral("zq.sqlite3"));
    {
        TSqliteDb db(database);
        Schema::Create(db);
        // Readers and the writer of the request threads do not wait for each other.
        db.Exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    }
    // SQLite's memory, all connections together, has a bound: a statement beyond it fails, the server stays.
    sqlite3_hard_heap_limit64(qint64(1024) * 1024 * 1024);
    const int connections = connectionsPerPort();

    THttpBudget budget(qint64(AOptions.memoryMib) * 1024 * 1024);
    const QSslConfiguration tls = Certificates::ServerTls(folder.path());
    TRestService service(database, AOptions.sessionIdle, AOptions.limits);
    TRestServer rest(service, tls, THttpLimits(), connections, budget);
    const quint16 restPort = rest.Listen(QHostAddress::LocalHost, quint16(AOptions.restPort));
    TDownloadService downloads(folder.filePath(QStringLiteral("www")),
                               QLatin1String(ZQServerSettings::DownloadUser),
                               QLatin1String(ZQServerSettings::DownloadPassword));
    THttpLimits downloadLimits;
    downloadLimits.maxBodyBytes = downloadLimits.uncheckedBodyBytes; // downloads take no bodies
    TDownloadPort downloadArea(downloads, AOptions.downloadTls ? std::optional(tls) : std::nullopt,
                               downloadLimits, connections, budget);
    const quint16 downloadPort = downloadArea.Listen(QHostAddress::LocalHost, quint16(AOptions.downloadPort));
    if (restPort == 0 || downloadPort == 0)
        throw EZQError(QStringLiteral("cannot listen on 127.0.0.1 ports %1 and %2")
                           .arg(AOptions.restPort)
                           .arg(AOptions.downloadPort));

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, SignalPipe) != 0)
        throw EZQError(QStringLiteral("cannot set up signal handling"));
    QSocketNotifier notifier(SignalPipe[1], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &AApplication, &QCoreApplication::quit);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    std::printf("rest-port %u\ndownload-port %u\nzqserver ready\n", restPort, downloadPort);
    std::fflush(stdout);
    const int status = AApplication.exec();
    // The end comes within a second, whatever the request threads are doing; the database needs no
    // orderly close to stay sound.
    if (!rest.Stop(800))
        std::_Exit(status);
    return status;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const auto line =
        StandardOptions::Read(application.arguments().mid(1), ValueOptions, {QStringLiteral("download-tls")},
                              (QByteArray(Usage) + '\n').constData());
    try {
        const TOptions options = parse(*line);
        if (!options.demo.isEmpty()) {
            createDemo(options);
            return 0;
        }
        return serve(application, options);
    } catch (const EZQError& error) {
        std::fprintf(stderr, "zqserver: %s\n", qUtf8Printable(error.Message().simplified()));
        return ExitFailure;
    }
}
