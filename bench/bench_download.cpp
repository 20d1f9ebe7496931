// The download window fetching a large file from the stand-in's download area, beside curl fetching the
// same file from the same server in the same run: throughput of both and their ratio, and the client's peak
// resident memory above what it held before.
//   QT_QPA_PLATFORM=offscreen bench_download [MIB] [ROUNDS]
#include "bench/Median.h"
#include "config/MyProxyConf.h"
#include "download/DownloadServer.h"
#include "download/window/URLDownloader.h"
#include "tests/testsupport/ServerFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

// A value of /proc/self/status in KiB ("VmRSS", "VmHWM").
qint64 statusKib(const char* AKey)
{
    // Reads the whole file and takes the first word after the key and one separator: "VmRSS:\t
    // 123456 kB" gives 123456. Returns -1 if the file cannot be opened or the key is not found.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(AKey))
            return line.mid(qstrlen(AKey) + 1).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // The size is clamped to 1–8192 MiB; text that is not a number reads as 0 and becomes 1.
    const int mib = argc > 1 ? std::clamp(QString::fromLocal8Bit(argv[1]).toInt(), 1, 8192) : 1024;
    const int rounds = argc > 2 ? std::clamp(QString::fromLocal8Bit(argv[2]).toInt(), 1, 20) : 3;
    TServerFixture server(1800, 0, {}, {"--large-file", QString::number(mib)});
    if (!server.Error().isEmpty())
        qFatal("%s", qPrintable(server.Error()));
    DownloadServer::SetAddress(server.DownloadAddress());
    const QString url = server.DownloadAddress() + QStringLiteral("/downloads/Bench/Large.bin");
    QTemporaryDir folder;
    const double bytes = double(mib) * 1024 * 1024;

    // Resident memory before any round, the baseline of the figure above it.
    const qint64 idleKib = statusKib("VmRSS:");
    QList<double> client, curl;
    for (int round = 0; round < rounds; ++round) {
        // A new window each round, so every download starts from nothing.
        TFURLDownloader window{TMyProxyConf()};
        window.SetEmbedded(true);
        QElapsedTimer clock;
        clock.start();
        window.DownloadOneFile(url, folder.filePath(QStringLiteral("client.bin")));
        // MiB per second: 1024 MiB in 4 s gives 256.
        client << bytes / (1024 * 1024) / (clock.nsecsElapsed() / 1e9);
        // A file of the wrong size fails the run, so a cut-off transfer is never reported as fast.
        if (!window.ErrorString().isEmpty() ||
            QFileInfo(folder.filePath("client.bin")).size() != qint64(bytes))
            qFatal("the download failed: %s", qPrintable(window.ErrorString()));

        clock.restart();
        QProcess fetch;
        // --fail makes curl exit non-zero on an HTTP error, so an error page is not timed as a
        // download.
        fetch.start(QStringLiteral("curl"),
                    {"--silent", "--fail", "--output", folder.filePath("curl.bin"), url});
        if (!fetch.waitForFinished(600000) || fetch.exitCode() != 0)
            qFatal("curl failed");
        curl << bytes / (1024 * 1024) / (clock.nsecsElapsed() / 1e9);
    }
    // VmHWM is the peak over the whole process, so the figure above the baseline covers every
    // round.
    const qint64 peakKib = statusKib("VmHWM:");
    std::printf("median of %d rounds, %d MiB\n", rounds, mib);
    // The ratio is taken between the two medians, not per round.
    std::printf("download window %8.1f MiB/s   curl %8.1f MiB/s   ratio %5.2f\n", Median(client),
                Median(curl), Median(client) / Median(curl));
    std::printf("client resident memory: %.1f MiB before, peak %.1f MiB, %.1f MiB above\n", idleKib / 1024.0,
                peakKib / 1024.0, (peakKib - idleKib) / 1024.0);
    return 0;
}
