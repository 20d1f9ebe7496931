// Loading and posting tables end to end against zqserver, each beside a reference run in the same
// process run: sqlite3 reading the same rows from the same file, and a bare load of the same table. The load
// is measured into an empty table and again into the table holding the rows. It reports memory too: the
// client's resident growth by the table against the rows as CSV, the peaks of the client and of sqlite3,
// and the client's peak with the reloads against its peak with the loads alone.
//   bench_tablecache [ROUNDS] [CUSTOMERS]     (CUSTOMERS 100000 by default; 1000000 for the large run)
#include "bench/Median.h"
#include "config/MyProxyConf.h"
#include "model/ZQParams.h"
#include "server/ServerConnection.h"
#include "tests/testsupport/ServerFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <sys/resource.h>

namespace {

const QString CustomersOfPartner = QStringLiteral("SELECT * FROM Customer WHERE orga_id=2");

void report(const char* AWhat, const char* AReference, const TPairedTimes& ATimes)
{
    std::printf("%-44s %10.1f ms   %-34s %10.1f ms   ratio %6.2f\n", AWhat, ATimes.measured, AReference,
                ATimes.reference, ATimes.ratio);
}

std::unique_ptr<TServerFixture> startServer(int AScale)
{
    // Room for the large run: the stand-in's own limits would refuse a million rows.
    auto server = std::make_unique<TServerFixture>(
        1800, AScale, QStringList{"--query-rows", "100000000", "--answer-mib", "1024"});
    if (!server->Error().isEmpty())
        qFatal("%s", qPrintable(server->Error()));
    return server;
}

// The resident memory of this process, in MiB, once the allocator has given back the freed memory it
// keeps for later (what the rows hold, not what the decoding held on the way).
double residentMib()
{
    malloc_trim(0);
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

// The peak resident memory of this process, in MiB.
double peakMib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024;
}

struct TPeakRun
{
    qint64 outputBytes = 0;
    double peakMib = 0;
    double milliseconds = 0;
};

// Runs a program under Python, which tells its peak memory on standard error; its output is counted.
TPeakRun runWithPeak(const QStringList& AProgram)
{
    QProcess runner;
    QElapsedTimer clock;
    clock.start();
    runner.start(
        QStringLiteral("python3"),
        QStringList{"-c", "import resource, subprocess, sys\n"
                          "subprocess.run(sys.argv[1:], check=True)\n"
                          "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, file=sys.stderr)"} +
            AProgram);
    TPeakRun run;
    while (runner.waitForReadyRead(300000))
        run.outputBytes += runner.readAllStandardOutput().size();
    runner.waitForFinished(300000); // false when it has ended already
    if (runner.state() != QProcess::NotRunning || runner.exitCode() != 0)
        qFatal("%s failed: %s", qPrintable(AProgram.first()), runner.readAllStandardError().constData());
    run.milliseconds = clock.nsecsElapsed() / 1e6;
    run.outputBytes += runner.readAllStandardOutput().size();
    run.peakMib = runner.readAllStandardError().trimmed().split('\n').last().toDouble() / 1024;
    return run;
}

std::unique_ptr<TFServCon> loggedIn(const TServerFixture& AServer)
{
    auto servCon = std::make_unique<TFServCon>(TMyProxyConf());
    AServer.Aim(servCon->RestCon());
    servCon->SetLoginUsername(QStringLiteral("admin@ps-nord.de"));
    servCon->SetLoginPassword(QLatin1String(TServerFixture::DemoPassword));
    if (!servCon->isConnected())
        qFatal("login failed");
    servCon->SetSessionVariable();
    return servCon;
}

void benchLoad(int ARounds, int ACustomers)
{
    const auto server = startServer(ACustomers);
    auto servCon = loggedIn(*server);
    TDataTable& customers = servCon->Table(ZQParams::TableCustomer);
    const double before = residentMib();
    const double peakBefore = peakMib();
    const auto clientLoad = [&] {
        servCon->getOneTable(ZQParams::TableCustomer, CustomersOfPartner, QString());
    };
    const auto sqliteRead = [&] {
        QProcess reader;
        reader.setStandardOutputFile(QProcess::nullDevice());
        reader.start(QStringLiteral("sqlite3"),
                     {"-readonly", server->DataFolder() + "/zq.sqlite3", CustomersOfPartner});
        if (!reader.waitForFinished(120000) || reader.exitCode() != 0)
            qFatal("sqlite3 failed");
    };
    const TPairedTimes load = MedianPaired(ARounds, clientLoad, sqliteRead, [&] { customers.Close(); });
    const double loadPeak = peakMib() - peakBefore;
    const double resident = residentMib() - before;
    // The table holds the rows of the load before.
    const TPairedTimes reload = MedianPaired(ARounds, clientLoad, sqliteRead);
    const double reloadPeak = peakMib() - peakBefore;
    // Once more for the size of the rows as CSV and sqlite3's peak memory.
    const TPeakRun csv = runWithPeak(
        {"sqlite3", "-readonly", "-csv", server->DataFolder() + "/zq.sqlite3", CustomersOfPartner});
    const qint64 csvBytes = csv.outputBytes;
    const double sqlitePeakMib = csv.peakMib;
    const double csvMib = double(csvBytes) / (1024 * 1024);
    std::printf("rows loaded: %d\n", customers.RecordCount());
    report(qPrintable(QStringLiteral("getOneTable, %1 customers").arg(customers.RecordCount())),
           "sqlite3 reading the same rows", load);
    report("the same again, the table holding the rows", "sqlite3 reading the same rows", reload);
    std::printf("%-44s %10.1f MiB   %-34s %10.1f MiB   ratio %6.2f\n", "resident growth by the loaded table",
                resident, "the same rows as CSV", csvMib, resident / csvMib);
    std::printf("%-44s %10.1f MiB   %-34s %10.1f MiB   ratio %6.2f\n", "peak of the client process",
                peakMib(), "peak of sqlite3", sqlitePeakMib, peakMib() / sqlitePeakMib);
    std::printf("%-44s %10.1f MiB   %-34s %10.1f MiB   ratio %6.2f\n", "peak growth with the reloads",
                reloadPeak, "peak growth by the loads", loadPeak, reloadPeak / loadPeak);
    std::fflush(stdout); // the figures above stand even when the tool's run below fails
    // The command-line client printing the same rows, one JSON object a line.
    const TPeakRun tool = runWithPeak(
        {ZQTOOL_PATH, "call", "--host", "127.0.0.1", "--port", QString::number(server->RestPort()), "--ca",
         server->CaFile(), "--user", "admin@ps-nord.de", "--password", TServerFixture::DemoPassword,
         "getOneTable", "Customer", CustomersOfPartner});
    report("zqtool call getOneTable, the same rows", "sqlite3 printing them as CSV",
           {tool.milliseconds, csv.milliseconds, tool.milliseconds / csv.milliseconds});
    std::printf("%-44s %10.1f MiB   %-34s %10.1f MiB   ratio %6.2f\n", "peak of zqtool call", tool.peakMib,
                "peak of sqlite3", sqlitePeakMib, tool.peakMib / sqlitePeakMib);
}

void benchPost(int ARounds)
{
    const auto server = startServer(10000);
    auto servCon = loggedIn(*server);
    TDataTable& customers = servCon->Table(ZQParams::TableCustomer);
    const auto bareLoad = [&] {
        servCon->getOneTable(ZQParams::TableCustomer, CustomersOfPartner, QString());
    };
    bareLoad();
    int round = 0;
    const TPairedTimes post = MedianPaired(
        ARounds,
        [&] {
            customers.MoveTo(5000);
            customers.SetValue(QStringLiteral("phone"), QStringLiteral("040 %1").arg(++round));
            customers.Post(); // sends, reloads and finds the row again
            if (customers.RecNo() != 5000 ||
                customers.Value(QStringLiteral("phone")).toString() != QStringLiteral("040 %1").arg(round))
                qFatal("the posted row was not found again");
        },
        bareLoad);
    std::printf("rows in the table: %d\n", customers.RecordCount());
    report("post of one changed row, 10,005 customers", "bare load of the same table", post);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const int rounds = argc > 1 ? std::clamp(QString::fromLocal8Bit(argv[1]).toInt(), 1, 50) : 5;
    const int customers =
        argc > 2 ? std::clamp(QString::fromLocal8Bit(argv[2]).toInt(), 1000, 2000000) : 100000;
    std::printf("median of %d rounds\n", rounds);
    benchLoad(rounds, customers);
    benchPost(rounds);
    return 0;
}
