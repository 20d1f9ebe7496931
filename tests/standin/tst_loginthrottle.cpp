#include "standin/server/LoginThrottle.h"

#include <QTest>

// Password guessing is slowed down per address and e-mail, and per address as a whole, on a stepped clock.
class TestLoginThrottle : public QObject
{
    Q_OBJECT

private slots:
    // Each failure of an address for an e-mail holds its answer twice as long as the one before, up to the
    // bound; until the hold is over, attempts must wait; a success forgets the failures.
    void holdsDoubleUpToTheBound()
    {
        qint64 now = 1000;
        TLoginThrottle throttle([&] { return now; });
        for (const int hold : {100, 200, 400, 800, 1600, 3200, 5000, 5000}) {
            QCOMPARE(throttle.Failed("127.0.0.2", "a@b.de"), hold);
            QCOMPARE(throttle.Wait("127.0.0.2", "A@B.DE"), hold); // e-mails in any case
            QCOMPARE(throttle.Wait("127.0.0.3", "a@b.de"), 0);    // another address
            now += hold - 1;
            QCOMPARE(throttle.Wait("127.0.0.2", "a@b.de"), 1);
            now += 1;
            QCOMPARE(throttle.Wait("127.0.0.2", "a@b.de"), 0);
        }
        throttle.Succeeded("127.0.0.2", "a@b.de");
        QCOMPARE(throttle.Failed("127.0.0.2", "a@b.de"), 100);
    }

    // The failures of an address and e-mail count for an hour after the last one.
    void failuresAreForgottenAfterAnHour()
    {
        qint64 now = 1000;
        TLoginThrottle throttle([&] { return now; });
        QCOMPARE(throttle.Failed("127.0.0.2", "a@b.de"), 100);
        now += 60 * 60 * 1000 - 1;
        QCOMPARE(throttle.Failed("127.0.0.2", "a@b.de"), 200);
        now += 60 * 60 * 1000;
        QCOMPARE(throttle.Failed("127.0.0.2", "a@b.de"), 100);
    }

    // One password tried on many accounts: beyond twenty failures a minute the address as a whole is held
    // for the longest time, for every e-mail; another address is not; a minute later it is free again.
    void anAddressThatFailsOftenIsHeldAsAWhole()
    {
        qint64 now = 1000;
        TLoginThrottle throttle([&] { return now; });
        for (int i = 0; i < 20; ++i) {
            QCOMPARE(throttle.Failed("127.0.0.2", QStringLiteral("u%1@b.de").arg(i)), 100);
            now += 100;
        }
        QCOMPARE(throttle.Wait("127.0.0.2", "owner@b.de"), 0);
        QCOMPARE(throttle.Failed("127.0.0.2", "u20@b.de"), 5000);
        QCOMPARE(throttle.Wait("127.0.0.2", "owner@b.de"), 5000);
        QCOMPARE(throttle.Wait("127.0.0.3", "owner@b.de"), 0);
        throttle.Succeeded("127.0.0.2", "owner@b.de"); // forgets the pair, not the address
        QCOMPARE(throttle.Wait("127.0.0.2", "owner@b.de"), 5000);
        now += 60 * 1000;
        QCOMPARE(throttle.Failed("127.0.0.2", "u21@b.de"), 100);
    }
};

QTEST_GUILESS_MAIN(TestLoginThrottle)
#include "tst_loginthrottle.moc"
