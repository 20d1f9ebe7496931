#include "standin/server/Sessions.h"

#include <QTest>

// The stand-in's sessions end after their idle time, counted from their last use, on a stepped clock, and
// a user holds a bounded number of them.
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

    // Sessions opened without end (requests that never send theirs back) do not pile up: beyond its
    // bound, a user's least recently used session gives way; another user's stay.
    void aUsersSessionsAreBounded()
    {
        qint64 now = 1000;
        TSessions sessions(3600, [&] { return now; });
        const QString other = sessions.Open(8);
        QStringList opened;
        for (int i = 0; i < TSessions::MaxPerUser + 5; ++i) {
            ++now;
            opened << sessions.Open(7);
            if (i == TSessions::MaxPerUser - 1)
                sessions.Touch(opened.first()); // the first stays in use
        }
        int live = 0;
        for (const QString& id : opened)
            live += sessions.Find(id).has_value();
        QCOMPARE(live, TSessions::MaxPerUser);
        QCOMPARE(sessions.Find(opened.first()), std::optional<qint64>(7));
        QCOMPARE(sessions.Find(opened[1]), std::nullopt);
        QCOMPARE(sessions.Find(opened.last()), std::optional<qint64>(7));
        QCOMPARE(sessions.Find(other), std::optional<qint64>(8));
    }
};

QTEST_GUILESS_MAIN(TestSessions)
#include "tst_sessions.moc"
