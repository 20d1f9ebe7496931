// Decoding the CBOR of a data-set packet into a column store: the reader the client uses, made for this
// one layout, beside Qt's QCborStreamReader reading the same bytes into the same store (its texts come as
// UTF-16 and go back to UTF-8 for the store). The figure behind keeping the reader of our own
// (docs/architecture.md).
//   bench_packetdecode [ROUNDS] [ROWS]     (ROWS 100000 by default)
#include "bench/Median.h"
#include "platform/data/DataSetDecoder.h"
#include "platform/data/DataSetEncoder.h"

#include <QCborStreamReader>
#include <QCoreApplication>
#include <QDateTime>
#include <cstdio>

namespace {

const TFieldDefs Fields = {
    {"id", TFieldType::Integer, true}, {"customername", TFieldType::Text}, {"street", TFieldType::Text},
    {"city", TFieldType::Text},        {"phone", TFieldType::Text},        {"email", TFieldType::Text},
    {"remark", TFieldType::Text},      {"created", TFieldType::DateTime},  {"active", TFieldType::Boolean}};

// The CBOR of ARows customers, as the server writes it, unpacked from the packet's base64 and zlib.
QByteArray customersCbor(int ARows)
{
    PacketCodec::TDataSetEncoder encoder(Fields);
    for (int row = 0; row < ARows; ++row) {
        encoder.AddInteger(row + 1);
        encoder.AddText(QStringLiteral("Praxis Dr. Müller %1").arg(row).toUtf8());
        encoder.AddText(QStringLiteral("Hafenstraße %1").arg(row % 200).toUtf8());
        encoder.AddText(row % 3 == 0 ? "Kiel" : "Hamburg");
        encoder.AddText(QStringLiteral("0431 %1").arg(100000 + row).toUtf8());
        encoder.AddText(QStringLiteral("praxis%1@example.de").arg(row).toUtf8());
        if (row % 4 == 0)
            encoder.AddText("Termin nur vormittags");
        else
            encoder.AddNull();
        encoder.AddDateTime("2026-11-02T09:00:00.000");
        encoder.AddBoolean(row % 7 != 0);
        encoder.EndRow();
    }
    const QByteArray zlib = QByteArray::fromBase64(encoder.Finish());
    // qUncompress wants the length in front; it grows its buffer when the hint is short.
    const quint32 hint = quint32(zlib.size()) * 4;
    const char length[4] = {char(hint >> 24), char(hint >> 16), char(hint >> 8), char(hint)};
    return qUncompress(QByteArray(length, 4) + zlib);
}

QString stringOf(QCborStreamReader& AReader)
{
    QString text;
    auto chunk = AReader.readString();
    for (; chunk.status == QCborStreamReader::Ok; chunk = AReader.readString())
        text += chunk.data;
    return text;
}

// The same layout read with Qt's stream reader; no checks beyond Qt's own.
TColumnStore qtDecode(const QByteArray& ACbor)
{
    QList<TFieldType> types;
    for (const TFieldDef& field : Fields)
        types << field.type;
    TColumnStore store(types);
    QCborStreamReader reader(ACbor);
    reader.enterContainer();
    reader.next(); // the fields, known here
    reader.enterContainer();
    while (reader.hasNext()) {
        reader.enterContainer();
        while (reader.hasNext()) {
            if (reader.isInteger()) {
                store.AddInteger(reader.toInteger());
                reader.next();
            } else if (reader.isString()) {
                store.AddText(stringOf(reader).toUtf8());
            } else if (reader.isTag()) {
                reader.next();
                store.AddDateTime(QDateTime::fromString(stringOf(reader), Qt::ISODateWithMs));
            } else if (reader.isBool()) {
                store.AddBoolean(reader.toBool());
                reader.next();
            } else {
                store.AddNull();
                reader.next();
            }
        }
        reader.leaveContainer();
        store.EndRow();
    }
    return store;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const int rounds = argc > 1 ? std::clamp(QString::fromLocal8Bit(argv[1]).toInt(), 1, 50) : 7;
    const int rows = argc > 2 ? std::clamp(QString::fromLocal8Bit(argv[2]).toInt(), 1000, 2000000) : 100000;
    const QByteArray cbor = customersCbor(rows);
    qsizetype ours = 0, qts = 0;
    const TPairedTimes times = MedianPaired(
        rounds,
        [&] {
            PacketCodec::TDataSetCborReader reader;
            reader.Feed(cbor);
            ours = reader.Finish().columns.RowCount();
        },
        [&] { qts = qtDecode(cbor).RowCount(); });
    if (ours != rows || qts != rows)
        qFatal("decoded %lld and %lld rows of %d", qlonglong(ours), qlonglong(qts), rows);
    std::printf("median of %d rounds, %d rows, %.1f MiB of CBOR\n", rounds, rows, cbor.size() / 1048576.0);
    std::printf("%-40s %10.1f ms   %-36s %10.1f ms   ratio %6.2f\n", "the client's data-set reader",
                times.measured, "QCborStreamReader into the same store", times.reference, times.ratio);
    return 0;
}
