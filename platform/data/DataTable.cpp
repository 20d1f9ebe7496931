/*
 * A table held as a column store of loaded rows (FLoaded) plus FRows, one entry per stored row
 * with its loaded index and an optional change record shared between copies. FView lists the
 * stored rows that are visible, and FCursor is a position in FView. Reads go through CellValue,
 * where a change record wins over the loaded values. Reset, CurrentChanged and StateChanged are
 * held back while controls are disabled and emitted together when the outermost EnableControls
 * comes.
 */
#include "platform/data/DataTable.h"

#include "util/ZQError.h"

#include <algorithm>

namespace {

// The types in field order, for an empty column store whose columns match the fields.
QList<TFieldType> typesOf(const TFieldDefs& AFields)
{
    QList<TFieldType> types;
    for (const TFieldDef& field : AFields)
        types.append(field.type);
    return types;
}

} // namespace

// Names are matched case-insensitively; an unknown name raises, while the index overload does no
// check of its own.
QVariant TDataRecord::Value(const QString& AFieldName) const
{
    const int field = FTable.FieldIndex(AFieldName);
    if (field < 0)
        throw EZQError(QStringLiteral("Feld \"%1\" nicht gefunden").arg(AFieldName));
    return FTable.StoredValue(FStoredRow, field);
}

QVariant TDataRecord::Value(int AField) const
{
    return FTable.StoredValue(FStoredRow, AField);
}

TDataTable::TDataTable(const QString& AName, QObject* AParent) : QObject(AParent)
{
    setObjectName(AName);
}

// A name that exists already, in any case, raises. Every change record and the edit buffer get a
// null appended, so their values stay aligned with FFields.
void TDataTable::AddField(const TFieldDef& AField)
{
    if (FieldIndex(AField.name) >= 0)
        throw EZQError(QStringLiteral("Feld \"%1\" gibt es in %2 schon").arg(AField.name, objectName()));
    FFields.append(AField);
    FLoaded.AddColumn(AField.type);
    ReshapeRows([](TRowValues& AValues) { AValues.append(QVariant()); });
    NotifyReset();
}

// The same index is removed from the fields, the column store, the change records and the edit
// buffer.
void TDataTable::RemoveField(const QString& AName)
{
    const int field = RequireField(AName);
    FFields.removeAt(field);
    FLoaded.RemoveColumn(field);
    ReshapeRows([field](TRowValues& AValues) { AValues.removeAt(field); });
    RebuildView(StoredRowAtCursor());
    NotifyReset();
}

// Rows without a change record read from FLoaded, which the caller has reshaped already; originals
// are reshaped only when present and non-empty.
void TDataTable::ReshapeRows(const std::function<void(TRowValues&)>& AReshape)
{
    // Change records are shared by copies of a row: a new one replaces the old.
    for (TStoredRow& row : FRows) {
        if (!row.change)
            continue;
        auto change = std::make_shared<TRowChange>(*row.change);
        AReshape(change->values);
        if (change->originals && !change->originals->isEmpty())
            AReshape(*change->originals);
        row.change = std::move(change);
    }
    if (!FEditBuffer.isEmpty())
        AReshape(FEditBuffer);
}

// The first field whose name matches ignoring case, or -1.
int TDataTable::FieldIndex(const QString& AName) const
{
    for (int i = 0; i < FFields.size(); ++i) {
        if (FFields[i].name.compare(AName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int TDataTable::RequireField(const QString& AName) const
{
    const int field = FieldIndex(AName);
    if (field < 0)
        throw EZQError(QStringLiteral("Feld \"%1\" nicht gefunden in %2").arg(AName, objectName()));
    return field;
}

void TDataTable::RequireActive() const
{
    if (!Active())
        throw EZQError(QStringLiteral("%1: die Tabelle ist geschlossen").arg(objectName()));
}

// The first field flagged as key, else a field named id in any case, else -1.
int TDataTable::KeyField() const
{
    for (int i = 0; i < FFields.size(); ++i) {
        if (FFields[i].key)
            return i;
    }
    return FieldIndex(QStringLiteral("id"));
}

void TDataTable::Open()
{
    if (Active())
        return;
    SetState(TState::Browse);
    RebuildView(-1);
    NotifyReset();
}

// The fields stay; only the rows go, with the column store replaced by an empty one of the same
// types.
void TDataTable::Close()
{
    ++FLoadCount;
    FRows.clear();
    FLoaded = TColumnStore(typesOf(FFields));
    FDeleted.clear();
    FView.clear();
    FEditBuffer.clear();
    FCursor = -1;
    SetState(TState::Inactive);
    NotifyReset();
}

void TDataTable::AppendRows(const TDataSetRows& ARows)
{
    TDataSetColumns columns{ARows.fields, TColumnStore(typesOf(ARows.fields))};
    for (const TRowValues& row : ARows.rows) {
        for (int i = 0; i < ARows.fields.size(); ++i)
            columns.columns.AddValue(row.value(i));
        columns.columns.EndRow();
    }
    AppendRows(std::move(columns));
}

// The columns line up when count, exact names and types agree at each position; then they are
// moved in whole (table empty) or appended, otherwise converted by name. With 3 rows loaded and 2
// appended, first is 3 and FRows gains entries for loaded rows 3 and 4, without change records.
void TDataTable::AppendRows(TDataSetColumns&& ARows)
{
    bool lineUp = ARows.fields.size() == FFields.size();
    for (int i = 0; lineUp && i < FFields.size(); ++i)
        lineUp = ARows.fields[i].name == FFields[i].name && ARows.fields[i].type == FFields[i].type;
    CheckBrowseMode();
    const qsizetype first = FLoaded.RowCount();
    if (!lineUp)
        AppendConverted(ARows);
    else if (first == 0)
        FLoaded = std::move(ARows.columns);
    else
        FLoaded.Append(ARows.columns);
    FRows.reserve(FRows.size() + FLoaded.RowCount() - first);
    for (qsizetype row = first; row < FLoaded.RowCount(); ++row)
        FRows.append({row, nullptr});
    ShowAppendedRows();
}

// source maps each table field to its incoming column (names matched ignoring case); fields
// without one get null, and incoming columns without a field are dropped.
void TDataTable::AppendConverted(const TDataSetColumns& ARows)
{
    QList<int> source(FFields.size(), -1);
    for (int i = 0; i < ARows.fields.size(); ++i) {
        if (const int field = FieldIndex(ARows.fields[i].name); field >= 0)
            source[field] = i;
    }
    FLoaded.Reserve(ARows.columns.RowCount());
    for (qsizetype row = 0; row < ARows.columns.RowCount(); ++row) {
        for (int field = 0; field < FFields.size(); ++field) {
            if (source[field] >= 0)
                FLoaded.AddValue(ARows.columns.Value(row, source[field]));
            else
                FLoaded.AddNull();
        }
        FLoaded.EndRow();
    }
}

// The view is rebuilt from scratch and the cursor set to the first visible row, or -1 when none is
// visible.
void TDataTable::ShowAppendedRows()
{
    if (!Active())
        SetState(TState::Browse);
    RebuildView(-1);
    NotifyReset();
    SetCursor(FView.isEmpty() ? -1 : 0);
}

// Going to the first or last row counts as a scroll even when the cursor is there already.
void TDataTable::First()
{
    ScrollTo(0);
}

void TDataTable::Last()
{
    ScrollTo(RecordCount() - 1);
}

// When the cursor is on the row already, only AfterScroll runs; CurrentChanged is not emitted.
void TDataTable::ScrollTo(int AVisibleRow)
{
    CheckBrowseMode();
    if (FView.isEmpty())
        return;
    if (AVisibleRow != FCursor)
        SetCursor(AVisibleRow);
    else if (AfterScroll)
        AfterScroll(*this);
}

// Clamped at the last row, where the cursor stays and SetCursor emits nothing.
void TDataTable::Next()
{
    MoveTo(std::min(FCursor + 1, RecordCount() - 1));
}

void TDataTable::Prior()
{
    MoveTo(std::max(FCursor - 1, 0));
}

void TDataTable::MoveTo(int AVisibleRow)
{
    CheckBrowseMode();
    if (FView.isEmpty())
        return;
    SetCursor(std::clamp(AVisibleRow, 0, RecordCount() - 1));
}

// The value is converted to the field's type once; the first matching visible row in view order
// becomes current, and without a match the cursor stays.
bool TDataTable::Locate(const QString& AFieldName, const QVariant& AValue)
{
    const int field = RequireField(AFieldName);
    CheckBrowseMode();
    const QVariant wanted = ConvertToFieldType(AValue, FFields[field].type);
    const QByteArray wantedUtf8 = wanted.toString().toUtf8();
    for (int i = 0; i < FView.size(); ++i) {
        if (SameValue(FRows[FView[i]], field, wanted, wantedUtf8)) {
            SetCursor(i);
            return true;
        }
    }
    return false;
}

// True when one visible row matches every pair at once.
bool TDataTable::HasVisibleRow(const QList<QPair<QString, QVariant>>& AValues) const
{
    struct TWanted
    {
        int field;
        QVariant value;
        QByteArray utf8;
    };
    QList<TWanted> wanted;
    for (const auto& [name, value] : AValues) {
        const int field = RequireField(name);
        const QVariant converted = ConvertToFieldType(value, FFields[field].type);
        // A null value matches no row.
        if (converted.isNull())
            return false;
        wanted.append({field, converted, converted.toString().toUtf8()});
    }
    return std::any_of(FView.begin(), FView.end(), [&](qsizetype AStored) {
        return std::all_of(wanted.begin(), wanted.end(), [&](const TWanted& AWanted) {
            return SameValue(FRows[AStored], AWanted.field, AWanted.value, AWanted.utf8);
        });
    });
}

// An unchanged text cell is compared as stored UTF-8 with AWantedUtf8, without building a
// QVariant; other cells go through CellValue and CompareValues. Null matches only null.
bool TDataTable::SameValue(const TStoredRow& ARow, int AField, const QVariant& AWanted,
                           const QByteArray& AWantedUtf8) const
{
    if (!ARow.change && FFields[AField].type == TFieldType::Text) {
        if (FLoaded.IsNull(ARow.loaded, AField))
            return AWanted.isNull();
        return !AWanted.isNull() && FLoaded.Text(ARow.loaded, AField) == AWantedUtf8;
    }
    const QVariant value = CellValue(ARow, AField);
    return value.isNull() == AWanted.isNull() && (value.isNull() || CompareValues(value, AWanted) == 0);
}

// During Edit or Insert the edit buffer is read; otherwise the current row, or null without a
// cursor.
QVariant TDataTable::Value(const QString& AFieldName) const
{
    const int field = RequireField(AFieldName);
    if (FState == TState::Edit || FState == TState::Insert)
        return FEditBuffer[field];
    return FCursor >= 0 ? CellValue(FRows[FView[FCursor]], field) : QVariant();
}

// Only Edit, not Insert, reads the edit buffer for the cursor row.
QVariant TDataTable::ValueAt(int AVisibleRow, int AField) const
{
    if (AVisibleRow == FCursor && FState == TState::Edit)
        return FEditBuffer.value(AField);
    return CellValue(FRows[FView[AVisibleRow]], AField);
}

QList<QVariant> TDataTable::VisibleColumn(int AField) const
{
    QList<QVariant> values;
    values.reserve(FView.size());
    for (const qsizetype stored : FView)
        values.append(CellValue(FRows[stored], AField));
    return values;
}

QVariant TDataTable::StoredValue(qsizetype AStoredRow, int AField) const
{
    return CellValue(FRows[AStoredRow], AField);
}

// An index outside the fields gives a null QVariant from either source.
QVariant TDataTable::CellValue(const TStoredRow& ARow, int AField) const
{
    if (ARow.change)
        return ARow.change->values.value(AField);
    return AField >= 0 && AField < FFields.size() ? FLoaded.Value(ARow.loaded, AField) : QVariant();
}

// Values as loaded, unless the change record keeps originals.
QVariant TDataTable::OriginalValue(const TStoredRow& ARow, int AField) const
{
    if (ARow.change && ARow.change->originals)
        return ARow.change->originals->value(AField);
    return ARow.loaded >= 0 && AField >= 0 && AField < FFields.size() ? FLoaded.Value(ARow.loaded, AField)
                                                                      : QVariant();
}

TRowValues TDataTable::RowValues(const TStoredRow& ARow) const
{
    if (ARow.change)
        return ARow.change->values;
    TRowValues values;
    values.reserve(FFields.size());
    for (int field = 0; field < FFields.size(); ++field)
        values.append(FLoaded.Value(ARow.loaded, field));
    return values;
}

TDataTable::TRowStatus TDataTable::Status(const TStoredRow& ARow) const
{
    return ARow.change ? ARow.change->status : TRowStatus::Unchanged;
}

// AfterScroll runs on every real move, even while controls are disabled and CurrentChanged is held
// back.
void TDataTable::SetCursor(int AVisibleRow)
{
    if (AVisibleRow == FCursor)
        return;
    FCursor = AVisibleRow;
    if (ControlsDisabled())
        FResetPending = true;
    else
        emit CurrentChanged(FCursor);
    if (AfterScroll)
        AfterScroll(*this);
}

void TDataTable::SetState(TState AState)
{
    if (AState == FState)
        return;
    FState = AState;
    if (ControlsDisabled())
        FResetPending = true;
    else
        emit StateChanged();
}

// FGeneration moves even when the signals are held back.
void TDataTable::NotifyReset()
{
    ++FGeneration;
    if (ControlsDisabled()) {
        FResetPending = true;
        return;
    }
    emit Reset();
    emit CurrentChanged(FCursor);
}

void TDataTable::DisableControls()
{
    ++FControlsDisabled;
}

// Nested: only the call that brings the count back to zero emits, and only if something was held
// back; it then emits all three signals, whichever was held.
void TDataTable::EnableControls()
{
    if (FControlsDisabled == 0 || --FControlsDisabled > 0 || !FResetPending)
        return;
    FResetPending = false;
    emit StateChanged();
    // The generation moved when the reset was held back.
    emit Reset();
    emit CurrentChanged(FCursor);
}
