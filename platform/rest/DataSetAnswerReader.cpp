/*
 * Reads a streamed answer of the form {"result":[{NAME:"PACKET",...}]} through a small state
 * machine kept in FStage. Take hands each chunk to Read. Frame text collects in FFrame until
 * StartPacket finds the opening quote of the next member's value. Packet text goes straight to a
 * TDataSetPacketReader until its closing quote, and EndPacket then appends the finished data set
 * to FList. If the head does not match, the whole answer is gathered and parsed in Finish. An
 * error moves the reader to Failed, drops the partial state, and is raised only by Finish.
 */
#include "platform/rest/DataSetAnswerReader.h"

#include "platform/data/PacketCodec.h"
#include "platform/data/PacketDamage.h"
#include "platform/rest/ServerMethodProxy.h"

namespace {

// Three outcomes, so that a chunk that ends inside a token is not taken for a mismatch.
enum class TMatch
{
    Yes,
    No,
    More // the text ends before it is decided
};

// Reads the frame of the answer token by token; each step tells whether it matched.
class TFrameScanner
{
public:
    explicit TFrameScanner(QByteArrayView AText) : FText(AText) {}

    qsizetype At() const { return FAt; }

    // Compares only as much of the literal as the text holds. For example, the text `"res` against
    // `"result"` compares 4 bytes, finds them equal, and gives More without moving FAt. A
    // differing byte gives No.
    TMatch Literal(QByteArrayView ALiteral)
    {
        SkipSpace();
        const qsizetype available = std::min(ALiteral.size(), FText.size() - FAt);
        if (FText.sliced(FAt, available) != ALiteral.first(available))
            return TMatch::No;
        if (available < ALiteral.size())
            return TMatch::More;
        FAt += available;
        return TMatch::Yes;
    }

    // `"NAME" : "`, the name without escapes.
    TMatch MemberStart(QString& AName)
    {
        if (const TMatch quote = Literal("\""); quote != TMatch::Yes)
            return quote;
        const qsizetype end = FText.indexOf('"', FAt);
        const QByteArrayView name = FText.sliced(FAt, (end < 0 ? FText.size() : end) - FAt);
        // Escapes and control characters are refused even before the name is whole, so a bad name
        // gives No rather than waiting with More.
        if (name.contains('\\') ||
            std::any_of(name.begin(), name.end(), [](char c) { return uchar(c) < 0x20; }))
            return TMatch::No;
        if (end < 0)
            return TMatch::More;
        // UTF-8 is checked only once the closing quote is found, since a chunk may end in the
        // middle of a character.
        if (!name.isValidUtf8())
            return TMatch::No;
        AName = QString::fromUtf8(name);
        FAt = end + 1;
        if (const TMatch colon = Literal(":"); colon != TMatch::Yes)
            return colon;
        // The opening quote of the member's value; the packet's base64 text follows it.
        return Literal("\"");
    }

    // Only white space to the end.
    bool AtEnd()
    {
        SkipSpace();
        return FAt == FText.size();
    }

private:
    void SkipSpace()
    {
        while (FAt < FText.size() &&
               (FText[FAt] == ' ' || FText[FAt] == '\t' || FText[FAt] == '\n' || FText[FAt] == '\r'))
            ++FAt;
    }

    QByteArrayView FText;
    qsizetype FAt = 0;
};

// All of a sequence of steps, or the first that did not match.
template <class... TSteps>
TMatch all(TSteps... ASteps)
{
    TMatch match = TMatch::Yes;
    ((match = match == TMatch::Yes ? ASteps() : match), ...);
    return match;
}

// `} ] }` and nothing but white space after it: No as soon as the text is anything else.
TMatch closingFrame(QByteArrayView AText)
{
    TFrameScanner end(AText);
    const TMatch closing = all([&] { return end.Literal("}"); }, [&] { return end.Literal("]"); },
                               [&] { return end.Literal("}"); });
    // Yes counts only with nothing but white space after it; a cut-off closing frame stays More.
    return closing == TMatch::Yes && !end.AtEnd() ? TMatch::No : closing;
}

} // namespace

void TDataSetAnswerReader::Take(QByteArrayView ABytes)
{
    // After a failure the rest of the body is ignored, so the connection can still take the whole
    // answer.
    if (FStage == TStage::Failed)
        return;
    try {
        Read(ABytes);
        // With a handler, the rows the packet reader yields are passed on after every chunk. They
        // are tagged with FList.size(), the index this data set gets when EndPacket appends it.
        if (FRowsHandler && FPacket)
            HandOver(FList.size(), FPacket->TakeRows());
    } catch (const EZQError& error) {
        FError = error.Message();
        FStage = TStage::Failed;
    } catch (const std::bad_alloc&) {
        FError = QStringLiteral("Die Antwort des Servers ist zu groß für den Speicher.");
        FStage = TStage::Failed;
    }
    if (FStage == TStage::Failed) {
        // Frees the partial data; FError is kept for Finish.
        FPacket.reset();
        FList.clear();
        FFrame.clear();
    }
}

void TDataSetAnswerReader::Read(QByteArrayView ABytes)
{
    while (!ABytes.isEmpty()) {
        switch (FStage) {
        case TStage::Packet:
            // ReadPacket gives back the bytes after the closing quote or backslash, so the same
            // chunk goes on in the next stage.
            ABytes = ReadPacket(ABytes);
            break;
        case TStage::Escape:
            // Base64 has one character a JSON writer may escape.
            if (ABytes.front() != '/')
                PacketCodec::Damaged("base64");
            // ReadPacket has already dropped the backslash, so only the slash reaches the packet.
            FPacket->Feed("/");
            ABytes = ABytes.sliced(1);
            FStage = TStage::Packet;
            break;
        case TStage::Head:
        case TStage::Between:
            FFrame.append(ABytes);
            ABytes = {};
            // StartPacket scans FFrame from its start each time, so the frame is scanned again as
            // it grows.
            if (StartPacket(FStage == TStage::Head)) {
                // What follows the packet's opening quote is its text.
                const QByteArray rest = std::exchange(FFrame, {});
                // FFrame now holds only what follows the value's opening quote; the chunk itself
                // is used up, hence the return.
                Read(rest);
                return;
            }
            // The frame is over the limit and still undecided, for example endless white space.
            if (FStage == TStage::Between && FFrame.size() > MaxFrameBytes)
                PacketCodec::Damaged("Container erwartet");
            break;
        case TStage::Gathering:
            FFrame.append(ABytes); // bounded by the exchange, which refuses an answer beyond its size
            ABytes = {};
            break;
        case TStage::Failed:
            return;
        }
    }
}

bool TDataSetAnswerReader::StartPacket(bool AFirst)
{
    TFrameScanner scanner(FFrame);
    TMatch match;
    if (AFirst) {
        // Matches `{"result":[{"NAME":"`, with any white space between the tokens.
        match = all([&] { return scanner.Literal("{"); }, [&] { return scanner.Literal("\"result\""); },
                    [&] { return scanner.Literal(":"); }, [&] { return scanner.Literal("["); },
                    [&] { return scanner.Literal("{"); }, [&] { return scanner.MemberStart(FName); });
        // A head that differs, or that stays undecided past the limit, switches to gathering;
        // FFrame is kept and parsed whole by Finish.
        if (match == TMatch::No || (match == TMatch::More && FFrame.size() > MaxFrameBytes)) {
            FStage = TStage::Gathering; // another form: read whole at the end
            return false;
        }
    } else {
        // The end of the container is told by Finish; here only the next member is looked for.
        match = all([&] { return scanner.Literal(","); }, [&] { return scanner.MemberStart(FName); });
        // A No that is not the closing frame, or a prefix of it, is damage. A closing frame is
        // left in FFrame for Finish to check.
        if (match == TMatch::No) {
            if (closingFrame(FFrame) == TMatch::No)
                PacketCodec::Damaged("Container erwartet");
        }
    }
    if (match != TMatch::Yes)
        return false;
    // Drops the matched frame, so the rest of FFrame is packet text.
    FFrame.remove(0, scanner.At());
    // Each packet gets a fresh reader, bounded by MaxInflatedBytes.
    FPacket = std::make_unique<PacketCodec::TDataSetPacketReader>(PacketCodec::MaxInflatedBytes);
    FStage = TStage::Packet;
    return true;
}

QByteArrayView TDataSetAnswerReader::ReadPacket(QByteArrayView ABytes)
{
    // Base64 has neither a quote nor a backslash, so every byte before the stop is packet text.
    const auto stop =
        std::find_if(ABytes.begin(), ABytes.end(), [](char c) { return c == '"' || c == '\\'; });
    const qsizetype length = stop - ABytes.begin();
    FPacket->Feed(ABytes.first(length));
    if (stop == ABytes.end())
        return {};
    if (*stop == '\\') {
        FStage = TStage::Escape;
    } else {
        EndPacket();
    }
    // Skips the quote or the backslash itself.
    return ABytes.sliced(length + 1);
}

void TDataSetAnswerReader::EndPacket()
{
    TDataSetColumns dataSet = FPacket->Finish();
    FPacket.reset();
    FStage = TStage::Between;
    if (FRowsHandler) {
        // The last rows go to the handler. The kept entry keeps its name and its other members but
        // an empty column store.
        HandOver(FList.size(), dataSet);
        dataSet.columns = {};
    }
    FList.append({FName, std::move(dataSet)});
}

void TDataSetAnswerReader::HandOver(qsizetype AIndex, const TDataSetColumns& ARows)
{
    // Batches without rows are not passed on, so the handler sees only non-empty ones.
    if (ARows.columns.RowCount() > 0)
        FRowsHandler(AIndex, ARows);
}

TDecodedDataSetList TDataSetAnswerReader::Finish()
{
    switch (FStage) {
    case TStage::Failed:
        throw EZQError(FError);
    case TStage::Head:
    case TStage::Gathering: {
        // The gathered text is read as a whole container, and its data sets are handed over the
        // same way as when streaming.
        FList = PacketCodec::DataSetListFromText(TServerMethodProxy::FirstResult(FFrame));
        for (qsizetype i = 0; FRowsHandler && i < FList.size(); ++i) {
            HandOver(i, FList[i].second);
            FList[i].second.columns = {};
        }
        return std::move(FList);
    }
    case TStage::Packet:
    case TStage::Escape:
        // Damaged does not return, so this case never falls through.
        PacketCodec::Damaged("unvollständig");
    case TStage::Between:
        break;
    }
    // The leftover frame must be exactly `}]}` plus white space. A cut-off end such as `}]` gives
    // More here and counts as damage.
    if (closingFrame(FFrame) != TMatch::Yes)
        PacketCodec::Damaged("Container erwartet");
    return std::move(FList);
}
