#pragma once

#include "platform/rest/DataSetAnswerReader.h"

#include <QList>

// The answer of a method that gives a data-set container, kept as it arrives while it is read once
// without keeping any rows: a caller learns that the answer is whole and readable before it gives up the
// rows the answer replaces, and only then decodes it for good. The answer's text costs a fraction of what
// its rows cost decoded.
class TGatheredDataSetAnswer : public THttpBodySink
{
public:
    void Take(QByteArrayView ABytes) override;
    // The data sets with their fields and no rows; EZQError when the answer is no container of whole
    // packets.
    TDecodedDataSetList Check();
    // The data sets, decoded from the text kept, which goes as it is read. Once only.
    TDecodedDataSetList Decode();

private:
    // The text is kept in pieces of this size, so that none is copied as it grows and each goes once read.
    static constexpr qsizetype PieceBytes = 1024 * 1024;

    TDataSetAnswerReader FCheck{[](qsizetype, const TDataSetColumns&) {
    }};
    QList<QByteArray> FPieces;
};
