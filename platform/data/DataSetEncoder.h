#pragma once

#include "platform/data/FieldDef.h"

#include <QByteArray>
#include <QByteArrayView>
#include <functional>
#include <memory>
#include <string>

namespace PacketCodec {

// The zlib level of packets: chosen by measurement (docs/protocol.md); every level inflates alike.
constexpr int PacketLevel = 3;

// Writes a data set packet row by row, so that a server can stream rows into it without building them
// first: the CBOR is written by hand into a small buffer and compressed whenever the buffer fills. Each row
// takes exactly one value per field, then EndRow. With a sink, the compression of a packet that outgrows
// the buffer runs on a thread of its own beside the rows' reading (at most two buffers wait for it).
class TDataSetEncoder
{
public:
    // The packet's text handed out while it is written: base64 of whole groups of three compressed bytes,
    // so that the pieces and what Finish returns, put together, are the packet.
    using TPieceSink = std::function<void(QByteArray ABase64)>;

    // Without a sink the whole packet is kept for Finish; with one, a piece goes out whenever APieceBytes
    // of compressed bytes are waiting.
    explicit TDataSetEncoder(const TFieldDefs& AFields, TPieceSink ASink = {}, qsizetype APieceBytes = 0);
    ~TDataSetEncoder();
    TDataSetEncoder(const TDataSetEncoder&) = delete;
    TDataSetEncoder& operator=(const TDataSetEncoder&) = delete;

    void AddNull();
    void AddInteger(qint64 AValue);
    void AddBoolean(bool AValue);
    void AddText(QByteArrayView AUtf8);
    void AddDateTime(QByteArrayView AIsoText);
    void AddValue(const QVariant& AValue);
    void EndRow();
    // The bytes written so far, before compression.
    qsizetype Size() const { return FWritten + qsizetype(FCbor.size()); }
    // The packet (base64 of the zlib stream of the CBOR), or with a sink the rest of it after the pieces.
    QByteArray Finish();

private:
    struct TDeflater;
    class TBackgroundDeflater;

    void StartRowIfNeeded();
    void Head(quint8 AMajor, quint64 AValue);
    void Text(QByteArrayView AUtf8);
    void Compress(bool AFinish);
    // Hands the full buffer to the thread that compresses it, and takes what it has compressed so far.
    void CompressBeside();
    void HandOutPiece();

    std::string FCbor; // appending single bytes to it costs next to nothing
    qsizetype FWritten = 0;
    std::unique_ptr<TDeflater> FDeflater;
    std::unique_ptr<TBackgroundDeflater> FBackground; // uses FDeflater's stream once it exists
    TPieceSink FSink;
    qsizetype FPieceBytes;
    qsizetype FFieldCount;
    bool FInRow = false;
};

} // namespace PacketCodec
