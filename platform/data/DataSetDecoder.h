#pragma once

#include "platform/data/ColumnStore.h"

#include <QByteArrayView>

namespace PacketCodec {

// The CBOR of a data set, [[FIELD, ...], [ROW, ...]], read straight into a column store by a reader made
// for it: each value goes from the bytes into its column, texts without a detour through UTF-16. Nothing is
// trusted: every length is checked against the bytes left, every text for UTF-8, and whatever is not a data
// set raises EZQError.
TDataSetColumns DecodeDataSetCbor(QByteArrayView ACbor);

} // namespace PacketCodec
