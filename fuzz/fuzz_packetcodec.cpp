// libFuzzer target: any bytes as a data set packet and as a change log packet, after base64 and before it.
// A data set read in pieces (of a size the first byte chooses) must come out as it does whole.
#include "platform/data/DataSetPacketReader.h"
#include "platform/data/PacketCodec.h"
#include "util/ZQError.h"

#include <cstdint>
#include <optional>

namespace {

std::optional<TDataSetRows> readInPieces(QByteArrayView APacket, qsizetype AStep)
{
    try {
        PacketCodec::TDataSetPacketReader reader(PacketCodec::MaxInflatedBytes);
        for (qsizetype at = 0; at < APacket.size(); at += AStep)
            reader.Feed(APacket.sliced(at, std::min(AStep, APacket.size() - at)));
        return reader.Finish().ToRows();
    } catch (const EZQError&) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize)
{
    const QByteArray bytes(reinterpret_cast<const char*>(AData), qsizetype(ASize));
    for (const QByteArray& packet : {bytes, PacketCodec::Deflate(bytes).toBase64()}) {
        if (readInPieces(packet, 1 + (ASize > 0 ? AData[0] % 32 : 0)) !=
            readInPieces(packet, packet.size() + 1))
            __builtin_trap();
        try {
            PacketCodec::DecodeChangeLog(packet);
        } catch (const EZQError&) {
        }
    }
    return 0;
}
