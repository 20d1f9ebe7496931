#pragma once

#include "platform/data/ColumnStore.h"

#include <QByteArray>
#include <QByteArrayView>

namespace PacketCodec {

class TCborCursor;

// The CBOR of a data set, [[FIELD, ...], [ROW, ...]], read straight into a column store by a reader made
// for it: each value goes from the bytes into its column, texts without a detour through UTF-16. The bytes
// may come in pieces of any size: each row is decoded as soon as its last byte is in, and only an
// unfinished row waits for the next piece. Nothing is trusted: every length is checked, every text for
// UTF-8, and whatever is not a data set raises EZQError.
class TDataSetCborReader
{
public:
    TDataSetCborReader();

    void Feed(QByteArrayView ABytes);
    // The data set, once the bytes fed were all of it; EZQError when they ended early.
    TDataSetColumns Finish();
    // The rows read so far, taken out (whole rows only); the reader goes on with none.
    TDataSetColumns TakeRows();

private:
    enum class TStage
    {
        Head,
        Rows,
        Ended
    };

    // What an unfinished unit is given first of the next bytes: more than most rows take.
    static constexpr qsizetype MinCompletionStep = 4096;
    // Decodes the whole units at the front of the bytes; gives how many bytes they took.
    qsizetype Decode(QByteArrayView ABytes);
    void DecodeHead(TCborCursor& ACursor);
    void DecodeRow(TCborCursor& ACursor);

    TStage FStage = TStage::Head;
    TDataSetColumns FDataSet;
    QList<TFieldType> FTypes;
    qint64 FRowsLeft = 0; // or Indefinite
    QByteArray FPending;  // the bytes of an unfinished unit
    QByteArray FScratch;
    qsizetype FFedBytes = 0;   // the packet's bytes read so far
    qsizetype FRowsRead = 0;   // the rows read so far, those taken out included
    qsizetype FTakenBytes = 0; // what the rows taken out took

    // The rows may take at most this many bytes for each byte of the packet, besides the allowance: a
    // table as the server sends it takes between one and four.
    static constexpr qsizetype MaxMemoryPerPacketByte = 4;
    static constexpr qsizetype MemoryAllowance = 32 * 1024 * 1024;
    static constexpr qsizetype RowsBetweenMemoryChecks = 256;
};

} // namespace PacketCodec
