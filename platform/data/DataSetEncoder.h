#pragma once

#include "platform/data/FieldDef.h"

#include <QByteArray>
#include <QByteArrayView>
#include <memory>
#include <string>

namespace PacketCodec {

// The zlib level of packets: chosen by measurement (docs/protocol.md); every level inflates alike.
constexpr int PacketLevel = 3;

// Writes a data set packet row by row, so that a server can stream rows into it without building them
// first: the CBOR is written by hand into a small buffer and compressed whenever the buffer fills. Each row
// takes exactly one value per field, then EndRow.
class TDataSetEncoder
{
public:
    explicit TDataSetEncoder(const TFieldDefs& AFields);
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
    // The packet: base64 of the zlib stream of the CBOR.
    QByteArray Finish();

private:
    struct TDeflater;

    void StartRowIfNeeded();
    void Head(quint8 AMajor, quint64 AValue);
    void Text(QByteArrayView AUtf8);
    void Compress(bool AFinish);

    std::string FCbor; // appending single bytes to it costs next to nothing
    qsizetype FWritten = 0;
    std::unique_ptr<TDeflater> FDeflater;
    qsizetype FFieldCount;
    bool FInRow = false;
};

} // namespace PacketCodec
