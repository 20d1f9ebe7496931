// The edit buffer and the change log of TDataTable: editing, appending and inserting a row, posting and
// cancelling it, deleting rows, and the changes they leave to be sent.
#include "platform/data/DataTable.h"
#include "util/ZQError.h"

#include <algorithm>

// Edit copies the current row into FEditBuffer, while Append and Insert start an empty buffer, and
// SetValue converts values into it. Post turns the buffer into a new shared TRowChange on the
// stored row, or into a new stored row, and then rebuilds the view. Delete takes the stored row
// out and, with cached updates on, keeps its key and originals in FDeleted. If AfterPost or
// AfterDelete throws while FLoadCount is unchanged, the previous rows, buffer and state are
// restored and the exception passes on. ChangeLog merges changed rows and deletions by their
// numbers from FChangeCounter.
void TDataTable::SetValue(const QString& AFieldName, const QVariant& AValue)
{
    const int field = RequireField(AFieldName);
    // From Browse the table enters Edit first; on an empty view Edit starts an appended row, so
    // the state becomes Insert. Any other state falls to RequireActive.
    if (FState == TState::Browse)
        Edit();
    if (FState != TState::Edit && FState != TState::Insert)
        RequireActive();
    // The value is stored converted to the column's type, so a number beyond 32 bits given to an
    // Integer column becomes null.
    FEditBuffer[field] = ConvertToFieldType(AValue, FFields[field].type);
    // Only the Edit state signals the cursor's row, because a row being inserted is not in the
    // view yet.
    if (FState == TState::Edit && !ControlsDisabled())
        emit RowChanged(FCursor);
}

void TDataTable::Edit()
{
    RequireActive();
    if (FState != TState::Browse)
        return;
    // With no visible row there is nothing to edit, so an appended row is started instead.
    if (FView.isEmpty()) {
        Append();
        return;
    }
    // The buffer starts from the row's current values, so Post can tell whether anything was
    // changed.
    FEditBuffer = RowValues(FRows[FView[FCursor]]);
    SetState(TState::Edit);
}

void TDataTable::Append()
{
    RequireActive();
    // A pending row is posted before a new one starts; if that post throws, no new row is begun.
    CheckBrowseMode();
    FEditBuffer = TRowValues(FFields.size());
    // Append places the new row after the last visible one: with 5 visible rows FInsertAt is 5.
    FInsertAt = RecordCount();
    SetState(TState::Insert);
}

void TDataTable::Insert()
{
    RequireActive();
    CheckBrowseMode();
    FEditBuffer = TRowValues(FFields.size());
    // Insert places the new row at the cursor, or at 0 when there is no cursor.
    FInsertAt = std::max(FCursor, 0);
    SetState(TState::Insert);
}

void TDataTable::CheckBrowseMode()
{
    if (FState == TState::Edit || FState == TState::Insert)
        Post();
}

void TDataTable::Post()
{
    if (FState != TState::Edit && FState != TState::Insert)
        return;
    // BeforePost runs while the state is still Edit or Insert; if it throws, nothing has changed
    // yet.
    if (BeforePost)
        BeforePost(*this);

    // These copies let a failed AfterPost put back the state, the buffer, the current row and the
    // stored row.
    const TState posted = FState;
    const TRowValues buffer = FEditBuffer;
    const qsizetype cursorRow = StoredRowAtCursor();
    qsizetype stored;
    TStoredRow previous;
    if (FState == TState::Edit) {
        stored = cursorRow;
        TStoredRow& row = FRows[stored];
        previous = row;
        // A row whose values are all unchanged gets no new change, so posting an untouched edit
        // logs nothing.
        if (RowValues(row) != FEditBuffer) {
            // A new TRowChange is built from a copy instead of altering the shared one, since
            // copies of the row may share it.
            auto change =
                row.change ? std::make_shared<TRowChange>(*row.change) : std::make_shared<TRowChange>();
            change->values = FEditBuffer;
            // Without cached updates the posted values also become the originals. With them, a
            // first edit of an unchanged row marks it Modified, and an Inserted row stays
            // Inserted.
            if (!FCachedUpdates)
                change->originals = FEditBuffer;
            else if (change->status == TRowStatus::Unchanged)
                change->status = TRowStatus::Modified;
            // Each post takes the next change number, and ChangeLog orders by that number.
            change->changeOrder = ++FChangeCounter;
            row.change = std::move(change);
        }
    } else {
        auto change = std::make_shared<TRowChange>();
        change->values = FEditBuffer;
        change->status = FCachedUpdates ? TRowStatus::Inserted : TRowStatus::Unchanged;
        if (!FCachedUpdates)
            change->originals = FEditBuffer;
        change->changeOrder = ++FChangeCounter;
        // The new stored row goes before the stored row visible at FInsertAt, or at the end when
        // FInsertAt is past the last visible row. A sort order may still show it elsewhere.
        stored = FInsertAt < FView.size() ? FView[FInsertAt] : FRows.size();
        FRows.insert(stored, TStoredRow{-1, std::move(change)});
    }
    FEditBuffer.clear();
    // The controls hear of the post, and of the reload that AfterPost may make, once, at the end.
    DisableControls();
    SetState(TState::Browse);
    // Rebuilding around the new stored index keeps the cursor on the posted row wherever the order
    // puts it, provided the filter lets it through.
    RebuildView(stored);
    NotifyReset();
    // Comparing FLoadCount before and after the hook separates a reload inside the hook from a
    // plain failure.
    const quint64 loads = FLoadCount;
    try {
        if (AfterPost)
            AfterPost(*this);
    } catch (...) {
        // The row did not reach its destination and nothing was reloaded: the user keeps his edit.
        if (loads == FLoadCount) {
            // An edited row gets its previous TStoredRow back. An inserted row is removed, which
            // restores the later stored indexes, so cursorRow again finds the old current row.
            if (posted == TState::Edit)
                FRows[stored] = std::move(previous);
            else
                FRows.removeAt(stored);
            RebuildView(posted == TState::Edit ? stored : cursorRow);
            // The buffer and the state come back, so the edit or insert is in progress again.
            FEditBuffer = buffer;
            SetState(posted);
            NotifyReset();
        }
        // Controls are enabled on the failing path too, which keeps the disable count balanced.
        EnableControls();
        throw;
    }
    EnableControls();
}

void TDataTable::Cancel()
{
    if (FState != TState::Edit && FState != TState::Insert)
        return;
    // Nothing reaches the rows before Post, so dropping the buffer is all a cancel needs.
    FEditBuffer.clear();
    SetState(TState::Browse);
    NotifyReset();
}

void TDataTable::Delete()
{
    RequireActive();
    // Deleting during an insert only discards the unposted row.
    if (FState == TState::Insert) {
        Cancel();
        return;
    }
    // An edit is cancelled, not posted, before its row is deleted.
    Cancel();
    if (FView.isEmpty())
        return;
    const qsizetype stored = StoredRowAtCursor();
    const int key = KeyField();
    // A row inserted here, or any row while cached updates are off, disappears without a delete
    // entry.
    const bool logged = FCachedUpdates && Status(FRows[stored]) != TRowStatus::Inserted;
    if (logged) {
        QMap<QString, QVariant> originals;
        for (int i = 0; i < FFields.size(); ++i) {
            // The key and joined columns are left out of the originals; the key is stored on its
            // own.
            if (i != key && !FFields[i].joined)
                originals.insert(FFields[i].name, OriginalValue(FRows[stored], i));
        }
        FDeleted.append(
            {key >= 0 ? OriginalValue(FRows[stored], key) : QVariant(), originals, ++FChangeCounter});
    }
    // The row is kept aside so that a failed AfterDelete can put it back at the same stored index.
    TStoredRow removed = FRows.takeAt(stored);
    const int cursor = FCursor;
    RebuildView(-1);
    // The cursor keeps its visible position, or moves up when the last row went: deleting index 4
    // of 5 rows leaves the cursor at 3.
    FCursor = FView.isEmpty() ? -1 : std::min(cursor, RecordCount() - 1);
    NotifyReset();
    const quint64 loads = FLoadCount;
    try {
        if (AfterDelete)
            AfterDelete(*this);
    } catch (...) {
        // The deletion did not reach its destination and nothing was reloaded: the row comes back.
        if (loads == FLoadCount) {
            // The entry appended above is the last one in FDeleted, so removing the last entry
            // undoes it.
            if (logged)
                FDeleted.removeLast();
            FRows.insert(stored, std::move(removed));
            RebuildView(stored);
            NotifyReset();
        }
        throw;
    }
    // Another row is current now; a reload in the hook has told its followers already.
    if (loads == FLoadCount && AfterScroll)
        AfterScroll(*this);
}

TChangeLog TDataTable::ChangeLog() const
{
    const int key = KeyField();
    QList<QPair<quint64, TDelta>> ordered;
    // Changed rows give inserts and modifications, FDeleted gives the deletes, and sorting by
    // change number replays them in the order they were made.
    for (const TStoredRow& row : FRows) {
        if (Status(row) == TRowStatus::Unchanged)
            continue;
        const TRowChange& change = *row.change;
        TDelta delta;
        delta.kind = change.status == TRowStatus::Inserted ? TDelta::TKind::Insert : TDelta::TKind::Modify;
        // A modification is addressed by its key as loaded, so a changed key still finds its row.
        if (delta.kind == TDelta::TKind::Modify)
            delta.key = OriginalValue(row, key);
        for (int i = 0; i < FFields.size(); ++i) {
            if (i == key || FFields[i].joined)
                continue;
            const QVariant& value = change.values[i];
            // An insert carries only its non-null values. A modification carries only the columns
            // that differ from their originals, each with its original beside it.
            if (delta.kind == TDelta::TKind::Insert && !value.isNull()) {
                delta.values.insert(FFields[i].name, value);
            } else if (delta.kind == TDelta::TKind::Modify) {
                if (const QVariant original = OriginalValue(row, i); value != original) {
                    delta.values.insert(FFields[i].name, value);
                    delta.originals.insert(FFields[i].name, original);
                }
            }
        }
        // A modified row whose values all match their originals again is left out: changing A to B
        // and back to A sends nothing.
        if (delta.kind == TDelta::TKind::Insert || !delta.values.isEmpty())
            ordered.append({change.changeOrder, delta});
    }
    for (const TDeletedRow& deleted : FDeleted)
        ordered.append(
            {deleted.changeOrder, TDelta{TDelta::TKind::Delete, deleted.key, {}, deleted.originals}});
    // Sorting puts an insert numbered 3 before a delete numbered 5 and a modification numbered 7.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& ALeft, const auto& ARight) { return ALeft.first < ARight.first; });
    TChangeLog log;
    for (const auto& entry : ordered)
        log.append(entry.second);
    return log;
}
