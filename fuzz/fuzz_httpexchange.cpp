// libFuzzer target: any bytes as a server's answer on the client's connection, read as the client reads
// it: the head, then the body as the head describes it (chunked, of a length, up to the end), in pieces
// of a size the first byte chooses, once into the answer and once into a sink, then the connection's end.
#include "platform/rest/HttpAnswerReader.h"
#include "util/ZQError.h"

#include <cstdint>

namespace {

class TCountingSink : public THttpBodySink
{
public:
    void Take(QByteArrayView ABytes) override { taken += ABytes.size(); }
    qint64 taken = 0;
};

void Read(QByteArrayView AAnswer, qsizetype AStep, THttpBodySink* ASink)
{
    THttpAnswerReader reader(ASink);
    QByteArray buffer;
    try {
        for (qsizetype at = 0; at < AAnswer.size(); at += AStep) {
            buffer += AAnswer.sliced(at, std::min(AStep, AAnswer.size() - at));
            if (reader.Take(buffer))
                return;
        }
        reader.TakeEnd(buffer);
    } catch (const EZQError&) {
        // A damaged or too large answer is refused; that is all it may do.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize)
{
    const QByteArrayView answer(reinterpret_cast<const char*>(AData), qsizetype(ASize));
    const qsizetype step = ASize > 0 ? 1 + AData[0] % 64 : 1;
    Read(answer, step, nullptr);
    TCountingSink sink;
    Read(answer, step, &sink);
    return 0;
}
