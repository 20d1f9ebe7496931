/*
 * Tests HandlerGuard, which wraps signal handlers so that what they throw is passed to a reporter
 * instead of escaping through the emit. Before each test, init installs a reporter that collects
 * the reported texts in FReported. cleanupTestCase removes that reporter because its lambda holds
 * a pointer to the test object. Guarded is tried on handlers that take both, one or none of the
 * signal's arguments, and Run is tried on a single call.
 */
#include "util/HandlerGuard.h"
#include "util/ZQError.h"

#include <QTest>

namespace {

class TSender : public QObject
{
    Q_OBJECT

signals:
    void Fired(int ANumber, const QString& AText);
};

class TReceiver : public QObject
{
public:
    void Take(int ANumber) { numbers << ANumber; }
    QList<int> numbers;
};

} // namespace

// The boundary of handlers: what a handler throws is reported and ends that handler only; the signal's
// other slots run as ever.
class TestHandlerGuard : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        FReported.clear();
        // Installed anew for each test, so every test starts with an empty FReported.
        HandlerGuard::SetReporter([this](const QString& AText) { FReported << AText; });
    }

    void cleanupTestCase() { HandlerGuard::SetReporter(nullptr); }

    void errorsEndOnlyTheirHandler()
    {
        TSender sender;
        TReceiver receiver;
        QStringList texts;
        // Takes both signal arguments; the handler at 49 takes only the int, and those at 51 and
        // 53 take none, so Guarded must accept every shorter argument list that Qt accepts.
        QObject::connect(&sender, &TSender::Fired, &receiver, HandlerGuard::Guarded([](int, const QString&) {
            throw EZQError(QStringLiteral("Fehler ä"));
        }));
        QObject::connect(&sender, &TSender::Fired, &receiver,
                         HandlerGuard::Guarded(&receiver, &TReceiver::Take));
        QObject::connect(&sender, &TSender::Fired, &receiver,
                         HandlerGuard::Guarded([] { throw std::runtime_error("runtime"); }));
        QObject::connect(&sender, &TSender::Fired, &receiver, HandlerGuard::Guarded([] { throw 42; }));
        QObject::connect(&sender, &TSender::Fired, &receiver,
                         [&](int, const QString& AText) { texts << AText; });
        emit sender.Fired(7, QStringLiteral("t"));
        // Reports come in connection order; the thrown int carries no message, so the generic text
        // stands for it.
        QCOMPARE(FReported, (QStringList{"Fehler ä", "runtime", "Unbekannter Fehler."}));
        // Take still ran after the handler before it threw.
        QCOMPARE(receiver.numbers, QList<int>{7});
        // The unguarded last slot ran, so neither later throw left the emit.
        QCOMPARE(texts, QStringList{"t"});
    }

    void runReportsWhatItsHandlerThrows()
    {
        HandlerGuard::Run([] { throw EZQError(QStringLiteral("x")); });
        HandlerGuard::Run([] {});
        QCOMPARE(FReported, QStringList{"x"});
    }

private:
    QStringList FReported;
};

QTEST_GUILESS_MAIN(TestHandlerGuard)
#include "tst_handlerguard.moc"
