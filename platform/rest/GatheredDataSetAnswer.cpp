/*
 * Gathers an answer's bytes in pieces of PieceBytes while FCheck reads them as they arrive; Check
 * ends that reading, and Decode feeds the pieces to a fresh reader, freeing each as it goes.
 */
#include "platform/rest/GatheredDataSetAnswer.h"

void TGatheredDataSetAnswer::Take(QByteArrayView ABytes)
{
    FCheck.Take(ABytes);
    while (!ABytes.isEmpty()) {
        if (FPieces.isEmpty() || FPieces.last().size() == PieceBytes) {
            FPieces.append(QByteArray());
            FPieces.last().reserve(PieceBytes);
        }
        QByteArray& piece = FPieces.last();
        // Fills the last piece up to PieceBytes: 1.5 MiB arriving makes one full piece and one of
        // 0.5 MiB.
        const qsizetype taken = std::min(ABytes.size(), PieceBytes - piece.size());
        piece.append(ABytes.first(taken));
        ABytes = ABytes.sliced(taken);
    }
}

TDecodedDataSetList TGatheredDataSetAnswer::Check()
{
    return FCheck.Finish();
}

TDecodedDataSetList TGatheredDataSetAnswer::Decode()
{
    TDataSetAnswerReader reader;
    for (QByteArray& piece : FPieces)
        reader.Take(std::exchange(piece, {}));
    FPieces.clear();
    return reader.Finish();
}
