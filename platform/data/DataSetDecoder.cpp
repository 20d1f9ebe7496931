#include "platform/data/DataSetDecoder.h"

#include "platform/data/PacketDamage.h"

#include <QDateTime>
#include <limits>

namespace PacketCodec {

namespace {

constexpr quint8 MajorUnsigned = 0, MajorNegative = 1, MajorText = 3, MajorArray = 4, MajorTag = 6,
                 MajorSimple = 7;
constexpr quint8 SimpleFalse = 20, SimpleTrue = 21, SimpleNull = 22;
constexpr quint64 FlagKey = 1, FlagRequired = 2, FlagJoined = 4;
constexpr quint64 FieldTypeCount = 4;
constexpr quint64 TagDateTimeString = 0;
constexpr qint64 Indefinite = -1;
// More columns than any table has: a header claiming more is damage, not a reason to wait for it.
constexpr qsizetype MaxFields = 4096;

// The bytes so far end inside an item: the rest comes with the next ones.
struct TNeedMore
{
};

} // namespace

// Reads CBOR items from the front of the bytes, each check before each step. Running out of bytes is no
// damage here: the caller waits for more (TNeedMore) and decides at the end.
class TCborCursor
{
public:
    explicit TCborCursor(QByteArrayView ABytes) : FAt(ABytes.data()), FEnd(ABytes.data() + ABytes.size()) {}

    bool AtEnd() const { return FAt == FEnd; }
    quint8 PeekMajor() const { return quint8(uchar(Peek()) >> 5); }
    bool PeekBreak() const { return uchar(Peek()) == 0xff; }

    void SkipBreak()
    {
        if (!PeekBreak())
            Damaged("Ende erwartet");
        ++FAt;
    }

    // The argument of the next item's head, which must be of AMajor; Indefinite where it allows that.
    qint64 Head(quint8 AMajor, bool AMayBeIndefinite = false)
    {
        const quint8 initial = quint8(Peek());
        if (initial >> 5 != AMajor)
            Damaged(AMajor == MajorArray ? "Liste erwartet" : AMajor == MajorText ? "Text erwartet" : "Wert");
        ++FAt;
        const quint8 info = initial & 0x1f;
        if (info < 24)
            return info;
        if (info == 31 && AMayBeIndefinite)
            return Indefinite;
        if (info > 27)
            Damaged("CBOR");
        const int bytes = 1 << (info - 24);
        if (FEnd - FAt < bytes)
            throw TNeedMore();
        quint64 value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | uchar(*FAt++);
        // No count nor number of this packet needs the 64th bit; a claim that does is damage.
        if (value > quint64(std::numeric_limits<qint64>::max()))
            Damaged("Zahl zu groß");
        return qint64(value);
    }

    qint64 ArrayHead() { return Head(MajorArray, true); }
    const char* At() const { return FAt; }
    qsizetype Left() const { return FEnd - FAt; }

    // A text's UTF-8, whole or gathered from its chunks into AScratch; checked to be UTF-8.
    QByteArrayView Text(QByteArray& AScratch)
    {
        QByteArrayView text;
        const qint64 length = Head(MajorText, true);
        if (length != Indefinite) {
            text = Bytes(length);
        } else {
            AScratch.resize(0);
            while (!PeekBreak())
                AScratch.append(Bytes(Head(MajorText)));
            SkipBreak();
            text = AScratch;
        }
        if (!text.isValidUtf8())
            Damaged("Text");
        return text;
    }

    // The value of the next item into the store's next column.
    void ValueInto(TColumnStore& AStore, QByteArray& AScratch)
    {
        switch (PeekMajor()) {
        case MajorUnsigned:
            AStore.AddInteger(Head(MajorUnsigned));
            return;
        case MajorNegative:
            AStore.AddInteger(-1 - Head(MajorNegative));
            return;
        case MajorText:
            AStore.AddText(Text(AScratch));
            return;
        case MajorTag:
            if (Head(MajorTag) != qint64(TagDateTimeString))
                Damaged("Wert");
            // A moment that cannot be read is missing, not a reason to refuse the whole table.
            AStore.AddDateTime(QDateTime::fromString(QString::fromUtf8(Text(AScratch)), Qt::ISODateWithMs));
            return;
        case MajorSimple: {
            const quint8 simple = quint8(*FAt) & 0x1f;
            if (simple != SimpleFalse && simple != SimpleTrue && simple != SimpleNull)
                Damaged("Wert");
            ++FAt;
            if (simple == SimpleNull)
                AStore.AddNull();
            else
                AStore.AddBoolean(simple == SimpleTrue);
            return;
        }
        default:
            Damaged("Wert");
        }
    }

private:
    char Peek() const
    {
        if (FAt == FEnd)
            throw TNeedMore();
        return *FAt;
    }

    QByteArrayView Bytes(qint64 ALength)
    {
        if (ALength > FEnd - FAt)
            throw TNeedMore();
        const QByteArrayView bytes(FAt, ALength);
        FAt += ALength;
        return bytes;
    }

    const char* FAt;
    const char* FEnd;
};

namespace {

// Whether another element of an array follows: counted down for a definite one, up to the break for an
// indefinite one.
bool nextElement(TCborCursor& ACursor, qint64& ARemaining)
{
    if (ARemaining == Indefinite) {
        if (!ACursor.PeekBreak())
            return true;
        ACursor.SkipBreak();
        return false;
    }
    return ARemaining-- > 0;
}

TFieldDef readField(TCborCursor& ACursor, QByteArray& AScratch)
{
    if (ACursor.ArrayHead() != 3)
        Damaged("Spalte");
    TFieldDef field;
    field.name = QString::fromUtf8(ACursor.Text(AScratch));
    const qint64 type = ACursor.Head(MajorUnsigned);
    const qint64 flags = ACursor.Head(MajorUnsigned);
    if (quint64(type) >= FieldTypeCount || quint64(flags) > (FlagKey | FlagRequired | FlagJoined) ||
        field.name.isEmpty())
        Damaged("Spalte");
    field.type = TFieldType(type);
    field.key = flags & FlagKey;
    field.required = flags & FlagRequired;
    field.joined = flags & FlagJoined;
    return field;
}

} // namespace

TDataSetCborReader::TDataSetCborReader() = default;

void TDataSetCborReader::Feed(QByteArrayView ABytes)
{
    FFedBytes += ABytes.size();
    // The unit cut at the end of the last bytes is completed from the front of these, in steps that grow
    // with it; the rest is decoded where it stands. Copied behind the unit whole, every byte of a packet
    // would be copied once more, into memory taken afresh for each of the inflater's buffers.
    qsizetype from = 0;
    while (!FPending.isEmpty() && from < ABytes.size()) {
        const qsizetype kept = FPending.size();
        const qsizetype step = std::min(ABytes.size() - from, std::max(kept, MinCompletionStep));
        FPending.append(ABytes.sliced(from, step));
        from += step;
        const qsizetype used = Decode(FPending);
        if (used < kept) {
            FPending.remove(0, used);
            continue;
        }
        from -= FPending.size() - used; // what was not used lies in these bytes
        FPending.clear();
    }
    if (FPending.isEmpty()) {
        const QByteArrayView rest = ABytes.sliced(from);
        FPending = rest.sliced(Decode(rest)).toByteArray();
    }
}

TDataSetColumns TDataSetCborReader::Finish()
{
    if (FStage != TStage::Ended)
        Damaged("unvollständig");
    FDataSet.columns.Squeeze();
    return std::move(FDataSet);
}

TDataSetColumns TDataSetCborReader::TakeRows()
{
    // No squeeze: the rows taken are passed on and dropped at once.
    FTakenBytes += FDataSet.columns.Bytes();
    return {FDataSet.fields, std::exchange(FDataSet.columns, TColumnStore(FTypes))};
}

qsizetype TDataSetCborReader::Decode(QByteArrayView ABytes)
{
    TCborCursor cursor(ABytes);
    qsizetype used = 0; // up to the end of the last whole unit: the head, a row, the end
    qint64 rowsLeft = FRowsLeft;
    const auto done = [&] {
        used = cursor.At() - ABytes.data();
        rowsLeft = FRowsLeft;
    };
    try {
        if (FStage == TStage::Head) {
            DecodeHead(cursor);
            done();
        }
        while (FStage == TStage::Rows) {
            if (!nextElement(cursor, FRowsLeft)) {
                FStage = TStage::Ended;
                done();
                break;
            }
            DecodeRow(cursor);
            done();
        }
        if (FStage == TStage::Ended && !cursor.AtEnd())
            Damaged("Daten nach dem Ende");
    } catch (const TNeedMore&) {
        FDataSet.columns.DropUnfinishedRow();
        FRowsLeft = rowsLeft;
    }
    return used;
}

void TDataSetCborReader::DecodeHead(TCborCursor& ACursor)
{
    if (ACursor.ArrayHead() != 2)
        Damaged("Aufbau");
    TFieldDefs fields;
    QList<TFieldType> types;
    for (qint64 count = ACursor.ArrayHead(); nextElement(ACursor, count);) {
        if (fields.size() == MaxFields)
            Damaged("Spalten");
        fields.append(readField(ACursor, FScratch));
        types.append(fields.last().type);
    }
    FRowsLeft = ACursor.ArrayHead();
    FDataSet.fields = std::move(fields);
    FDataSet.columns = TColumnStore(types);
    FTypes = std::move(types);
    // A claimed count is trusted only as far as the bytes at hand could hold it.
    if (FRowsLeft > 0)
        FDataSet.columns.Reserve(std::min<qint64>(FRowsLeft, ACursor.Left()));
    FStage = TStage::Rows;
}

void TDataSetCborReader::DecodeRow(TCborCursor& ACursor)
{
    const qsizetype fieldCount = FDataSet.fields.size();
    qint64 values = ACursor.ArrayHead();
    if (values != Indefinite && values != fieldCount)
        Damaged("Zeile");
    qsizetype read = 0;
    while (nextElement(ACursor, values)) {
        if (++read > fieldCount)
            Damaged("Zeile");
        ACursor.ValueInto(FDataSet.columns, FScratch);
    }
    if (read != fieldCount)
        Damaged("Zeile");
    FDataSet.columns.EndRow();
    // A packet of nulls in many date columns is small and would take gigabytes: what the rows take may
    // grow only as the packet's own bytes do, the rows taken out included. Looked at every so many rows,
    // as the sum costs a pass over the columns.
    if (++FRowsRead % RowsBetweenMemoryChecks == 0 &&
        FTakenBytes + FDataSet.columns.Bytes() > MaxMemoryPerPacketByte * FFedBytes + MemoryAllowance)
        throw EZQError(QStringLiteral("Die Antwort des Servers bräuchte im Speicher ein Vielfaches ihrer "
                                      "Größe und wird nicht angenommen."));
}

} // namespace PacketCodec
