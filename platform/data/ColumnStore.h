#pragma once

#include "platform/data/FieldDef.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QVariant>
#include <vector>

// The rows of a data set as they were loaded, column by column, in a form close to the packet's: the texts
// of a column as UTF-8 one after the other in blocks, with their end offsets, integers, booleans and
// moments native, null as a bit. A block is never grown beyond its room: a text that does not fit starts
// the next one, so that loading a million rows copies no text twice. A value becomes a QVariant only when it
// is asked for, so a loaded row costs about what its packet does. Rows are appended, never changed; columns
// can be added (null in every row) and removed.
class TColumnStore
{
public:
    TColumnStore() = default;
    explicit TColumnStore(const QList<TFieldType>& ATypes);

    int ColumnCount() const { return int(FColumns.size()); }
    TFieldType Type(int AColumn) const { return FColumns[AColumn].type; }
    qsizetype RowCount() const { return FRowCount; }

    // Appending a row: exactly one value per column in column order, then EndRow. A value of another kind
    // than its column's is converted as ConvertToFieldType does.
    void AddNull();
    void AddInteger(qint64 AValue);
    void AddBoolean(bool AValue);
    // Takes valid UTF-8 as it stands.
    void AddText(QByteArrayView AUtf8);
    void AddDateTime(const QDateTime& AValue);
    void AddValue(const QVariant& AValue);
    void EndRow();
    // Takes back the values of a row not yet ended.
    void DropUnfinishedRow();
    // Room for ARows more rows.
    void Reserve(qsizetype ARows);

    // About what the rows take in memory: their texts (with their blocks' room), offsets, numbers and
    // moments.
    qsizetype Bytes() const;

    // Gives back the room that growing left unused, once no more rows come.
    void Squeeze();

    // Appends the rows of a store with the same column types.
    void Append(const TColumnStore& AOther);

    void AddColumn(TFieldType AType);
    void RemoveColumn(int AColumn);

    bool IsNull(qsizetype ARow, int AColumn) const { return FColumns[AColumn].nulls[std::size_t(ARow)]; }
    QVariant Value(qsizetype ARow, int AColumn) const;
    // The UTF-8 of a text value (empty for null); only for text columns.
    QByteArrayView Text(qsizetype ARow, int AColumn) const;
    // Orders two rows by one column as the table orders values: null first, texts by code point.
    int Compare(qsizetype ALeft, qsizetype ARight, int AColumn) const;

private:
    // The texts of a column, one after the other, in blocks: offsets count over all blocks as if they
    // were one, and no text is split between two.
    struct TTexts
    {
        std::vector<QByteArray> blocks;
        std::vector<quint32> starts; // the offset of each block's first byte
        quint32 size = 0;

        void Append(QByteArrayView AUtf8);
        // The text from ABegin to AEnd, which lie in one block.
        QByteArrayView View(quint32 ABegin, quint32 AEnd) const;
        void Truncate(quint32 ASize);
        void AppendBlocks(const TTexts& AOther);
        qsizetype Room() const;
    };

    struct TColumn
    {
        TFieldType type = TFieldType::Text;
        std::vector<bool> nulls;
        TTexts text;
        std::vector<quint32> textEnds; // the end of each row's text
        std::vector<qint32> integers;  // integers and booleans
        std::vector<QDateTime> moments;
    };

    TColumn& NextColumn();
    void AddNullTo(TColumn& AColumn);

    std::vector<TColumn> FColumns;
    qsizetype FRowCount = 0;
    int FNextColumn = 0;
};

// Orders two UTF-8 texts by their code points.
int CompareUtf8(QByteArrayView ALeft, QByteArrayView ARight);
// Orders two values of one column as a column store does: null first, then by the value's own kind, texts
// by code point.
int CompareValues(const QVariant& ALeft, const QVariant& ARight);

// A data set as the client decodes it: its columns and its rows in a column store.
struct TDataSetColumns
{
    TFieldDefs fields;
    TColumnStore columns;

    // The rows one QVariant per value, as tests and printers want them.
    TDataSetRows ToRows() const;
};
