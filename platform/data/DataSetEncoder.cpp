#include "platform/data/DataSetEncoder.h"

#include "util/ZQError.h"

#include <QDateTime>
#include <QVariant>
#include <zlib.h>

namespace PacketCodec {

namespace {

constexpr quint8 MajorUnsigned = 0, MajorNegative = 1, MajorText = 3, MajorArray = 4, MajorTag = 6;
constexpr char SimpleFalse = char(0xf4), SimpleTrue = char(0xf5), SimpleNull = char(0xf6);
constexpr char IndefiniteArray = char(0x9f), Break = char(0xff);
constexpr quint64 TagDateTimeString = 0;
constexpr quint64 FlagKey = 1, FlagRequired = 2, FlagJoined = 4;
// The CBOR gathered before it is compressed: small enough to stay in the cache.
constexpr qsizetype CompressEvery = 64 * 1024;

[[noreturn]] void cannotPack()
{
    throw EZQError(QStringLiteral("Das Datenpaket kann nicht gepackt werden."));
}

} // namespace

struct TDataSetEncoder::TDeflater
{
    z_stream stream{};
    QByteArray compressed;

    TDeflater()
    {
        if (deflateInit(&stream, PacketLevel) != Z_OK)
            cannotPack();
    }
    ~TDeflater() { deflateEnd(&stream); }
};

TDataSetEncoder::TDataSetEncoder(const TFieldDefs& AFields, TPieceSink ASink, qsizetype APieceBytes)
    : FDeflater(std::make_unique<TDeflater>()), FSink(std::move(ASink)), FPieceBytes(APieceBytes),
      FFieldCount(AFields.size())
{
    FCbor.reserve(std::size_t(CompressEvery) + 4096);
    Head(MajorArray, 2);
    Head(MajorArray, quint64(AFields.size()));
    for (const TFieldDef& field : AFields) {
        Head(MajorArray, 3);
        Text(field.name.toUtf8());
        Head(MajorUnsigned, quint64(field.type));
        Head(MajorUnsigned, (field.key ? FlagKey : 0) | (field.required ? FlagRequired : 0) |
                                (field.joined ? FlagJoined : 0));
    }
    FCbor.push_back(IndefiniteArray); // the rows, as many as come
}

TDataSetEncoder::~TDataSetEncoder() = default;

// The head of a CBOR item in its shortest form, as every encoder writes it.
void TDataSetEncoder::Head(quint8 AMajor, quint64 AValue)
{
    const char major = char(AMajor << 5);
    if (AValue < 24) {
        FCbor.push_back(char(major | char(AValue)));
        return;
    }
    const int bytes = AValue <= 0xff ? 1 : AValue <= 0xffff ? 2 : AValue <= 0xffffffffu ? 4 : 8;
    FCbor.push_back(char(major | char(bytes == 1 ? 24 : bytes == 2 ? 25 : bytes == 4 ? 26 : 27)));
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        FCbor.push_back(char((AValue >> shift) & 0xff));
}

void TDataSetEncoder::Text(QByteArrayView AUtf8)
{
    Head(MajorText, quint64(AUtf8.size()));
    FCbor.append(AUtf8.data(), std::size_t(AUtf8.size()));
}

void TDataSetEncoder::StartRowIfNeeded()
{
    if (!FInRow) {
        Head(MajorArray, quint64(FFieldCount));
        FInRow = true;
    }
}

void TDataSetEncoder::AddNull()
{
    StartRowIfNeeded();
    FCbor.push_back(SimpleNull);
}

void TDataSetEncoder::AddInteger(qint64 AValue)
{
    StartRowIfNeeded();
    // A negative number n is written as -1 - n, which is ~n.
    if (AValue < 0)
        Head(MajorNegative, ~quint64(AValue));
    else
        Head(MajorUnsigned, quint64(AValue));
}

void TDataSetEncoder::AddBoolean(bool AValue)
{
    StartRowIfNeeded();
    FCbor.push_back(AValue ? SimpleTrue : SimpleFalse);
}

void TDataSetEncoder::AddText(QByteArrayView AUtf8)
{
    StartRowIfNeeded();
    Text(AUtf8);
}

void TDataSetEncoder::AddDateTime(QByteArrayView AIsoText)
{
    StartRowIfNeeded();
    Head(MajorTag, TagDateTimeString);
    Text(AIsoText);
}

void TDataSetEncoder::AddValue(const QVariant& AValue)
{
    if (AValue.isNull()) {
        AddNull();
        return;
    }
    switch (AValue.typeId()) {
    case QMetaType::Bool:
        AddBoolean(AValue.toBool());
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        AddInteger(AValue.toLongLong());
        break;
    case QMetaType::QDateTime:
        AddDateTime(AValue.toDateTime().toString(Qt::ISODateWithMs).toUtf8());
        break;
    default:
        AddText(AValue.toString().toUtf8());
        break;
    }
}

void TDataSetEncoder::EndRow()
{
    StartRowIfNeeded();
    FInRow = false;
    if (qsizetype(FCbor.size()) >= CompressEvery) {
        Compress(false);
        if (FSink && FDeflater->compressed.size() >= FPieceBytes)
            HandOutPiece();
    }
}

void TDataSetEncoder::HandOutPiece()
{
    QByteArray& compressed = FDeflater->compressed;
    const qsizetype whole = compressed.size() - compressed.size() % 3;
    QByteArray piece = QByteArray::fromRawData(compressed.constData(), whole).toBase64();
    compressed.remove(0, whole);
    FSink(std::move(piece));
}

void TDataSetEncoder::Compress(bool AFinish)
{
    z_stream& stream = FDeflater->stream;
    QByteArray& out = FDeflater->compressed;
    stream.next_in = reinterpret_cast<Bytef*>(FCbor.data());
    stream.avail_in = uInt(FCbor.size());
    int status = Z_OK;
    do {
        const qsizetype before = out.size();
        const qsizetype room = qsizetype(deflateBound(&stream, stream.avail_in)) + 64;
        out.resize(before + room);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + before);
        stream.avail_out = uInt(room);
        status = deflate(&stream, AFinish ? Z_FINISH : Z_NO_FLUSH);
        out.resize(before + room - qsizetype(stream.avail_out));
        if (status == Z_STREAM_ERROR)
            cannotPack();
    } while (stream.avail_in > 0 || (AFinish && status != Z_STREAM_END));
    FWritten += qsizetype(FCbor.size());
    FCbor.clear(); // keeps its room
}

QByteArray TDataSetEncoder::Finish()
{
    FCbor.push_back(Break);
    Compress(true);
    return FDeflater->compressed.toBase64();
}

} // namespace PacketCodec
