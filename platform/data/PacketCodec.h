#pragma once

#include "platform/data/Containers.h"
#include "platform/data/DataSetEncoder.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>

// The storage form of data sets and change logs inside the JSON containers: CBOR, compressed with zlib
// (PacketLevel), base64-encoded (docs/protocol.md). Decoding never trusts its input: a damaged,
// truncated or oversized packet raises EZQError and nothing else.
namespace PacketCodec {

// The most that one packet may inflate to.
constexpr qsizetype MaxInflatedBytes = 256 * 1024 * 1024;

QByteArray EncodeDataSet(const TDataSetRows& ADataSet);
// The rows straight into a column store, each text as the packet carries it.
TDataSetColumns DecodeDataSetColumns(QByteArrayView ABase64);
TDataSetRows DecodeDataSet(QByteArrayView ABase64);

QByteArray EncodeChangeLog(const TChangeLog& ALog);
TChangeLog DecodeChangeLog(QByteArrayView ABase64, qsizetype AMaxInflatedBytes = MaxInflatedBytes);

// The containers: a JSON object with one member per entry, keyed by its name, whose value is the packet.
QJsonObject DataSetListToJson(const TDataSetList& AList);
// A data-set container from its JSON text, its entries in the order of the text (a JSON object would keep
// its keys sorted); null gives no entries.
TDecodedDataSetList DataSetListFromText(QByteArrayView AJson);
QJsonObject DeltaListToJson(const TDeltaList& AList);
TDeltaList DeltaListFromJson(const QJsonValue& AValue, qsizetype AMaxInflatedBytes = MaxInflatedBytes);

// zlib with its bound on the inflated size; exposed for the tests of hostile packets.
QByteArray Deflate(const QByteArray& AData);
QByteArray Inflate(QByteArrayView AData, qsizetype AMaxBytes = MaxInflatedBytes);

} // namespace PacketCodec
