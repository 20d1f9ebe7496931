#pragma once

#include "platform/data/DataSetDecoder.h"

#include <QByteArray>
#include <QByteArrayView>
#include <memory>

namespace PacketCodec {

// A data set packet (base64 of the zlib stream of its CBOR) read while its text arrives: each piece is
// decoded, inflated and its rows read into the column store at once, so that the table is whole the
// moment the packet's last byte is in. The pieces may split the text anywhere.
class TDataSetPacketReader
{
public:
    explicit TDataSetPacketReader(qsizetype AMaxInflatedBytes);
    ~TDataSetPacketReader();
    TDataSetPacketReader(const TDataSetPacketReader&) = delete;
    TDataSetPacketReader& operator=(const TDataSetPacketReader&) = delete;

    void Feed(QByteArrayView ABase64);
    // The data set; EZQError when the packet is damaged, cut short or goes on after its end.
    TDataSetColumns Finish();
    // The rows read so far, taken out; the reader goes on with none.
    TDataSetColumns TakeRows() { return FCbor.TakeRows(); }

private:
    struct TInflater;

    void Decode(QByteArrayView AWholeGroups);
    void Inflate(QByteArrayView ACompressed);

    std::unique_ptr<TInflater> FInflater;
    TDataSetCborReader FCbor;
    QByteArray FBase64Rest; // the characters of an unfinished group of four
    bool FPadded = false;   // the last group has come
    qsizetype FMaxInflatedBytes;
};

} // namespace PacketCodec
