// libFuzzer target: any bytes as the body of a server's answer, read as the client reads it: the "result"
// array, its first value, and that value as a data-set container with its entries in the text's order;
// and the same body read by the reader that decodes it while it arrives, in pieces of a size the first
// byte chooses, which must never throw before its end.
#include "platform/data/PacketCodec.h"
#include "platform/json/JsonScanner.h"
#include "platform/rest/DataSetAnswerReader.h"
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

    TDataSetAnswerReader reader;
    const qsizetype step = ASize > 0 ? 1 + AData[0] % 64 : 1;
    for (qsizetype at = 0; at < answer.size(); at += step)
        reader.Take(answer.sliced(at, std::min(step, answer.size() - at)));
    try {
        reader.Finish();
    } catch (const EZQError&) {
    }
    return 0;
}
