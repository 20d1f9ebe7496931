#pragma once

#include "platform/data/ChangeLog.h"
#include "platform/data/ColumnStore.h"
#include "platform/data/FieldDef.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class TDataTable;

// One row of a table as a record-filter handler sees it.
class TDataRecord
{
public:
    TDataRecord(const TDataTable& ATable, qsizetype AStoredRow) : FTable(ATable), FStoredRow(AStoredRow) {}
    QVariant Value(const QString& AFieldName) const;
    // By the column's index in Table(): a filter run over many rows looks its columns up once.
    QVariant Value(int AField) const;
    const TDataTable& Table() const { return FTable; }

private:
    const TDataTable& FTable;
    qsizetype FStoredRow;
};

// An in-memory table: columns, rows, a cursor and the states browse, edit and insert. The rows as loaded
// stay in a column store; a row that is edited or inserted here keeps its values beside it. Changes are
// posted into the rows and, with cached updates on, recorded in a change log until the table is next loaded.
// A sort order ("a;b:D"), a filter expression ("column=value") and a record-filter handler decide which
// rows are visible and in which order; the cursor moves over the visible rows. A pending row is posted
// before the cursor moves. When the after-post or after-delete hook fails without the table having been
// closed in the meantime, the row returns to what it was before: the edit is pending again, the deleted
// row is back. Views follow through the signals, which stay silent while the bound controls
// are disabled and end with one reset when they are enabled again.
class TDataTable : public QObject
{
    Q_OBJECT

public:
    enum class TState
    {
        Inactive,
        Browse,
        Edit,
        Insert
    };
    using THook = std::function<void(TDataTable&)>;
    using TRecordFilter = std::function<bool(const TDataRecord&)>;

    explicit TDataTable(const QString& AName, QObject* AParent = nullptr);

    // Structure.
    const TFieldDefs& Fields() const { return FFields; }
    void AddField(const TFieldDef& AField);
    void RemoveField(const QString& AName);
    // The column of that name, case ignored; -1 when there is none.
    int FieldIndex(const QString& AName) const;
    bool HasField(const QString& AName) const { return FieldIndex(AName) >= 0; }

    // Opening, closing and loading. Closing drops the rows and the change log.
    bool Active() const { return FState != TState::Inactive; }
    TState State() const { return FState; }
    void Open();
    void Close();
    // Appends the rows of a data set (matched to the columns by name) without recording changes; opens the
    // table and moves to the first visible row.
    void AppendRows(const TDataSetRows& ARows);
    // The same, taking the decoded rows over without copying when their columns line up with the table's.
    void AppendRows(TDataSetColumns&& ARows);
    // What the rows as loaded take in memory.
    qsizetype LoadedBytes() const { return FLoaded.Bytes(); }

    // Visible rows and the cursor.
    int RecordCount() const { return int(FView.size()); }
    // The cursor's position among the visible rows; -1 when there is none.
    int RecNo() const { return FCursor; }
    bool IsEmpty() const { return FView.isEmpty(); }
    void First();
    void Last();
    void Next();
    void Prior();
    void MoveTo(int AVisibleRow);
    bool Locate(const QString& AFieldName, const QVariant& AValue);
    // Whether a visible row holds all these values; the cursor stays where it is.
    bool HasVisibleRow(const QList<QPair<QString, QVariant>>& AValues) const;

    // Changes whenever the rows, the columns or what is visible change: lets a reader keep what it derived
    // from the visible rows until then.
    quint64 Generation() const { return FGeneration; }
    // One column's values in the visible rows, as posted (an edit still pending aside).
    QList<QVariant> VisibleColumn(int AField) const;

    // Values: of the current row (its edit buffer while editing) and of any visible row.
    QVariant Value(const QString& AFieldName) const;
    QVariant ValueAt(int AVisibleRow, int AField) const;
    // Sets a value of the current row, entering the edit state first when browsing.
    void SetValue(const QString& AFieldName, const QVariant& AValue);

    // Editing.
    void Edit();
    void Append();
    void Insert();
    void Post();
    void Cancel();
    void Delete();
    // Posts a pending row; nothing when browsing.
    void CheckBrowseMode();

    // Change log.
    void SetCachedUpdates(bool AOn) { FCachedUpdates = AOn; }
    bool CachedUpdates() const { return FCachedUpdates; }
    TChangeLog ChangeLog() const;

    // Filtering and order.
    void SetFilter(const QString& AExpression);
    const QString& Filter() const { return FFilterText; }
    void SetFiltered(bool AOn);
    bool Filtered() const { return FFiltered; }
    void SetFilterCaseInsensitive(bool AOn) { FFilterCaseInsensitive = AOn; }
    void SetOnFilterRecord(TRecordFilter AHandler);
    void SetIndexFieldNames(const QString& AOrder);

    // Hooks.
    THook BeforePost;
    THook AfterPost;
    THook AfterDelete;
    THook AfterScroll;

    // Bound controls.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return FControlsDisabled > 0; }
    // Bound controls disabled for as long as it lives: the views hear of what happened meanwhile once.
    class TControlsDisabled
    {
    public:
        explicit TControlsDisabled(TDataTable& ATable) : FTable(ATable) { FTable.DisableControls(); }
        ~TControlsDisabled() { FTable.EnableControls(); }
        TControlsDisabled(const TControlsDisabled&) = delete;
        TControlsDisabled& operator=(const TControlsDisabled&) = delete;

    private:
        TDataTable& FTable;
    };

    // The stored value behind a record; for TDataRecord.
    QVariant StoredValue(qsizetype AStoredRow, int AField) const;

signals:
    // Rows or columns changed wholesale: views start over.
    void Reset();
    void RowChanged(int AVisibleRow);
    void CurrentChanged(int AVisibleRow);
    void StateChanged();

private:
    enum class TRowStatus
    {
        Unchanged,
        Inserted,
        Modified
    };
    // What happened to a row here; never changed once made, so that copies of a row share it.
    struct TRowChange
    {
        TRowValues values;
        std::optional<TRowValues> originals; // none: the row as loaded (no values for an inserted row)
        TRowStatus status = TRowStatus::Unchanged;
        quint64 changeOrder = 0;
    };
    struct TStoredRow
    {
        qsizetype loaded = -1;                    // the row in the column store; -1 for a row inserted here
        std::shared_ptr<const TRowChange> change; // none while the row is as loaded
    };
    struct TDeletedRow
    {
        QVariant key;
        QMap<QString, QVariant> originals; // as loaded, so the server can tell a row changed meanwhile
        quint64 changeOrder = 0;
    };

    // Gives the values of every changed row, their originals and the edit buffer the columns' new shape.
    void ReshapeRows(const std::function<void(TRowValues&)>& AReshape);
    QVariant CellValue(const TStoredRow& ARow, int AField) const;
    QVariant OriginalValue(const TStoredRow& ARow, int AField) const;
    TRowValues RowValues(const TStoredRow& ARow) const;
    TRowStatus Status(const TStoredRow& ARow) const;
    int CompareRows(qsizetype ALeft, qsizetype ARight, int AField) const;
    // Whether the row holds the value (of the column's type), null matching null; AWantedUtf8 is its text.
    bool SameValue(const TStoredRow& ARow, int AField, const QVariant& AWanted,
                   const QByteArray& AWantedUtf8) const;
    void AppendConverted(const TDataSetColumns& ARows);
    int RequireField(const QString& AName) const;
    void RequireActive() const;
    void RebuildView(qsizetype AKeepStoredRow);
    void ShowAppendedRows();
    void ScrollTo(int AVisibleRow);
    bool Accepts(qsizetype AStoredRow) const;
    void SetCursor(int AVisibleRow);
    void SetState(TState AState);
    void NotifyReset();
    qsizetype StoredRowAtCursor() const { return FCursor >= 0 ? FView[FCursor] : -1; }
    int KeyField() const;

    TFieldDefs FFields;
    TColumnStore FLoaded; // one column per field
    QList<TStoredRow> FRows;
    QList<TDeletedRow> FDeleted;
    QList<qsizetype> FView; // visible rows in order, as indexes into FRows
    int FCursor = -1;
    TState FState = TState::Inactive;
    TRowValues FEditBuffer;
    int FInsertAt = -1; // visible position of a row being inserted
    quint64 FChangeCounter = 0;
    quint64 FLoadCount = 0; // closings, so that a failed hook can tell whether the rows were reloaded
    bool FCachedUpdates = true;

    QString FFilterText;
    QString FFilterField;
    QString FFilterValue;
    QByteArray FFilterUtf8;              // the value, to compare loaded texts with
    std::optional<qint32> FFilterNumber; // the value, when it is an integer written as integers are
    bool FFiltered = false;
    bool FFilterCaseInsensitive = false;
    TRecordFilter FOnFilterRecord;
    QString FOrderText;

    quint64 FGeneration = 0;
    int FControlsDisabled = 0;
    bool FResetPending = false;
};
