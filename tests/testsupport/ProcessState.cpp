#include "tests/testsupport/ProcessState.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QList>
#include <QTest>
#include <unistd.h>

namespace {

// The fields of /proc/PID/stat after the program's name (which may hold blanks): state first.
QList<QByteArray> StatFields(qint64 APid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(APid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    const qsizetype nameEnd = line.lastIndexOf(')');
    return nameEnd < 0 ? QList<QByteArray>() : line.mid(nameEnd + 2).split(' ');
}

} // namespace

namespace ProcessState {

qint64 ProcessorMilliseconds(qint64 APid)
{
    // After the name: state (0), ..., utime (11), stime (12), in clock ticks.
    const QList<QByteArray> fields = StatFields(APid);
    if (fields.size() < 13)
        return -1;
    const qint64 ticks = fields[11].toLongLong() + fields[12].toLongLong();
    return ticks * 1000 / sysconf(_SC_CLK_TCK);
}

bool HasEnded(qint64 APid)
{
    const QList<QByteArray> fields = StatFields(APid);
    return fields.isEmpty() || fields[0] == "Z" || fields[0] == "X";
}

bool WaitUntilBusy(qint64 APid, qint64 AMilliseconds, int ATimeoutMilliseconds)
{
    const qint64 before = ProcessorMilliseconds(APid);
    const QDeadlineTimer deadline(ATimeoutMilliseconds);
    while (before >= 0 && !deadline.hasExpired()) {
        if (ProcessorMilliseconds(APid) - before >= AMilliseconds)
            return true;
        QTest::qWait(20);
    }
    return false;
}

} // namespace ProcessState
