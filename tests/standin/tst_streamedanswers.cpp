#include "platform/rest/RestConnection.h"
#include "server/ZQServerFunctions.h"
#include "tests/testsupport/ServerFixture.h"
#include "util/ZQError.h"

#include <QProcess>
#include <QTest>
#include <QUrl>

namespace {

const QString AllCustomers = QStringLiteral("SELECT * FROM Customer");
// 200,000 rows of a number and a text: more than the server sends whole, and beyond its row bound.
const QString EndlessRows = QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) "
                                           "SELECT x, x || ' Kunde Müller' AS t FROM c");

} // namespace

// Large tables leave the stand-in while it reads their rows, chunked: what arrives is the table, a statement
// refused after the first rows went out cuts the answer off rather than ending it as if whole, and readers
// that go away free the server's threads.
class TestStreamedAnswers : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TServerFixture> FServer;

    // curl fetching a table as the staff user; its arguments before the address are AOptions.
    QProcess* curl(const QString& ASql, const QStringList& AOptions)
    {
        auto* process = new QProcess(this);
        process->start(
            "curl",
            AOptions + QStringList{"-s", "--cacert", FServer->CaFile(), "-u",
                                   "zqxtadmin@zq-software.de:" + QLatin1String(TServerFixture::DemoPassword),
                                   QStringLiteral("https://127.0.0.1:%1/datasnap/rest/TFFunctionsDatabase/"
                                                  "getOneTable/Customer/%2/")
                                       .arg(FServer->RestPort())
                                       .arg(QString::fromLatin1(QUrl::toPercentEncoding(ASql)))});
        return process;
    }

    TDecodedDataSetList read(const QString& ASql)
    {
        auto connection = FServer->ConnectionFor(QStringLiteral("zqxtadmin@zq-software.de"));
        return TFFunctionsDatabaseClient(*connection).getOneTable(QStringLiteral("Customer"), ASql);
    }

private slots:
    void initTestCase()
    {
        FServer = std::make_unique<TServerFixture>(1800, 100000, QStringList{"--query-rows", "150000"});
        QVERIFY2(FServer->Error().isEmpty(), qPrintable(FServer->Error()));
    }

    void largeTablesArriveWhole_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QByteArray>("framing");
        QTest::addRow("all customers") << QString() << QByteArray("Transfer-Encoding: chunked");
        QTest::addRow("a few") << QStringLiteral(" WHERE id < 50") << QByteArray("Content-Length:");
    }

    void largeTablesArriveWhole()
    {
        QFETCH(QString, where);
        QFETCH(QByteArray, framing);
        QProcess* headers = curl(AllCustomers + where, {"-D", "-", "-o", "/dev/null"});
        QVERIFY(headers->waitForFinished(60000));
        QVERIFY2(headers->readAllStandardOutput().contains(framing), "the answer's framing");

        const TDecodedDataSetList sets = read(AllCustomers + where);
        QCOMPARE(sets.size(), 1);
        const TDataSetColumns& customers = sets.first().second;
        const int id = int(std::find_if(customers.fields.begin(), customers.fields.end(),
                                        [](const TFieldDef& AField) { return AField.name == "id"; }) -
                           customers.fields.begin());
        qint64 idSum = 0;
        for (qsizetype row = 0; row < customers.columns.RowCount(); ++row)
            idSum += customers.columns.Value(row, id).toLongLong();
        QCOMPARE(QByteArray::number(customers.columns.RowCount()) + '|' + QByteArray::number(idSum),
                 FServer->Sql("SELECT count(*) || '|' || sum(id) FROM Customer" + where));
    }

    // The client sees an error, never a shorter table; curl sees the chunked body end without its last chunk.
    void aLateRefusalCutsTheAnswer()
    {
        QProcess* cut = curl(EndlessRows, {"-o", "/dev/null"});
        QVERIFY(cut->waitForFinished(60000));
        QCOMPARE(cut->exitCode(), 18); // partial file
        QVERIFY_THROWS_EXCEPTION(EZQError, read(EndlessRows));
        QCOMPARE(read(AllCustomers + " WHERE id=1").first().second.columns.RowCount(), 1);
    }

    // More readers than the server has threads for one user take a large table slowly and go away: the
    // server stops writing for them at once, and the user's next request is answered.
    void readersThatLeaveFreeTheServer()
    {
        QList<QProcess*> readers;
        for (int i = 0; i < 6; ++i)
            readers << curl(AllCustomers, {"-o", "/dev/null", "--limit-rate", "20k", "--max-time", "1"});
        for (QProcess* reader : readers)
            QVERIFY(reader->waitForFinished(30000));
        // Were their answers still held, this request would wait its turn past its bound and be refused.
        QCOMPARE(read(AllCustomers + " WHERE id=2").first().second.columns.RowCount(), 1);
    }
};

QTEST_GUILESS_MAIN(TestStreamedAnswers)
#include "tst_streamedanswers.moc"
