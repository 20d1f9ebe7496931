#include "tests/testsupport/StaticHttpServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <csignal>
#include <sys/prctl.h>

TStaticHttpServer::TStaticHttpServer()
{
    FServer.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    FServer.start(QStringLiteral("python3"),
                  {"-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", FDir.path()});
    const QRegularExpression ready(QStringLiteral("port (\\d+)"));
    QByteArray output;
    const QDeadlineTimer deadline(30000);
    while (FPort == 0 && !deadline.hasExpired() && FServer.state() != QProcess::NotRunning) {
        FServer.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)));
        output += FServer.readAllStandardOutput();
        const QRegularExpressionMatch match = ready.match(QString::fromUtf8(output));
        if (match.hasMatch())
            FPort = match.captured(1).toInt();
    }
    if (FPort == 0)
        FError = QStringLiteral("python3 -m http.server did not come up: ") + QString::fromUtf8(output);
}

TStaticHttpServer::~TStaticHttpServer()
{
    FServer.terminate();
    if (!FServer.waitForFinished(5000))
        FServer.kill();
}

QString TStaticHttpServer::Address() const
{
    return QStringLiteral("http://user:password@127.0.0.1:%1").arg(FPort);
}

void TStaticHttpServer::Publish(const QString& APath, const QByteArray& AContent) const
{
    const QString path = FDir.filePath(APath);
    QFile file(path);
    if (!QDir().mkpath(QFileInfo(path).path()) || !file.open(QIODevice::WriteOnly) ||
        file.write(AContent) != AContent.size())
        qFatal("cannot write %s", qPrintable(path));
}
