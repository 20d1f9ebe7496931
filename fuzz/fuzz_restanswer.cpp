// libFuzzer target: any bytes as the body of a server's answer, read as the client reads it: the "result"
// array, its first value, and that value as a data-set container with its entries in the text's order.
#include "platform/data/PacketCodec.h"
#include "platform/json/JsonScanner.h"
#include "util/ZQError.h"

#include <QJsonDocument>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize)
{
    const QByteArrayView answer(reinterpret_cast<const char*>(AData), qsizetype(ASize));
    QJsonDocument::fromJson(answer.toByteArray());
    const auto result = JsonScanner::MemberText(answer, u"result");
    const auto elements = result ? JsonScanner::ArrayElements(*result) : std::nullopt;
    const QByteArrayView container = elements && !elements->isEmpty() ? elements->first() : answer;
    try {
        PacketCodec::DataSetListFromText(container);
    } catch (const EZQError&) {
    }
    return 0;
}
