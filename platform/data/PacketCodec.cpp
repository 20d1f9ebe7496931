/*
 * Packs data sets and change logs for transfer as CBOR, deflated with zlib and written as base64,
 * and gathers such packets into JSON objects keyed by name. A change log is an array of
 * four-element arrays holding kind, key, new values and originals. TPacketReader reads it back,
 * checking each item's kind and each container's end, and Inflate caps how far a packet may
 * expand. Data sets go through TDataSetEncoder and TDataSetPacketReader. Malformed input is passed
 * to Damaged with a short reason.
 */
#include "platform/data/PacketCodec.h"

#include "platform/data/DataSetPacketReader.h"
#include "platform/data/PacketDamage.h"
#include "platform/json/JsonScanner.h"
#include "util/ZQError.h"

#include <QCborStreamReader>
#include <QCborStreamWriter>
#include <QDateTime>
#include <zlib.h>

namespace {

using PacketCodec::Damaged;

void writeValue(QCborStreamWriter& AWriter, const QVariant& AValue)
{
    // Null and invalid values are both written as CBOR null.
    if (AValue.isNull()) {
        AWriter.append(nullptr);
        return;
    }
    switch (AValue.typeId()) {
    case QMetaType::Bool:
        AWriter.append(AValue.toBool());
        break;
    // All integer kinds are written as 64-bit integers, and value() gives them back as qint64.
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        AWriter.append(AValue.toLongLong());
        break;
    case QMetaType::QDateTime:
        // A moment is written as ISO text under the date-time tag, which value() requires when
        // reading.
        AWriter.append(QCborKnownTags::DateTimeString);
        AWriter.append(AValue.toDateTime().toString(Qt::ISODateWithMs));
        break;
    // Any other type is written as its text, so it is read back as a string.
    default:
        AWriter.append(AValue.toString());
        break;
    }
}

void writeValueMap(QCborStreamWriter& AWriter, const QMap<QString, QVariant>& AValues)
{
    AWriter.startMap(AValues.size());
    for (auto it = AValues.constBegin(); it != AValues.constEnd(); ++it) {
        AWriter.append(it.key());
        writeValue(AWriter, it.value());
    }
    AWriter.endMap();
}

// Reads what the writer above wrote, checking each item's kind and never trusting a claimed length.
class TPacketReader
{
public:
    explicit TPacketReader(const QByteArray& AData) : FReader(AData), FSize(AData.size()) {}

    // The number of elements, or -1 for an indefinite array.
    qint64 enterArray() { return enter(FReader.isArray(), "Liste erwartet"); }
    qint64 enterMap() { return enter(FReader.isMap(), "Tabelle erwartet"); }

    // hasNext turns false after a stream error, so loops stop and check or finish report the
    // error.
    bool hasNext() { return FReader.lastError() == QCborError::NoError && FReader.hasNext(); }

    void leave()
    {
        // A container must end right after its last element; leftover elements count as damage.
        if (FReader.hasNext() || !FReader.leaveContainer())
            Damaged("Ende erwartet");
    }

    QString text()
    {
        if (!FReader.isString())
            Damaged("Text erwartet");
        // A string may arrive in several chunks, which are joined until the string ends.
        QString result;
        auto chunk = FReader.readString();
        while (chunk.status == QCborStreamReader::Ok) {
            result += chunk.data;
            chunk = FReader.readString();
        }
        if (chunk.status == QCborStreamReader::Error)
            Damaged("Text");
        return result;
    }

    quint64 unsignedNumber()
    {
        if (!FReader.isUnsignedInteger())
            Damaged("Zahl erwartet");
        const quint64 number = FReader.toUnsignedInteger();
        FReader.next();
        return number;
    }

    QVariant value()
    {
        switch (FReader.type()) {
        case QCborStreamReader::UnsignedInteger:
        case QCborStreamReader::NegativeInteger: {
            const qint64 number = FReader.toInteger();
            // A negative CBOR integer that reads as non-negative lies beyond the range of qint64
            // and is refused.
            if (FReader.isNegativeInteger() && number >= 0)
                Damaged("Zahl zu groß");
            FReader.next();
            return number;
        }
        case QCborStreamReader::SimpleType:
            if (FReader.isNull()) {
                FReader.next();
                return {};
            }
            if (FReader.isFalse() || FReader.isTrue()) {
                const bool flag = FReader.isTrue();
                FReader.next();
                return flag;
            }
            Damaged("Wert");
        case QCborStreamReader::String:
            return text();
        case QCborStreamReader::Tag: {
            // Only the date-time tag is accepted, the one writeValue uses.
            if (FReader.toTag() != QCborKnownTags::DateTimeString)
                Damaged("Wert");
            FReader.next();
            // A moment that cannot be read is missing, not a reason to refuse the whole table.
            const QDateTime moment = QDateTime::fromString(text(), Qt::ISODateWithMs);
            return moment.isValid() ? QVariant(moment) : QVariant();
        }
        // Maps, arrays, floating-point numbers and byte strings are not values here.
        default:
            Damaged("Wert");
        }
    }

    QMap<QString, QVariant> valueMap()
    {
        QMap<QString, QVariant> values;
        // Keys must be texts; with a duplicate key, the later value wins.
        enterMap();
        while (hasNext()) {
            const QString key = text();
            values.insert(key, value());
        }
        leave();
        return values;
    }

    void finish()
    {
        if (FReader.lastError() != QCborError::NoError)
            Damaged("CBOR");
        // The reader stops at the end of the first item; anything after it is damage.
        if (FReader.currentOffset() != FSize)
            Damaged("Daten nach dem Ende");
    }

    void check()
    {
        if (FReader.lastError() != QCborError::NoError)
            Damaged("CBOR");
    }

private:
    qint64 enter(bool AExpected, const char* AWhat)
    {
        if (!AExpected)
            Damaged(AWhat);
        // Each element takes at least one byte, so a claimed length above the packet's size cannot
        // be genuine and is refused before it is used.
        const qint64 length = FReader.isLengthKnown() ? qint64(FReader.length()) : -1;
        if (length > FSize)
            Damaged("Länge");
        FReader.enterContainer();
        return length;
    }

    QCborStreamReader FReader;
    qint64 FSize;
};

QByteArray toBase64(const QByteArray& ACbor)
{
    return PacketCodec::Deflate(ACbor).toBase64();
}

QByteArray fromBase64(QByteArrayView ABase64, qsizetype AMaxInflatedBytes = PacketCodec::MaxInflatedBytes)
{
    // Read where it stands: a packet runs to megabytes.
    const QByteArray text = QByteArray::fromRawData(ABase64.data(), ABase64.size());
    // Any character outside base64 counts as damage instead of being skipped.
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        Damaged("base64");
    return PacketCodec::Inflate(*decoded, AMaxInflatedBytes);
}

// A container: one member per entry, its name the key and its packet the value.
template <class T, class TEncode>
QJsonObject containerToJson(const QList<QPair<QString, T>>& AList, TEncode AEncode)
{
    QJsonObject object;
    // Each packet is base64, which Latin-1 holds unchanged.
    for (const auto& [name, entry] : AList)
        object.insert(name, QString::fromLatin1(AEncode(entry)));
    return object;
}

template <class T, class TDecode>
QList<QPair<QString, T>> containerFromMembers(const QList<QPair<QString, QJsonValue>>& AMembers,
                                              TDecode ADecode)
{
    QList<QPair<QString, T>> list;
    for (const auto& [name, packet] : AMembers) {
        // A member that is not text counts as damage.
        if (!packet.isString())
            Damaged("Datenpaket erwartet");
        list.append({name, ADecode(packet.toString().toLatin1())});
    }
    return list;
}

template <class T, class TDecode>
QList<QPair<QString, T>> containerFromJson(const QJsonValue& AValue, TDecode ADecode)
{
    if (!AValue.isObject())
        Damaged("Container erwartet");
    QList<QPair<QString, QJsonValue>> members;
    const QJsonObject object = AValue.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        members.append({it.key(), it.value()});
    return containerFromMembers<T>(members, ADecode);
}

} // namespace

namespace PacketCodec {

QByteArray Deflate(const QByteArray& AData)
{
    // compressBound gives the largest possible output, so the buffer is cut to the real size
    // afterwards.
    uLongf size = compressBound(uLong(AData.size()));
    QByteArray compressed(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(compressed.data()), &size,
                  reinterpret_cast<const Bytef*>(AData.constData()), uLong(AData.size()),
                  PacketLevel) != Z_OK)
        throw EZQError(QStringLiteral("Das Datenpaket kann nicht gepackt werden."));
    compressed.resize(qsizetype(size));
    return compressed;
}

QByteArray Inflate(QByteArrayView AData, qsizetype AMaxBytes)
{
    z_stream stream{};
    // A zero-initialised stream lets zlib use its default allocators.
    if (inflateInit(&stream) != Z_OK)
        Damaged("zlib");
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(AData.data()));
    stream.avail_in = uInt(AData.size());
    QByteArray result;
    constexpr qsizetype Chunk = 256 * 1024;
    int status = Z_OK;
    // Output grows 256 KiB at a time until the stream ends or fails, or until it passes AMaxBytes,
    // which is reported as too large.
    while (status == Z_OK) {
        const qsizetype before = result.size();
        result.resize(before + Chunk);
        stream.next_out = reinterpret_cast<Bytef*>(result.data() + before);
        stream.avail_out = uInt(Chunk);
        status = inflate(&stream, Z_NO_FLUSH);
        // The unused rest of the chunk is cut off: 100 KiB of output leaves avail_out at 156 KiB.
        result.resize(before + Chunk - qsizetype(stream.avail_out));
        if (result.size() > AMaxBytes)
            status = Z_MEM_ERROR;
    }
    // The stream must reach its end and use all of its input, so bytes after the deflate data
    // count as damage.
    const bool complete = status == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    if (!complete)
        Damaged(status == Z_MEM_ERROR ? "zu groß" : "zlib");
    return result;
}

QByteArray EncodeDataSet(const TDataSetRows& ADataSet)
{
    TDataSetEncoder encoder(ADataSet.fields);
    for (const TRowValues& row : ADataSet.rows) {
        for (const QVariant& value : row)
            encoder.AddValue(value);
        encoder.EndRow();
    }
    return encoder.Finish();
}

TDataSetColumns DecodeDataSetColumns(QByteArrayView ABase64)
{
    // The reader gets the base64 text and caps the inflated size at MaxInflatedBytes.
    TDataSetPacketReader reader(MaxInflatedBytes);
    reader.Feed(ABase64);
    return reader.Finish();
}

TDataSetRows DecodeDataSet(QByteArrayView ABase64)
{
    return DecodeDataSetColumns(ABase64).ToRows();
}

QByteArray EncodeChangeLog(const TChangeLog& ALog)
{
    QByteArray cbor;
    QCborStreamWriter writer(&cbor);
    writer.startArray(ALog.size());
    for (const TDelta& delta : ALog) {
        writer.startArray(4);
        writer.append(quint64(delta.kind));
        writeValue(writer, delta.key);
        writeValueMap(writer, delta.values);
        writeValueMap(writer, delta.originals);
        writer.endArray();
    }
    writer.endArray();
    return toBase64(cbor);
}

TChangeLog DecodeChangeLog(QByteArrayView ABase64, qsizetype AMaxInflatedBytes)
{
    TPacketReader reader(fromBase64(ABase64, AMaxInflatedBytes));
    TChangeLog log;
    reader.enterArray();
    while (reader.hasNext()) {
        // Each change must be an array of exactly four elements; an indefinite array gives -1 and
        // is refused.
        if (reader.enterArray() != 4)
            Damaged("Änderung");
        TDelta delta;
        const quint64 kind = reader.unsignedNumber();
        // Delete is the highest kind accepted.
        if (kind > quint64(TDelta::TKind::Delete))
            Damaged("Änderung");
        delta.kind = TDelta::TKind(kind);
        delta.key = reader.value();
        delta.values = reader.valueMap();
        delta.originals = reader.valueMap();
        reader.leave();
        log.append(delta);
    }
    // check reports a stream error that ended the loop before leave and finish run.
    reader.check();
    reader.leave();
    // finish refuses any bytes after the outer array.
    reader.finish();
    return log;
}

QJsonObject DataSetListToJson(const TDataSetList& AList)
{
    return containerToJson(AList, EncodeDataSet);
}

TDecodedDataSetList DataSetListFromText(QByteArrayView AJson)
{
    // A JSON null stands for an empty list.
    if (AJson.trimmed() == "null")
        return {};
    const auto members = JsonScanner::ObjectStringMembers(AJson);
    // Text the scanner cannot read as an object of string members counts as damage.
    if (!members)
        Damaged("Container erwartet");
    TDecodedDataSetList list;
    for (const auto& [name, packet] : *members)
        list.append({name, DecodeDataSetColumns(packet)});
    return list;
}

QJsonObject DeltaListToJson(const TDeltaList& AList)
{
    return containerToJson(AList, EncodeChangeLog);
}

TDeltaList DeltaListFromJson(const QJsonValue& AValue, qsizetype AMaxInflatedBytes)
{
    // The lambda carries the size cap into the decoding of each packet.
    return containerFromJson<TChangeLog>(
        AValue, [&](QByteArrayView ABase64) { return DecodeChangeLog(ABase64, AMaxInflatedBytes); });
}

} // namespace PacketCodec
