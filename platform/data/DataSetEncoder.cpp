/*
 * Writes a data set as CBOR by hand into FCbor and turns it into base64 of a zlib stream. The
 * constructor writes the outer two-item array and the field list, then opens an indefinite array
 * of rows; the Add calls append one row's values, EndRow closes the row, and Finish writes the
 * break. After a row that leaves FCbor at CompressEvery or more, the buffer is deflated: inline
 * when there is no sink, otherwise on a TBackgroundDeflater thread, with base64 pieces going to
 * the sink. The one z_stream in TDeflater is driven by that thread from its creation until Finish
 * resets it.
 */
#include "platform/data/DataSetEncoder.h"

#include "util/ZQError.h"

#include <QDateTime>
#include <QVariant>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <zlib.h>

namespace PacketCodec {

namespace {

// The major type goes in the top three bits of an item's first byte (see Head).
constexpr quint8 MajorUnsigned = 0, MajorNegative = 1, MajorText = 3, MajorArray = 4, MajorTag = 6;
constexpr char SimpleFalse = char(0xf4), SimpleTrue = char(0xf5), SimpleNull = char(0xf6);
constexpr char IndefiniteArray = char(0x9f), Break = char(0xff);
constexpr quint64 TagDateTimeString = 0;
// Combined bitwise into one unsigned per field: a required key field gives 1 | 2 = 3.
constexpr quint64 FlagKey = 1, FlagRequired = 2, FlagJoined = 4;
// The CBOR gathered before it is compressed: small enough to stay in the cache.
constexpr qsizetype CompressEvery = 64 * 1024;

[[noreturn]] void cannotPack()
{
    throw EZQError(QStringLiteral("Das Datenpaket kann nicht gepackt werden."));
}

// Compresses AInput onto the end of AOut.
void deflateInto(z_stream& AStream, const std::string& AInput, QByteArray& AOut, bool AFinish)
{
    // zlib takes a non-const pointer but deflate only reads the input.
    AStream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(AInput.data()));
    AStream.avail_in = uInt(AInput.size());
    int status = Z_OK;
    do {
        const qsizetype before = AOut.size();
        // Room for all the remaining input at once plus a margin, so one pass is usually enough;
        // if output runs out first, the loop goes round with what is left of avail_in, and with
        // AFinish it keeps going until Z_STREAM_END.
        const qsizetype room = qsizetype(deflateBound(&AStream, AStream.avail_in)) + 64;
        AOut.resize(before + room);
        AStream.next_out = reinterpret_cast<Bytef*>(AOut.data() + before);
        AStream.avail_out = uInt(room);
        status = deflate(&AStream, AFinish ? Z_FINISH : Z_NO_FLUSH);
        // Trims the reserved room back to what deflate actually wrote.
        AOut.resize(before + room - qsizetype(AStream.avail_out));
        if (status == Z_STREAM_ERROR)
            cannotPack();
    } while (AStream.avail_in > 0 || (AFinish && status != Z_STREAM_END));
}

} // namespace

// The zlib stream of one packet and the compressed bytes not yet handed out or returned.
struct TDataSetEncoder::TDeflater
{
    z_stream stream{};
    QByteArray compressed;

    TDeflater()
    {
        // PacketLevel is the compression level; a failed init raises EZQError.
        if (deflateInit(&stream, PacketLevel) != Z_OK)
            cannotPack();
    }
    ~TDeflater() { deflateEnd(&stream); }
};

// The compression of one packet on a thread of its own: the buffers come in order, the last one ends the
// stream. Destroyed before it has compressed them all, it stops after the buffer at hand.
class TDataSetEncoder::TBackgroundDeflater
{
public:
    // FThread is declared last, so it is built, and Run starts, only after the mutex, queue and
    // flags exist.
    explicit TBackgroundDeflater(z_stream& AStream) : FStream(AStream), FThread([this] { Run(); }) {}
    // Setting FStopping under the lock wakes Run at its next wait; a buffer being deflated at that
    // moment is finished first, then join waits for the thread.
    ~TBackgroundDeflater()
    {
        {
            const std::lock_guard lock(FMutex);
            FStopping = true;
        }
        FChanged.notify_all();
        FThread.join();
    }
    TBackgroundDeflater(const TBackgroundDeflater&) = delete;
    TBackgroundDeflater& operator=(const TBackgroundDeflater&) = delete;

    // Waits while two buffers wait already.
    void Add(std::string ABuffer, bool ALast)
    {
        std::unique_lock lock(FMutex);
        // Back-pressure: the row-writing side blocks while MaxWaiting buffers are queued, or
        // returns at once to rethrow a failure of the thread.
        FChanged.wait(lock, [this] { return FWaiting.size() < MaxWaiting || FFailure; });
        RethrowFailure();
        FWaiting.emplace_back(std::move(ABuffer), ALast);
        FChanged.notify_all();
    }
    // Moves what is compressed so far onto the end of AOut; with AAll, once the last buffer is.
    void TakeCompressed(QByteArray& AOut, bool AAll)
    {
        std::unique_lock lock(FMutex);
        if (AAll)
            FChanged.wait(lock, [this] { return FEnded || FFailure; });
        RethrowFailure();
        AOut += FCompressed;
        FCompressed.clear();
    }

private:
    static constexpr std::size_t MaxWaiting = 2;

    // The lock is released while deflating, so Add can queue and TakeCompressed can collect
    // meanwhile; output and failure are published under the lock, and a failure ends the loop as
    // the last buffer does.
    void Run()
    {
        std::unique_lock lock(FMutex);
        while (!FEnded) {
            FChanged.wait(lock, [this] { return FStopping || !FWaiting.empty(); });
            if (FStopping)
                return;
            auto [buffer, last] = std::move(FWaiting.front());
            FWaiting.pop_front();
            FChanged.notify_all(); // room for the next buffer
            lock.unlock();
            QByteArray out;
            std::exception_ptr failure;
            try {
                deflateInto(FStream, buffer, out, last);
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            FCompressed += out;
            FFailure = failure;
            FEnded = last || failure;
            FChanged.notify_all();
        }
    }
    void RethrowFailure() const
    {
        if (FFailure)
            std::rethrow_exception(FFailure);
    }

    z_stream& FStream;
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::deque<std::pair<std::string, bool>> FWaiting;
    QByteArray FCompressed;
    std::exception_ptr FFailure;
    bool FEnded = false;
    bool FStopping = false;
    std::thread FThread; // last: it starts once the rest is there
};

// With two fields the stream starts 0x82 (array of two), 0x82 (two fields), then per field 0x83
// with name, type number and flags.
TDataSetEncoder::TDataSetEncoder(const TFieldDefs& AFields, TPieceSink ASink, qsizetype APieceBytes)
    : FDeflater(std::make_unique<TDeflater>()), FSink(std::move(ASink)), FPieceBytes(APieceBytes),
      FFieldCount(AFields.size())
{
    // Room for CompressEvery plus the row that crosses it, so rows usually append without
    // reallocating.
    FCbor.reserve(std::size_t(CompressEvery) + 4096);
    Head(MajorArray, 2);
    Head(MajorArray, quint64(AFields.size()));
    for (const TFieldDef& field : AFields) {
        Head(MajorArray, 3);
        Text(field.name.toUtf8());
        Head(MajorUnsigned, quint64(field.type));
        Head(MajorUnsigned, (field.key ? FlagKey : 0) | (field.required ? FlagRequired : 0) |
                                (field.joined ? FlagJoined : 0));
    }
    // The row count is not known in advance; Finish closes this array with Break.
    FCbor.push_back(IndefiniteArray); // the rows, as many as come
}

TDataSetEncoder::~TDataSetEncoder() = default;

// The head of a CBOR item in its shortest form, as every encoder writes it.
void TDataSetEncoder::Head(quint8 AMajor, quint64 AValue)
{
    // Example: AValue 300 is over 255 but fits in 16 bits, so for an unsigned it writes 0x19 then
    // 0x01 0x2c, big-endian.
    const char major = char(AMajor << 5);
    if (AValue < 24) {
        FCbor.push_back(char(major | char(AValue)));
        return;
    }
    const int bytes = AValue <= 0xff ? 1 : AValue <= 0xffff ? 2 : AValue <= 0xffffffffu ? 4 : 8;
    FCbor.push_back(char(major | char(bytes == 1 ? 24 : bytes == 2 ? 25 : bytes == 4 ? 26 : 27)));
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        FCbor.push_back(char((AValue >> shift) & 0xff));
}

void TDataSetEncoder::Text(QByteArrayView AUtf8)
{
    Head(MajorText, quint64(AUtf8.size()));
    FCbor.append(AUtf8.data(), std::size_t(AUtf8.size()));
}

// The row's array head, FFieldCount entries long, is written before its first value, so every row
// must get exactly that many values.
void TDataSetEncoder::StartRowIfNeeded()
{
    if (!FInRow) {
        Head(MajorArray, quint64(FFieldCount));
        FInRow = true;
    }
}

void TDataSetEncoder::AddNull()
{
    StartRowIfNeeded();
    FCbor.push_back(SimpleNull);
}

void TDataSetEncoder::AddInteger(qint64 AValue)
{
    // For example -5 gives ~(-5) = 4 and the single byte 0x24.
    StartRowIfNeeded();
    // A negative number n is written as -1 - n, which is ~n.
    if (AValue < 0)
        Head(MajorNegative, ~quint64(AValue));
    else
        Head(MajorUnsigned, quint64(AValue));
}

void TDataSetEncoder::AddBoolean(bool AValue)
{
    StartRowIfNeeded();
    FCbor.push_back(AValue ? SimpleTrue : SimpleFalse);
}

void TDataSetEncoder::AddText(QByteArrayView AUtf8)
{
    StartRowIfNeeded();
    Text(AUtf8);
}

void TDataSetEncoder::AddDateTime(QByteArrayView AIsoText)
{
    StartRowIfNeeded();
    // Tag 0 marks the text that follows as a date-time string.
    Head(MajorTag, TagDateTimeString);
    Text(AIsoText);
}

// A null QVariant of any type becomes CBOR null; any type without a case of its own, doubles
// included, is written as its toString text.
void TDataSetEncoder::AddValue(const QVariant& AValue)
{
    if (AValue.isNull()) {
        AddNull();
        return;
    }
    switch (AValue.typeId()) {
    case QMetaType::Bool:
        AddBoolean(AValue.toBool());
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        AddInteger(AValue.toLongLong());
        break;
    case QMetaType::QDateTime:
        AddDateTime(AValue.toDateTime().toString(Qt::ISODateWithMs).toUtf8());
        break;
    default:
        AddText(AValue.toString().toUtf8());
        break;
    }
}

// Compression happens only between rows, so whole rows go into each compressed buffer.
void TDataSetEncoder::EndRow()
{
    StartRowIfNeeded();
    FInRow = false;
    if (qsizetype(FCbor.size()) < CompressEvery)
        return;
    if (!FSink) {
        Compress(false);
        return;
    }
    CompressBeside();
    if (FDeflater->compressed.size() >= FPieceBytes)
        HandOutPiece();
}

// FCbor is swapped with a fresh reserved string, so it keeps its room while the full buffer moves
// to the thread; what is compressed so far is taken without waiting.
void TDataSetEncoder::CompressBeside()
{
    if (!FBackground)
        FBackground = std::make_unique<TBackgroundDeflater>(FDeflater->stream);
    FWritten += qsizetype(FCbor.size());
    std::string full;
    full.reserve(std::size_t(CompressEvery) + 4096);
    full.swap(FCbor);
    FBackground->Add(std::move(full), false);
    FBackground->TakeCompressed(FDeflater->compressed, false);
}

void TDataSetEncoder::HandOutPiece()
{
    QByteArray& compressed = FDeflater->compressed;
    // Only whole groups of three bytes are encoded, so no piece carries padding and the pieces
    // joined decode as one text: 100 compressed bytes give base64 of 99, and 1 byte stays for
    // later.
    const qsizetype whole = compressed.size() - compressed.size() % 3;
    QByteArray piece = QByteArray::fromRawData(compressed.constData(), whole).toBase64();
    compressed.remove(0, whole);
    FSink(std::move(piece));
}

// The inline path without a sink; clear keeps FCbor's capacity for the next rows.
void TDataSetEncoder::Compress(bool AFinish)
{
    deflateInto(FDeflater->stream, FCbor, FDeflater->compressed, AFinish);
    FWritten += qsizetype(FCbor.size());
    FCbor.clear(); // keeps its room
}

// The last buffer goes to the thread marked last so it finishes the zlib stream; resetting
// FBackground joins the thread before the rest is encoded, which is the only output that can end
// in padding.
QByteArray TDataSetEncoder::Finish()
{
    FCbor.push_back(Break);
    if (FBackground) {
        FWritten += qsizetype(FCbor.size());
        FBackground->Add(std::exchange(FCbor, std::string()), true);
        FBackground->TakeCompressed(FDeflater->compressed, true);
        FBackground.reset();
    } else {
        Compress(true);
    }
    return FDeflater->compressed.toBase64();
}

} // namespace PacketCodec
