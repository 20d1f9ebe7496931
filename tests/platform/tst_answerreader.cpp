/*
 * Checks TDataSetAnswerReader against the whole-text path. An answer is cut into slices of each
 * size in Steps and handed to Take one slice after another. Finish then gives the named tables,
 * which must match what TServerMethodProxy::FirstResult and PacketCodec::DataSetListFromText make
 * of the same text. One test passes a row handler to the reader's constructor and follows where
 * the rows go. Another feeds damaged answers and expects, for every slice size, an EZQError whose
 * fixed German message names the kind of damage.
 */
#include "platform/data/PacketCodec.h"
#include "platform/rest/DataSetAnswerReader.h"
#include "platform/rest/ServerMethodProxy.h"
#include "util/ZQError.h"

#include <QTest>

namespace {

// Three hundred numbered rows, each name with a slash and a non-ASCII letter; every case below
// uses the packet built from them.
TDataSetRows customers()
{
    TDataSetRows rows;
    rows.fields = {{"id", TFieldType::Integer, true, true}, {"customername", TFieldType::Text}};
    for (int i = 1; i <= 300; ++i)
        rows.rows.append({i, QStringLiteral("Kunde %1 / Müller").arg(i)});
    return rows;
}

// The packet with every "/" escaped, as some JSON writers put it.
QByteArray escapedSlashes(QByteArray APacket)
{
    // APacket is taken by value, so replace edits only this copy and the caller's packet keeps its
    // plain slashes.
    return APacket.replace("/", "\\/");
}

// The answer read by the reader from pieces of AStep bytes: its tables as rows, or the error it raised.
QList<QPair<QString, TDataSetRows>> readInPieces(const QByteArray& AAnswer, qsizetype AStep)
{
    // Built without a handler, so the rows stay in the reader and come back from Finish.
    TDataSetAnswerReader reader;
    // The last slice takes only what is left: a 250-byte answer read with step 100 goes in as 100,
    // 100 and 50 bytes.
    for (qsizetype at = 0; at < AAnswer.size(); at += AStep)
        reader.Take(QByteArrayView(AAnswer).sliced(at, std::min(AStep, AAnswer.size() - at)));
    QList<QPair<QString, TDataSetRows>> tables;
    // Only fields and rows are kept, so the tables compare as plain values with those of the
    // whole-text read.
    for (const auto& [name, columns] : reader.Finish())
        tables.append({name, {columns.fields, columns.ToRows().rows}});
    return tables;
}

// From single bytes, which split every token and escape, up to 1 << 20 = 1048576 bytes per piece.
const QList<qsizetype> Steps = {1, 3, 100, 1 << 20};

} // namespace

// The answer of getOneTable read while it arrives: whatever the pieces, the tables are those the whole text
// gives, and a damaged answer is reported by Finish, never by throwing out of the connection's loop.
class TestAnswerReader : public QObject
{
    Q_OBJECT

private slots:
    void answersGiveTheirTables_data()
    {
        const QByteArray packet = PacketCodec::EncodeDataSet(customers());
        // The escaped-slashes case only tests something if the packet holds a slash to escape.
        QVERIFY(packet.contains('/'));
        const QByteArray other = PacketCodec::EncodeDataSet({});
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("names");
        QTest::addRow("compact") << "{\"result\":[{\"Customer\":\"" + packet + "\"}]}"
                                 << QStringList{"Customer"};
        QTest::addRow("spaced, slashes escaped")
            << " {\n \"result\" : [ { \"Kunde \xc3\xa4\" :\t\"" + escapedSlashes(packet) + "\" } ] }\n"
            << QStringList{"Kunde ä"};
        // The names must come back in the answer's order, B before A, not sorted.
        QTest::addRow("two tables") << "{\"result\":[{\"B\":\"" + packet + "\",\"A\":\"" + other + "\"}]}"
                                    << QStringList{"B", "A"};
        // Forms the reader does not follow while they arrive: read whole at the end.
        QTest::addRow("result not first")
            << "{\"x\":1,\"result\":[{\"C\":\"" + packet + "\"}]}" << QStringList{"C"};
        QTest::addRow("escaped name")
            << "{\"result\":[{\"C\\u0041\":\"" + packet + "\"}]}" << QStringList{"CA"};
        // A null in the result gives no table at all.
        QTest::addRow("null") << QByteArray("{\"result\":[null]}") << QStringList{};
    }

    void answersGiveTheirTables()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, names);
        // The whole text read the way every other answer is.
        const TDecodedDataSetList whole =
            PacketCodec::DataSetListFromText(TServerMethodProxy::FirstResult(answer));
        for (const qsizetype step : Steps) {
            const auto tables = readInPieces(answer, step);
            QStringList read;
            for (qsizetype i = 0; i < tables.size(); ++i) {
                read << tables[i].first;
                // Rows are matched by position, so the reader must give the tables in the same
                // order as the whole-text read.
                QCOMPARE(tables[i].second.rows, whole[i].second.ToRows().rows);
            }
            // Checked after the rows as well, so a reader that gives too few tables fails here
            // even though the loop above ran fewer times.
            QCOMPARE(read, names);
        }
    }

    // A caller that passes rows on gets them while they come, in order, each once, and keeps none.
    void rowsGoToTheHandlerWhileTheyCome_data()
    {
        const QByteArray packet = PacketCodec::EncodeDataSet(customers());
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("inPieces");
        QTest::addRow("read while it arrives")
            << "{\"result\":[{\"A\":\"" + packet + "\",\"B\":\"" + packet + "\"}]}" << true;
        QTest::addRow("read whole at the end")
            << "{\"x\":0,\"result\":[{\"A\":\"" + packet + "\",\"B\":\"" + packet + "\"}]}" << false;
    }

    void rowsGoToTheHandlerWhileTheyCome()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, inPieces);
        QList<TRowValues> rows[2];
        int handOvers = 0;
        TDataSetAnswerReader reader([&](qsizetype AIndex, const TDataSetColumns& ARows) {
            QVERIFY(AIndex == 0 || AIndex == 1);
            rows[AIndex] += ARows.ToRows().rows;
            ++handOvers;
        });
        for (qsizetype at = 0; at < answer.size(); at += 64)
            reader.Take(QByteArrayView(answer).sliced(at, std::min<qsizetype>(64, answer.size() - at)));
        const TDecodedDataSetList sets = reader.Finish();
        QCOMPARE(sets.size(), 2);
        QCOMPARE(sets[1].second.fields, customers().fields);
        // Rows handed to the handler are not kept: both tables come back from Finish with their
        // fields but no rows.
        QCOMPARE(sets[0].second.columns.RowCount() + sets[1].second.columns.RowCount(), 0);
        QCOMPARE(rows[0], customers().rows);
        QCOMPARE(rows[1], customers().rows);
        // Read whole at the end, each table goes over in one batch, two in all; read while it
        // arrives, the rows go in several batches, so more than two.
        QCOMPARE(handOvers > 2, inPieces);
    }

    void damagedAnswersAreReportedAtTheEnd_data()
    {
        const QByteArray packet = PacketCodec::EncodeDataSet(customers());
        // Every case but the last is a well-formed answer up to the opening quote of the packet.
        const QByteArray start = "{\"result\":[{\"Customer\":\"";
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("error");
        QTest::addRow("cut in the packet") << start + packet.left(packet.size() / 2)
                                           << "Das Datenpaket des Servers ist beschädigt (unvollständig).";
        // The packet and the result array are closed, but the outer object is not.
        QTest::addRow("cut after the packet")
            << start + packet + "\"}]"
            << "Das Datenpaket des Servers ist beschädigt (Container erwartet).";
        QTest::addRow("text after the end")
            << start + packet + "\"}]}x"
            << "Das Datenpaket des Servers ist beschädigt (Container erwartet).";
        // A JSON escape inside the packet that decodes to a character base64 does not use.
        QTest::addRow("an escape base64 has not") << start + packet.left(8) + "\\n" + packet.mid(8) + "\"}]}"
                                                  << "Das Datenpaket des Servers ist beschädigt (base64).";
        // The packet's start is replaced so that the text stays base64 but its content is refused
        // by zlib, as the message says.
        QTest::addRow("damaged packet") << start + "eJ" + packet.mid(6) + "\"}]}"
                                        << "Das Datenpaket des Servers ist beschädigt (zlib).";
        QTest::addRow("no result") << QByteArray("{\"error\":\"x\"}")
                                   << "Die Antwort des Servers ist ungültig.";
    }

    void damagedAnswersAreReportedAtTheEnd()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, error);
        for (const qsizetype step : Steps) {
            try {
                // Every step must raise the error, whether from Take or from Finish; a run that
                // returns fails the test.
                readInPieces(answer, step);
                QFAIL("a damaged answer must be refused");
            } catch (const EZQError& refusal) {
                QCOMPARE(refusal.Message(), error);
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestAnswerReader)
#include "tst_answerreader.moc"
