/*
 * Reads a data set packet from base64 text arriving in pieces split anywhere. Feed carries an
 * unfinished group of four in FBase64Rest, Decode turns whole groups into bytes and notes padding,
 * and Inflate runs them through zlib in InflateBytes chunks straight into the CBOR reader,
 * counting the total against FMaxInflatedBytes. Finish decodes the last group, requires the zlib
 * stream to have ended and takes the data set from the CBOR reader. Failures go to Damaged.
 */
#include "platform/data/DataSetPacketReader.h"

#include "platform/data/PacketDamage.h"

#include <zlib.h>

namespace PacketCodec {

namespace {

// What zlib hands out at a time: large enough that the rows are read in long runs.
constexpr qsizetype InflateBytes = 256 * 1024;

} // namespace

struct TDataSetPacketReader::TInflater
{
    z_stream stream{};
    QByteArray out = QByteArray(InflateBytes, Qt::Uninitialized);
    qsizetype inflated = 0;
    bool ended = false;

    TInflater()
    {
        if (inflateInit(&stream) != Z_OK)
            Damaged("zlib");
    }
    ~TInflater() { inflateEnd(&stream); }
};

TDataSetPacketReader::TDataSetPacketReader(qsizetype AMaxInflatedBytes)
    : FInflater(std::make_unique<TInflater>()), FMaxInflatedBytes(AMaxInflatedBytes)
{
}

TDataSetPacketReader::~TDataSetPacketReader() = default;

void TDataSetPacketReader::Feed(QByteArrayView ABase64)
{
    if (ABase64.isEmpty())
        return;
    // Padding only ever ends the text, so any text after a padded group is damage.
    if (FPadded)
        Damaged("base64");
    if (!FBase64Rest.isEmpty()) {
        // Completes the carried group first: with "QU" carried and "JDRA" fed, "JD" completes
        // "QUJD", which is decoded, and "RA" is carried.
        const qsizetype missing = std::min(4 - FBase64Rest.size(), ABase64.size());
        FBase64Rest.append(ABase64.first(missing));
        ABase64 = ABase64.sliced(missing);
        if (FBase64Rest.size() < 4)
            return;
        Decode(std::exchange(FBase64Rest, {}));
        if (FPadded && !ABase64.isEmpty())
            Damaged("base64");
    }
    const qsizetype whole = ABase64.size() - ABase64.size() % 4;
    Decode(ABase64.first(whole));
    FBase64Rest = ABase64.sliced(whole).toByteArray();
}

void TDataSetPacketReader::Decode(QByteArrayView AWholeGroups)
{
    if (AWholeGroups.isEmpty())
        return;
    // Only the last group may end in '='; Feed rejects anything fed after it.
    FPadded = AWholeGroups.back() == '=';
    // Read where it stands: a packet runs to megabytes.
    const QByteArray text = QByteArray::fromRawData(AWholeGroups.data(), AWholeGroups.size());
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        Damaged("base64");
    Inflate(*decoded);
}

void TDataSetPacketReader::Inflate(QByteArrayView ACompressed)
{
    TInflater& inflater = *FInflater;
    z_stream& stream = inflater.stream;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(ACompressed.data()));
    stream.avail_in = uInt(ACompressed.size());
    // On while input is left, or while zlib filled the buffer and may hold more.
    bool filled = true;
    while (stream.avail_in > 0 || filled) {
        if (inflater.ended) {
            if (stream.avail_in > 0)
                Damaged("zlib"); // bytes after the end of the stream
            return;
        }
        stream.next_out = reinterpret_cast<Bytef*>(inflater.out.data());
        stream.avail_out = uInt(InflateBytes);
        const int status = inflate(&stream, Z_NO_FLUSH);
        // zlib can make no progress with this input; the rest comes with the next Feed.
        if (status == Z_BUF_ERROR)
            return; // nothing to do until more input comes
        if (status != Z_OK && status != Z_STREAM_END)
            Damaged("zlib");
        inflater.ended = status == Z_STREAM_END;
        filled = stream.avail_out == 0;
        const qsizetype produced = InflateBytes - qsizetype(stream.avail_out);
        inflater.inflated += produced;
        // Checked per chunk, before the chunk reaches the CBOR reader.
        if (inflater.inflated > FMaxInflatedBytes)
            Damaged("zu groß");
        FCbor.Feed(QByteArrayView(inflater.out).first(produced));
    }
}

TDataSetColumns TDataSetPacketReader::Finish()
{
    if (!FBase64Rest.isEmpty())
        Decode(std::exchange(FBase64Rest, {}));
    // Input that ends before the zlib stream's end is a packet cut short.
    if (!FInflater->ended)
        Damaged("zlib");
    return FCbor.Finish();
}

} // namespace PacketCodec
