#include "standin/server/LongStatementTurns.h"

#include <QTest>
#include <QThread>
#include <atomic>

// Long statements run a few at a time: beyond the turns, one waits until a turn is given back.
class TestLongStatementTurns : public QObject
{
    Q_OBJECT

private slots:
    void aStatementWaitsForAFreeTurn()
    {
        TLongStatementTurns turns(2);
        turns.Take();
        turns.Take();
        std::atomic_bool asking = false;
        std::atomic_bool took = false;
        QThread* third = QThread::create([&] {
            asking = true;
            turns.Take();
            took = true;
            turns.Give();
        });
        third->start();
        QTRY_VERIFY(asking);
        QVERIFY(!took);
        turns.Give();
        QTRY_VERIFY(took);
        QVERIFY(third->wait(10000));
        delete third;
        turns.Give();
        // All turns are free again: two more run at once.
        turns.Take();
        turns.Take();
    }
};

QTEST_GUILESS_MAIN(TestLongStatementTurns)
#include "tst_longstatementturns.moc"
