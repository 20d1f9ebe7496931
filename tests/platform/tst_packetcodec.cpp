#include "platform/data/DataSetEncoder.h"
#include "platform/data/DataSetPacketReader.h"
#include "platform/data/PacketCodec.h"
#include "tests/testsupport/ManifoldPacket.h"
#include "util/ZQError.h"

#include <QCborStreamWriter>
#include <QDateTime>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>
#include <zlib.h>

namespace {

TDataSetRows sampleDataSet()
{
    TDataSetRows rows;
    rows.fields = {{"id", TFieldType::Integer, true, true},
                   {"name", TFieldType::Text, false, true},
                   {"active", TFieldType::Boolean},
                   {"changeddate", TFieldType::DateTime},
                   {"customername", TFieldType::Text, false, false, true}};
    rows.rows = {
        {1, "Müller & Söhne \"GmbH\"", true, QDateTime(QDate(2026, 12, 11), QTime(8, 30, 1, 250)), "x"},
        {-2147483647 - 1, QString(), false, QVariant(), "\U0001F600"},
        {2147483647, "", QVariant(), QDateTime(QDate(1999, 1, 1), QTime(0, 0), Qt::UTC), QVariant()}};
    return rows;
}

// Rows of every kind of value, their texts of many lengths and hardly compressible: the packet's CBOR
// runs over several of the inflater's buffers.
TDataSetRows manyRows(int ACount)
{
    QRandomGenerator random(17);
    TDataSetRows rows = sampleDataSet();
    for (int i = 0; i < ACount; ++i) {
        QString text;
        for (int length = int(random.bounded(120)); length > 0; --length)
            text += QChar(u'a' + char16_t(random.bounded(26)));
        rows.rows.append({i, i % 7 == 0 ? QVariant() : QVariant(text + QStringLiteral("ß")), i % 2 == 0,
                          QDateTime(QDate(2026, 1, 1).addDays(i % 365), QTime(i % 24, 0)),
                          QString::number(i)});
    }
    return rows;
}

// A packet read from pieces of AStep characters.
TDataSetRows readInPieces(QByteArrayView APacket, qsizetype AStep)
{
    PacketCodec::TDataSetPacketReader reader(PacketCodec::MaxInflatedBytes);
    for (qsizetype at = 0; at < APacket.size(); at += AStep)
        reader.Feed(APacket.sliced(at, std::min(AStep, APacket.size() - at)));
    TDataSetColumns columns = reader.Finish();
    return {columns.fields, columns.ToRows().rows};
}

QByteArray packed(const QByteArray& ACbor)
{
    return PacketCodec::Deflate(ACbor).toBase64();
}

// A CBOR data set written by hand, for shapes that the encoder never makes.
QByteArray handWritten(const std::function<void(QCborStreamWriter&)>& AWrite)
{
    QByteArray cbor;
    QCborStreamWriter writer(&cbor);
    AWrite(writer);
    return cbor;
}

// A data set of one integer key column "id" of the given type number, whose rows AWriteRows writes.
QByteArray oneColumn(quint64 AType, const std::function<void(QCborStreamWriter&)>& AWriteRows, int ARows = 1)
{
    return handWritten([&](QCborStreamWriter& AWriter) {
        AWriter.startArray(2);
        AWriter.startArray(1);
        AWriter.startArray(3);
        AWriter.append(QStringLiteral("id"));
        AWriter.append(AType);
        AWriter.append(quint64(1));
        AWriter.endArray();
        AWriter.endArray();
        AWriter.startArray(ARows);
        AWriteRows(AWriter);
        AWriter.endArray();
        AWriter.endArray();
    });
}

// A zlib stream that inflates to far more than any packet may hold.
QByteArray zlibBomb()
{
    z_stream stream{};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    const QByteArray zeros(1024 * 1024, '\0');
    QByteArray out(2 * 1024 * 1024, Qt::Uninitialized);
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const qsizetype megabytes = PacketCodec::MaxInflatedBytes / (1024 * 1024) + 8;
    for (qsizetype i = 0; i < megabytes; ++i) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        stream.avail_in = uInt(zeros.size());
        deflate(&stream, i + 1 == megabytes ? Z_FINISH : Z_NO_FLUSH);
    }
    out.resize(out.size() - stream.avail_out);
    deflateEnd(&stream);
    return out;
}

} // namespace

// The storage form of data sets and change logs, and its refusal of hostile packets.
class TestPacketCodec : public QObject
{
    Q_OBJECT

private slots:
    void dataSetRoundTrip()
    {
        const TDataSetRows dataSet = sampleDataSet();
        const QByteArray text = PacketCodec::EncodeDataSet(dataSet);
        QVERIFY(QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors));
        QCOMPARE(PacketCodec::DecodeDataSet(text), dataSet);
        QCOMPARE(PacketCodec::DecodeDataSet(PacketCodec::EncodeDataSet({})), TDataSetRows());
    }

    void changeLogRoundTrip()
    {
        const TChangeLog log = {
            {TDelta::TKind::Insert, {}, {{"name", "Neu"}, {"orga_id", 7}}, {}},
            {TDelta::TKind::Modify,
             12,
             {{"city", "Bonn"}, {"active", false}},
             {{"city", QVariant()}, {"active", true}}},
            {TDelta::TKind::Delete, 13, {}, {}},
        };
        QCOMPARE(PacketCodec::DecodeChangeLog(PacketCodec::EncodeChangeLog(log)), log);
    }

    void containersRoundTrip()
    {
        const TDataSetList sets = {{"Customer", sampleDataSet()}};
        const TDecodedDataSetList decoded =
            PacketCodec::DataSetListFromText(QJsonDocument(PacketCodec::DataSetListToJson(sets)).toJson());
        QCOMPARE(decoded.size(), 1);
        QCOMPARE(decoded.first().first, QStringLiteral("Customer"));
        QCOMPARE(decoded.first().second.ToRows(), sampleDataSet());
        QVERIFY(PacketCodec::DataSetListFromText(" null ").isEmpty());
        QVERIFY_THROWS_EXCEPTION(EZQError, PacketCodec::DataSetListFromText("[]"));
        QVERIFY_THROWS_EXCEPTION(EZQError, PacketCodec::DataSetListFromText("{\"a\":1}"));
    }

    // The first data set is the first in the text, whatever its key.
    void containerEntriesKeepTheirOrder()
    {
        const QByteArray packet = PacketCodec::EncodeDataSet(sampleDataSet());
        const TDecodedDataSetList sets =
            PacketCodec::DataSetListFromText("{\"Zeta\":\"" + packet + "\", \"Alpha\" : \"" + packet + "\"}");
        QCOMPARE(sets.size(), 2);
        QCOMPARE(sets[0].first, QStringLiteral("Zeta"));
        QCOMPARE(sets[1].first, QStringLiteral("Alpha"));
        const TDeltaList deltas = {{"Customer", {{TDelta::TKind::Delete, 5, {}, {}}}}};
        QCOMPARE(PacketCodec::DeltaListFromJson(PacketCodec::DeltaListToJson(deltas)), deltas);
    }

    void hostilePackets_data()
    {
        QTest::addColumn<QByteArray>("packet");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not base64") << QByteArray("@@@@");
        QTest::newRow("not zlib") << QByteArray("plain text").toBase64();
        QTest::newRow("zlib of text") << packed("plain text");
        QTest::newRow("zlib bomb") << zlibBomb().toBase64();
        QTest::newRow("truncated zlib") << PacketCodec::Deflate(QByteArray(1000, 'a')).left(8).toBase64();
        QTest::newRow("zlib with trailing garbage") << (PacketCodec::Deflate("x") + "junk").toBase64();
        QTest::newRow("map instead of list") << packed(handWritten([](QCborStreamWriter& W) {
            W.startMap(0);
            W.endMap();
        }));
        QTest::newRow("claimed length far beyond the data")
            << packed(QByteArray::fromHex("9b7fffffffffffffff"));
        QTest::newRow("unknown column type") << packed(oneColumn(
            9, [](QCborStreamWriter&) {}, 0));
        QTest::newRow("row shorter than the columns") << packed(oneColumn(1, [](QCborStreamWriter& AWriter) {
            AWriter.startArray(0);
            AWriter.endArray();
        }));
        QTest::newRow("text that is not UTF-8") << packed(oneColumn(0, [](QCborStreamWriter& AWriter) {
            AWriter.startArray(1);
            AWriter.appendTextString("\xc3\x28", 2);
            AWriter.endArray();
        }));
        QTest::newRow("floating-point value") << packed(oneColumn(1, [](QCborStreamWriter& AWriter) {
            AWriter.startArray(1);
            AWriter.append(1.5);
            AWriter.endArray();
        }));
    }

    void hostilePackets()
    {
        QFETCH(QByteArray, packet);
        QVERIFY_THROWS_EXCEPTION(EZQError, PacketCodec::DecodeDataSet(packet));
        QVERIFY_THROWS_EXCEPTION(EZQError, PacketCodec::DecodeChangeLog(packet));
    }

    // A text may come in chunks; it is read whole.
    void chunkedTextsAreRead()
    {
        // [[["id", 0, 1]], [[(_ "Mü", "ller")]]]
        const QByteArray cbor = QByteArray::fromHex("82818362696400018181"
                                                    "7f634dc3bc646c6c6572ff");
        const TDataSetRows rows = PacketCodec::DecodeDataSet(packed(cbor));
        QCOMPARE(rows.rows, QList<TRowValues>{{QStringLiteral("Müller")}});
    }

    // A second item after the first is refused, not dropped in silence.
    void trailingItemsAreRefused()
    {
        const TChangeLog first = {{TDelta::TKind::Delete, 5, {}, {}}};
        const TChangeLog second = {{TDelta::TKind::Delete, 6, {}, {}}};
        const QByteArray cbor =
            PacketCodec::Inflate(QByteArray::fromBase64(PacketCodec::EncodeChangeLog(first))) +
            PacketCodec::Inflate(QByteArray::fromBase64(PacketCodec::EncodeChangeLog(second)));
        QVERIFY_THROWS_EXCEPTION(EZQError, PacketCodec::DecodeChangeLog(packed(cbor)));
        const QByteArray dataSet =
            PacketCodec::Inflate(QByteArray::fromBase64(PacketCodec::EncodeDataSet(sampleDataSet())));
        QVERIFY_THROWS_EXCEPTION(EZQError, PacketCodec::DecodeDataSet(packed(dataSet + dataSet)));
        QVERIFY_THROWS_EXCEPTION(EZQError, PacketCodec::DecodeDataSet(packed(dataSet + QByteArray(1, '\0'))));
    }

    // Texts of errors are what they say, umlauts included.
    void errorTextsAreUtf8()
    {
        try {
            PacketCodec::DecodeChangeLog(packed(QByteArray::fromHex("9903e8")));
            QFAIL("a claimed length beyond the data is refused");
        } catch (const EZQError& error) {
            QCOMPARE(error.Message(), QStringLiteral("Das Datenpaket des Servers ist beschädigt (Länge)."));
        }
    }

    // Every cut of a valid packet's CBOR is refused, never misread.
    void everyTruncationIsRefused()
    {
        QByteArray cbor = QByteArray::fromBase64(PacketCodec::EncodeDataSet(sampleDataSet()));
        cbor = PacketCodec::Inflate(cbor);
        for (qsizetype cut = 0; cut < cbor.size(); ++cut)
            QVERIFY_THROWS_EXCEPTION(EZQError, PacketCodec::DecodeDataSet(packed(cbor.left(cut))));
    }

    // A packet read while its text arrives gives what it gives whole, however the pieces split it: inside a
    // base64 group, a zlib block, a row, a text.
    void piecesGiveTheWhole_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("step");
        QTest::addRow("a character at a time") << 40 << 1;
        QTest::addRow("odd pieces") << 8000 << 7;
        QTest::addRow("base64 groups") << 8000 << 4096;
        QTest::addRow("large pieces") << 8000 << 65537;
    }

    void piecesGiveTheWhole()
    {
        QFETCH(int, rows);
        QFETCH(int, step);
        const TDataSetRows dataSet = manyRows(rows);
        const QByteArray packet = PacketCodec::EncodeDataSet(dataSet);
        if (rows > 1000) // more than the inflater hands out at a time
            QVERIFY(PacketCodec::Inflate(QByteArray::fromBase64(packet)).size() > 512 * 1024);
        QCOMPARE(readInPieces(packet, step), dataSet);
    }

    // A row far longer than the inflater's buffer, between short ones, runs over several of them: it is
    // completed from the front of each, and what follows it is read too.
    void rowsLongerThanAPieceAreRead()
    {
        QRandomGenerator random(5);
        TDataSetRows dataSet = sampleDataSet();
        for (const int length : {5, 300000, 7, 700000, 4095, 4097, 3}) {
            QString text(length, Qt::Uninitialized);
            for (QChar& character : text)
                character = QChar(u'a' + char16_t(random.bounded(26)));
            dataSet.rows.append({length, text, true, QVariant(), QString::number(length)});
        }
        const QByteArray packet = PacketCodec::EncodeDataSet(dataSet);
        for (const qsizetype step : {qsizetype(13), qsizetype(65537), packet.size()})
            QCOMPARE(readInPieces(packet, step), dataSet);
    }

    // Counted rows, as other writers send them, are counted across the pieces too.
    void countedRowsInPieces()
    {
        const QByteArray cbor = oneColumn(
            quint64(TFieldType::Integer),
            [](QCborStreamWriter& AWriter) {
                for (int i = 0; i < 300; ++i) {
                    AWriter.startArray(1);
                    AWriter.append(i * 1000);
                    AWriter.endArray();
                }
            },
            300);
        const TDataSetRows whole = PacketCodec::DecodeDataSet(packed(cbor));
        QCOMPARE(whole.rows.size(), 300);
        PacketCodec::TDataSetCborReader reader;
        for (const char byte : cbor)
            reader.Feed(QByteArrayView(&byte, 1));
        QCOMPARE(reader.Finish().ToRows(), whole);
        QCOMPARE(readInPieces(packed(cbor), 1), whole);
    }

    // Pieces cannot make a damaged packet whole: what follows the last group, a cut, bytes after the end.
    void piecesOfDamagedPacketsAreRefused_data()
    {
        const QByteArray packet = PacketCodec::EncodeDataSet(sampleDataSet());
        QTest::addColumn<QByteArray>("text");
        QTest::addRow("a group after the padding") << packet + "QUJD";
        QTest::addRow("cut in the stream") << packet.left(packet.size() / 2 / 4 * 4);
        QTest::addRow("a second stream") << packet + packet;
        QTest::addRow("not base64") << "eJ*" + packet.mid(3);
    }

    void piecesOfDamagedPacketsAreRefused()
    {
        QFETCH(QByteArray, text);
        for (const qsizetype step : {qsizetype(1), qsizetype(5), text.size()})
            QVERIFY_THROWS_EXCEPTION(EZQError, readInPieces(text, step));
    }

    // Damaged packets are refused with the codec's error or read as a well-formed data set (every row as wide
    // as the fields), never anything else; both happen among random damages.
    // A small packet of nulls in thousands of date columns would take gigabytes as rows: it is refused
    // while it is read, in the user's words. (Packets of ordinary tables are read in the tests above.)
    // A packet handed out in pieces, compressed on a thread of its own, is the packet written whole, byte
    // for byte; an encoder given up half way (a sink that fails, a statement stopped) ends its thread.
    void aStreamedPacketIsThePacketWhole()
    {
        const TDataSetRows dataSet = manyRows(20000);
        const auto write = [&](PacketCodec::TDataSetEncoder& AEncoder) {
            for (const QList<QVariant>& row : dataSet.rows) {
                for (const QVariant& value : row)
                    AEncoder.AddValue(value);
                AEncoder.EndRow();
            }
            return AEncoder.Finish();
        };
        PacketCodec::TDataSetEncoder whole(dataSet.fields);
        const QByteArray packet = write(whole);
        QByteArray streamed;
        int pieces = 0;
        PacketCodec::TDataSetEncoder inPieces(
            dataSet.fields,
            [&](QByteArray APiece) {
                streamed += APiece;
                ++pieces;
            },
            4096);
        streamed += write(inPieces);
        QVERIFY2(pieces > 10, qPrintable(QString::number(pieces)));
        QCOMPARE(streamed, packet);
        QCOMPARE(readInPieces(streamed, 65536).rows.size(), dataSet.rows.size());

        PacketCodec::TDataSetEncoder failing(
            dataSet.fields, [](QByteArray) { throw EZQError(QStringLiteral("Der Leser ist fort.")); }, 4096);
        QVERIFY_THROWS_EXCEPTION(EZQError, write(failing));
        {
            PacketCodec::TDataSetEncoder givenUp(
                dataSet.fields, [](QByteArray) {}, 4096);
            for (int row = 0; row < 5000; ++row) {
                for (const QVariant& value : dataSet.rows[row])
                    givenUp.AddValue(value);
                givenUp.EndRow();
            }
        }
    }

    // Read whole or in pieces, and with the rows taken out as they come (a load streamed into its table, or
    // read once to check it): the rows' cost counts over the whole packet.
    void packetsThatWouldTakeAManifoldAreRefused_data()
    {
        QTest::addColumn<qsizetype>("step");
        QTest::addColumn<bool>("takingRows");
        QTest::newRow("whole") << qsizetype(0) << false;
        QTest::newRow("in pieces") << qsizetype(4096) << false;
        QTest::newRow("in pieces, rows taken out") << qsizetype(4096) << true;
    }

    void packetsThatWouldTakeAManifoldAreRefused()
    {
        QFETCH(qsizetype, step);
        QFETCH(bool, takingRows);
        const QByteArray packet = manifoldPacket();
        QVERIFY(packet.size() < 1024 * 1024);
        PacketCodec::TDataSetPacketReader reader(PacketCodec::MaxInflatedBytes);
        try {
            const qsizetype piece = step > 0 ? step : packet.size();
            for (qsizetype at = 0; at < packet.size(); at += piece) {
                reader.Feed(QByteArrayView(packet).sliced(at, std::min(piece, packet.size() - at)));
                if (takingRows)
                    reader.TakeRows();
            }
            reader.Finish();
            QFAIL("read");
        } catch (const EZQError& error) {
            QCOMPARE(error.Message(), QStringLiteral("Die Antwort des Servers bräuchte im Speicher ein "
                                                     "Vielfaches ihrer Größe und wird nicht angenommen."));
        }
    }

    void damagedPacketsAreRefusedOrWellFormed()
    {
        QRandomGenerator random(4711);
        const QByteArray valid =
            PacketCodec::Inflate(QByteArray::fromBase64(PacketCodec::EncodeDataSet(sampleDataSet())));
        int refused = 0;
        int read = 0;
        for (int round = 0; round < 3000; ++round) {
            QByteArray bytes = valid;
            for (int flips = 1 + random.bounded(4); flips > 0; --flips)
                bytes[random.bounded(int(bytes.size()))] = char(random.bounded(256));
            try {
                const TDataSetRows rows = PacketCodec::DecodeDataSet(packed(bytes));
                for (const TRowValues& row : rows.rows)
                    QCOMPARE(row.size(), rows.fields.size());
                ++read;
            } catch (const EZQError&) {
                ++refused;
            }
            QVERIFY_THROWS_EXCEPTION(EZQError, PacketCodec::DecodeChangeLog(packed(bytes)));
        }
        QVERIFY2(refused > 0 && read > 0,
                 qPrintable(QStringLiteral("%1 refused, %2 read").arg(refused).arg(read)));
    }
};

QTEST_GUILESS_MAIN(TestPacketCodec)
#include "tst_packetcodec.moc"
