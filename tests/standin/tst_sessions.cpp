#include "standin/server/Sessions.h"

#include <QTest>

// The stand-in's sessions end after their idle time, counted from their last use, on a stepped clock.
class TestSessions : public QObject
{
    Q_OBJECT

private slots:
    void sessionsEndAfterTheirIdleTime()
    {
        qint64 now = 1000;
        TSessions sessions(2, [&] { return now; });
        const QString id = sessions.Open(7);
        now += 2000;
        QCOMPARE(sessions.Find(id), std::optional<qint64>(7));
        sessions.Touch(id);
        now += 2000;
        QCOMPARE(sessions.Find(id), std::optional<qint64>(7)); // the touch restarted the idle time
        now += 1;
        QCOMPARE(sessions.Find(id), std::nullopt);
        QCOMPARE(sessions.Find(id), std::nullopt); // gone for good
        const QString other = sessions.Open(8);
        sessions.Close(other);
        QCOMPARE(sessions.Find(other), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestSessions)
#include "tst_sessions.moc"
