/*
 * Keeps loaded rows column by column. Values are appended one per column in order, and EndRow
 * closes the row. Each Add method writes natively when the value's kind matches the next column;
 * otherwise it converts through AddValue. A column's texts go into its TTexts blocks with one end
 * offset per row, so a row's text spans from the previous row's end to its own. DropUnfinishedRow
 * undoes a half-written row, Append joins another store's columns, and Value, Text and Compare
 * read rows back by index.
 */
#include "platform/data/ColumnStore.h"

#include "util/ZQError.h"

#include <QDateTime>
#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// The room of text blocks: each new one twice the one before, from the first's to the largest's, so that
// a column of a few short texts takes little and a million rows need few blocks. A text longer than that
// gets a block of its own size.
constexpr qsizetype FirstTextBlockBytes = 64;
constexpr qsizetype LargestTextBlockBytes = 1024 * 1024;

} // namespace

void TColumnStore::TTexts::Append(QByteArrayView AUtf8)
{
    // A new block starts only when the text would pass the last block's room, so no append
    // reallocates and no text is split. For example, a block of room 64 holding 60 bytes sends a
    // 10-byte text into a new block of room 128 that starts at offset 60.
    if (blocks.empty() || blocks.back().size() + AUtf8.size() > blocks.back().capacity()) {
        const qsizetype room = blocks.empty() ? FirstTextBlockBytes
                                              : std::min(2 * blocks.back().capacity(), LargestTextBlockBytes);
        blocks.emplace_back();
        blocks.back().reserve(std::max(room, AUtf8.size()));
        // starts holds the running size, so block i covers offsets from starts[i] up to the next
        // block's start.
        starts.push_back(size);
    }
    blocks.back().append(AUtf8);
    size += quint32(AUtf8.size());
}

QByteArrayView TColumnStore::TTexts::View(quint32 ABegin, quint32 AEnd) const
{
    if (ABegin == AEnd)
        return QByteArrayView("", 0); // empty, not null: the value is an empty text
    // upper_bound finds the first block that starts after ABegin, and the block before it holds
    // ABegin. With starts {0, 60, 188} and ABegin 100, that is block 1 at byte 40.
    const std::size_t block =
        std::size_t(std::upper_bound(starts.begin(), starts.end(), ABegin) - starts.begin() - 1);
    return QByteArrayView(blocks[block].constData() + (ABegin - starts[block]), AEnd - ABegin);
}

void TColumnStore::TTexts::Truncate(quint32 ASize)
{
    // Drops the blocks that start at or after the new size, but keeps the first block unless the
    // size becomes zero. Because no text straddles two blocks, the block that is left holds the
    // cut. With starts {0, 60}, truncating to 60 drops block 1 and keeps block 0 at 60 bytes.
    while (!blocks.empty() && starts.back() >= ASize && (blocks.size() > 1 || ASize == 0)) {
        blocks.pop_back();
        starts.pop_back();
    }
    if (!blocks.empty())
        blocks.back().truncate(qsizetype(ASize - starts.back()));
    size = ASize;
}

void TColumnStore::TTexts::AppendBlocks(const TTexts& AOther)
{
    // The other store's block offsets are shifted by this store's size, so they go on counting
    // over all blocks as if they were one.
    for (std::size_t i = 0; i < AOther.blocks.size(); ++i) {
        blocks.push_back(AOther.blocks[i]); // shared, not copied
        starts.push_back(size + AOther.starts[i]);
    }
    size += AOther.size;
}

// Sums capacity, not size, so room reserved but not yet used is counted too.
qsizetype TColumnStore::TTexts::Room() const
{
    qsizetype room = 0;
    for (const QByteArray& block : blocks)
        room += block.capacity();
    return room;
}

TColumnStore::TColumnStore(const QList<TFieldType>& ATypes)
{
    for (const TFieldType type : ATypes)
        AddColumn(type);
}

// Hands out the column that takes the next value and advances. A value past the last column throws
// instead.
TColumnStore::TColumn& TColumnStore::NextColumn()
{
    if (FNextColumn >= ColumnCount())
        throw EZQError(QStringLiteral("Eine Zeile hat mehr Werte als die Tabelle Spalten."));
    return FColumns[std::size_t(FNextColumn++)];
}

// A null still takes a slot in the column's typed vector, so every vector stays indexed by row. A
// null text repeats the previous end, so its span is empty.
void TColumnStore::AddNullTo(TColumn& AColumn)
{
    AColumn.nulls.push_back(true);
    switch (AColumn.type) {
    case TFieldType::Text:
        AColumn.textEnds.push_back(AColumn.textEnds.empty() ? 0 : AColumn.textEnds.back());
        break;
    case TFieldType::Integer:
    case TFieldType::Boolean:
        AColumn.integers.push_back(0);
        break;
    case TFieldType::DateTime:
        AColumn.moments.emplace_back();
        break;
    }
}

void TColumnStore::AddNull()
{
    AddNullTo(NextColumn());
}

void TColumnStore::AddInteger(qint64 AValue)
{
    // The native path applies only when the next column has this type. Otherwise AddValue converts
    // the value, and a row that is already full throws there.
    if (FNextColumn < ColumnCount() && Type(FNextColumn) == TFieldType::Integer) {
        TColumn& column = NextColumn();
        // A number beyond the column's 32 bits is no value of it.
        if (AValue < std::numeric_limits<qint32>::min() || AValue > std::numeric_limits<qint32>::max()) {
            AddNullTo(column);
            return;
        }
        column.nulls.push_back(false);
        column.integers.push_back(qint32(AValue));
        return;
    }
    AddValue(AValue);
}

void TColumnStore::AddBoolean(bool AValue)
{
    if (FNextColumn < ColumnCount() && Type(FNextColumn) == TFieldType::Boolean) {
        TColumn& column = NextColumn();
        column.nulls.push_back(false);
        column.integers.push_back(AValue ? 1 : 0);
        return;
    }
    AddValue(AValue);
}

void TColumnStore::AddText(QByteArrayView AUtf8)
{
    if (FNextColumn < ColumnCount() && Type(FNextColumn) == TFieldType::Text) {
        TColumn& column = NextColumn();
        // End offsets are 32-bit, so a column's texts together cannot pass 4 GiB.
        if (quint64(column.text.size) + quint64(AUtf8.size()) > std::numeric_limits<quint32>::max())
            throw EZQError(QStringLiteral("Die Texte einer Spalte sind zusammen größer als 4 GiB."));
        // The text goes in first, so the row's end offset is the new total size.
        column.text.Append(AUtf8);
        column.nulls.push_back(false);
        column.textEnds.push_back(column.text.size);
        return;
    }
    AddValue(QString::fromUtf8(AUtf8));
}

void TColumnStore::AddDateTime(const QDateTime& AValue)
{
    if (FNextColumn < ColumnCount() && Type(FNextColumn) == TFieldType::DateTime) {
        TColumn& column = NextColumn();
        if (!AValue.isValid()) {
            AddNullTo(column);
            return;
        }
        column.nulls.push_back(false);
        column.moments.push_back(AValue);
        return;
    }
    // An invalid moment becomes a null QVariant, which AddValue stores as null.
    AddValue(AValue.isValid() ? QVariant(AValue) : QVariant());
}

// Converts the value to the next column's type, then calls the matching Add method, which now
// takes its native path. A value that converts to null is stored as null.
void TColumnStore::AddValue(const QVariant& AValue)
{
    // Checked first, because Type(FNextColumn) would otherwise index past the columns.
    if (FNextColumn >= ColumnCount())
        NextColumn(); // throws
    const QVariant value = ConvertToFieldType(AValue, Type(FNextColumn));
    if (value.isNull()) {
        AddNull();
        return;
    }
    switch (Type(FNextColumn)) {
    case TFieldType::Text:
        AddText(value.toString().toUtf8());
        break;
    case TFieldType::Integer:
        AddInteger(value.toInt());
        break;
    case TFieldType::Boolean:
        AddBoolean(value.toBool());
        break;
    case TFieldType::DateTime:
        AddDateTime(value.toDateTime());
        break;
    }
}

void TColumnStore::EndRow()
{
    // A row counts only when every column got a value. Otherwise this throws with FNextColumn
    // unchanged, so the caller can drop the row.
    if (FNextColumn != ColumnCount())
        throw EZQError(QStringLiteral("Eine Zeile hat weniger Werte als die Tabelle Spalten."));
    FNextColumn = 0;
    ++FRowCount;
}

void TColumnStore::DropUnfinishedRow()
{
    // Only the first FNextColumn columns got a value in this row, so only they lose their last
    // entry. A text column is cut back to the previous row's end.
    for (int i = 0; i < FNextColumn; ++i) {
        TColumn& column = FColumns[std::size_t(i)];
        column.nulls.pop_back();
        switch (column.type) {
        case TFieldType::Text:
            column.textEnds.pop_back();
            column.text.Truncate(column.textEnds.empty() ? 0 : column.textEnds.back());
            break;
        case TFieldType::Integer:
        case TFieldType::Boolean:
            column.integers.pop_back();
            break;
        case TFieldType::DateTime:
            column.moments.pop_back();
            break;
        }
    }
    FNextColumn = 0;
}

void TColumnStore::Reserve(qsizetype ARows)
{
    // Reserves only the vector each column uses; text blocks grow on their own.
    const std::size_t rows = std::size_t(FRowCount + ARows);
    for (TColumn& column : FColumns) {
        column.nulls.reserve(rows);
        switch (column.type) {
        case TFieldType::Text:
            column.textEnds.reserve(rows);
            break;
        case TFieldType::Integer:
        case TFieldType::Boolean:
            column.integers.reserve(rows);
            break;
        case TFieldType::DateTime:
            column.moments.reserve(rows);
            break;
        }
    }
}

void TColumnStore::Squeeze()
{
    for (TColumn& column : FColumns) {
        column.nulls.shrink_to_fit();
        // Only the last block has room to spare: the others were left when a text did not fit.
        if (!column.text.blocks.empty())
            column.text.blocks.back().squeeze();
        column.textEnds.shrink_to_fit();
        column.integers.shrink_to_fit();
        column.moments.shrink_to_fit();
    }
}

void TColumnStore::Append(const TColumnStore& AOther)
{
    // Only whole rows can be appended: the column count must match and no row may be in progress.
    if (AOther.ColumnCount() != ColumnCount() || FNextColumn != 0)
        throw EZQError(QStringLiteral("Die Zeilen passen nicht zu den Spalten der Tabelle."));
    for (int i = 0; i < ColumnCount(); ++i) {
        TColumn& column = FColumns[std::size_t(i)];
        const TColumn& other = AOther.FColumns[std::size_t(i)];
        if (column.type != other.type)
            throw EZQError(QStringLiteral("Die Zeilen passen nicht zu den Spalten der Tabelle."));
        column.nulls.insert(column.nulls.end(), other.nulls.begin(), other.nulls.end());
        const quint32 base = column.text.size;
        // The shifted offsets must still fit in 32 bits.
        if (quint64(base) + quint64(other.text.size) > std::numeric_limits<quint32>::max())
            throw EZQError(QStringLiteral("Die Texte einer Spalte sind zusammen größer als 4 GiB."));
        column.text.AppendBlocks(other.text);
        // The other store's end offsets are shifted by this column's text size. For example, base
        // 100 and ends {5, 9} become {105, 109}.
        for (const quint32 end : other.textEnds)
            column.textEnds.push_back(base + end);
        column.integers.insert(column.integers.end(), other.integers.begin(), other.integers.end());
        column.moments.insert(column.moments.end(), other.moments.begin(), other.moments.end());
    }
    FRowCount += AOther.FRowCount;
}

qsizetype TColumnStore::Bytes() const
{
    // An estimate: text blocks are counted by capacity, vectors by their sizes, nulls at one bit
    // per row, and moments by sizeof(QDateTime) only.
    std::size_t bytes = 0;
    for (const TColumn& column : FColumns)
        bytes += std::size_t(column.text.Room()) + column.textEnds.size() * sizeof(quint32) +
                 column.integers.size() * sizeof(qint32) + column.moments.size() * sizeof(QDateTime) +
                 column.nulls.size() / 8;
    return qsizetype(bytes);
}

void TColumnStore::AddColumn(TFieldType AType)
{
    TColumn column;
    column.type = AType;
    // The new column gets a null for every existing row, so all columns keep the same row count.
    for (qsizetype row = 0; row < FRowCount; ++row)
        AddNullTo(column);
    FColumns.push_back(std::move(column));
}

// AColumn must be a valid index; nothing checks it.
void TColumnStore::RemoveColumn(int AColumn)
{
    FColumns.erase(FColumns.begin() + AColumn);
}

QByteArrayView TColumnStore::Text(qsizetype ARow, int AColumn) const
{
    const TColumn& column = FColumns[std::size_t(AColumn)];
    // A row's text begins where the previous row's text ended, and row 0 begins at 0. With ends
    // {3, 3, 8}, row 1 is empty and row 2 covers bytes 3 to 8.
    const quint32 begin = ARow > 0 ? column.textEnds[std::size_t(ARow - 1)] : 0;
    return column.text.View(begin, column.textEnds[std::size_t(ARow)]);
}

QVariant TColumnStore::Value(qsizetype ARow, int AColumn) const
{
    // Nulls return an invalid QVariant before any typed vector is read.
    if (IsNull(ARow, AColumn))
        return {};
    const TColumn& column = FColumns[std::size_t(AColumn)];
    switch (column.type) {
    case TFieldType::Text:
        return QString::fromUtf8(Text(ARow, AColumn));
    case TFieldType::Integer:
        return column.integers[std::size_t(ARow)];
    case TFieldType::Boolean:
        // Booleans are stored as 0 or 1 among the integers.
        return column.integers[std::size_t(ARow)] != 0;
    case TFieldType::DateTime:
        return column.moments[std::size_t(ARow)];
    }
    return {};
}

int TColumnStore::Compare(qsizetype ALeft, qsizetype ARight, int AColumn) const
{
    // A null sorts before any value and equals another null. A null left and a non-null right give
    // 0 − 1 = −1.
    const bool leftNull = IsNull(ALeft, AColumn), rightNull = IsNull(ARight, AColumn);
    if (leftNull || rightNull)
        return int(rightNull) - int(leftNull);
    const TColumn& column = FColumns[std::size_t(AColumn)];
    switch (column.type) {
    case TFieldType::Text:
        return CompareUtf8(Text(ALeft, AColumn), Text(ARight, AColumn));
    case TFieldType::Integer:
    case TFieldType::Boolean: {
        const qint32 left = column.integers[std::size_t(ALeft)], right = column.integers[std::size_t(ARight)];
        return left < right ? -1 : left > right ? 1 : 0;
    }
    case TFieldType::DateTime: {
        const QDateTime& left = column.moments[std::size_t(ALeft)];
        const QDateTime& right = column.moments[std::size_t(ARight)];
        // Only operator< is used, in both directions.
        return left < right ? -1 : right < left ? 1 : 0;
    }
    }
    return 0;
}

// memcmp compares bytes as unsigned. When the common prefix is equal, the shorter text comes
// first, so "ab" comes before "abc".
int CompareUtf8(QByteArrayView ALeft, QByteArrayView ARight)
{
    // Byte order of UTF-8 is the order of the code points.
    const qsizetype shorter = std::min(ALeft.size(), ARight.size());
    // memcmp is skipped when either text is empty.
    const int common = shorter > 0 ? std::memcmp(ALeft.data(), ARight.data(), std::size_t(shorter)) : 0;
    if (common != 0)
        return common < 0 ? -1 : 1;
    return ALeft.size() < ARight.size() ? -1 : ALeft.size() > ARight.size() ? 1 : 0;
}

// The case follows the left value's type, and the right value is converted to the same kind. Nulls
// are ordered as in Compare.
int CompareValues(const QVariant& ALeft, const QVariant& ARight)
{
    const bool leftNull = ALeft.isNull(), rightNull = ARight.isNull();
    if (leftNull || rightNull)
        return int(rightNull) - int(leftNull);
    switch (ALeft.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Bool:
        return ALeft.toLongLong() < ARight.toLongLong()   ? -1
               : ALeft.toLongLong() > ARight.toLongLong() ? 1
                                                          : 0;
    case QMetaType::QDateTime:
        return ALeft.toDateTime() < ARight.toDateTime()   ? -1
               : ALeft.toDateTime() > ARight.toDateTime() ? 1
                                                          : 0;
    default: {
        const QString left = ALeft.toString(), right = ARight.toString();
        // By code point, as the loaded texts are ordered.
        return left == right ? 0 : CompareUtf8(left.toUtf8(), right.toUtf8());
    }
    }
}

// Builds every value through Value, so nulls become invalid QVariants and each cell costs one
// QVariant.
TDataSetRows TDataSetColumns::ToRows() const
{
    TDataSetRows rows;
    rows.fields = fields;
    rows.rows.reserve(columns.RowCount());
    for (qsizetype row = 0; row < columns.RowCount(); ++row) {
        TRowValues values;
        values.reserve(columns.ColumnCount());
        for (int column = 0; column < columns.ColumnCount(); ++column)
            values.append(columns.Value(row, column));
        rows.rows.append(std::move(values));
    }
    return rows;
}
