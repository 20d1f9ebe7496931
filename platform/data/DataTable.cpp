#include "platform/data/DataTable.h"

#include "util/ZQError.h"

#include <QDateTime>
#include <algorithm>

namespace {

// Orders two values of one column: null first, then by the value's own kind.
int compareValues(const QVariant& ALeft, const QVariant& ARight)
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

QList<TFieldType> typesOf(const TFieldDefs& AFields)
{
    QList<TFieldType> types;
    for (const TFieldDef& field : AFields)
        types.append(field.type);
    return types;
}

struct TOrderColumn
{
    int field;
    bool descending;
};

} // namespace

QVariant TDataRecord::Value(const QString& AFieldName) const
{
    const int field = FTable.FieldIndex(AFieldName);
    if (field < 0)
        throw EZQError(QStringLiteral("Feld \"%1\" nicht gefunden").arg(AFieldName));
    return FTable.StoredValue(FStoredRow, field);
}

TDataTable::TDataTable(const QString& AName, QObject* AParent) : QObject(AParent)
{
    setObjectName(AName);
}

void TDataTable::AddField(const TFieldDef& AField)
{
    if (FieldIndex(AField.name) >= 0)
        throw EZQError(QStringLiteral("Feld \"%1\" gibt es in %2 schon").arg(AField.name, objectName()));
    FFields.append(AField);
    FLoaded.AddColumn(AField.type);
    ReshapeRows([](TRowValues& AValues) { AValues.append(QVariant()); });
    NotifyReset();
}

void TDataTable::RemoveField(const QString& AName)
{
    const int field = RequireField(AName);
    FFields.removeAt(field);
    FLoaded.RemoveColumn(field);
    ReshapeRows([field](TRowValues& AValues) { AValues.removeAt(field); });
    RebuildView(StoredRowAtCursor());
    NotifyReset();
}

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

bool TDataTable::SameValue(const TStoredRow& ARow, int AField, const QVariant& AWanted,
                           const QByteArray& AWantedUtf8) const
{
    if (!ARow.change && FFields[AField].type == TFieldType::Text) {
        if (FLoaded.IsNull(ARow.loaded, AField))
            return AWanted.isNull();
        return !AWanted.isNull() && FLoaded.Text(ARow.loaded, AField) == AWantedUtf8;
    }
    const QVariant value = CellValue(ARow, AField);
    return value.isNull() == AWanted.isNull() && (value.isNull() || compareValues(value, AWanted) == 0);
}

QVariant TDataTable::Value(const QString& AFieldName) const
{
    const int field = RequireField(AFieldName);
    if (FState == TState::Edit || FState == TState::Insert)
        return FEditBuffer[field];
    return FCursor >= 0 ? CellValue(FRows[FView[FCursor]], field) : QVariant();
}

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

QVariant TDataTable::CellValue(const TStoredRow& ARow, int AField) const
{
    if (ARow.change)
        return ARow.change->values.value(AField);
    return AField >= 0 && AField < FFields.size() ? FLoaded.Value(ARow.loaded, AField) : QVariant();
}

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

void TDataTable::SetValue(const QString& AFieldName, const QVariant& AValue)
{
    const int field = RequireField(AFieldName);
    if (FState == TState::Browse)
        Edit();
    if (FState != TState::Edit && FState != TState::Insert)
        RequireActive();
    FEditBuffer[field] = ConvertToFieldType(AValue, FFields[field].type);
    if (FState == TState::Edit && !ControlsDisabled())
        emit RowChanged(FCursor);
}

void TDataTable::Edit()
{
    RequireActive();
    if (FState != TState::Browse)
        return;
    if (FView.isEmpty()) {
        Append();
        return;
    }
    FEditBuffer = RowValues(FRows[FView[FCursor]]);
    SetState(TState::Edit);
}

void TDataTable::Append()
{
    RequireActive();
    CheckBrowseMode();
    FEditBuffer = TRowValues(FFields.size());
    FInsertAt = RecordCount();
    SetState(TState::Insert);
}

void TDataTable::Insert()
{
    RequireActive();
    CheckBrowseMode();
    FEditBuffer = TRowValues(FFields.size());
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
    if (BeforePost)
        BeforePost(*this);

    const TState posted = FState;
    const TRowValues buffer = FEditBuffer;
    const qsizetype cursorRow = StoredRowAtCursor();
    qsizetype stored;
    TStoredRow previous;
    if (FState == TState::Edit) {
        stored = cursorRow;
        TStoredRow& row = FRows[stored];
        previous = row;
        if (RowValues(row) != FEditBuffer) {
            auto change =
                row.change ? std::make_shared<TRowChange>(*row.change) : std::make_shared<TRowChange>();
            change->values = FEditBuffer;
            if (!FCachedUpdates)
                change->originals = FEditBuffer;
            else if (change->status == TRowStatus::Unchanged)
                change->status = TRowStatus::Modified;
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
        stored = FInsertAt < FView.size() ? FView[FInsertAt] : FRows.size();
        FRows.insert(stored, TStoredRow{-1, std::move(change)});
    }
    FEditBuffer.clear();
    SetState(TState::Browse);
    RebuildView(stored);
    NotifyReset();
    const quint64 loads = FLoadCount;
    try {
        if (AfterPost)
            AfterPost(*this);
    } catch (...) {
        // The row did not reach its destination and nothing was reloaded: the user keeps his edit.
        if (loads == FLoadCount) {
            if (posted == TState::Edit)
                FRows[stored] = std::move(previous);
            else
                FRows.removeAt(stored);
            RebuildView(posted == TState::Edit ? stored : cursorRow);
            FEditBuffer = buffer;
            SetState(posted);
            NotifyReset();
        }
        throw;
    }
}

void TDataTable::Cancel()
{
    if (FState != TState::Edit && FState != TState::Insert)
        return;
    FEditBuffer.clear();
    SetState(TState::Browse);
    NotifyReset();
}

void TDataTable::Delete()
{
    RequireActive();
    if (FState == TState::Insert) {
        Cancel();
        return;
    }
    Cancel();
    if (FView.isEmpty())
        return;
    const qsizetype stored = StoredRowAtCursor();
    const int key = KeyField();
    const bool logged = FCachedUpdates && Status(FRows[stored]) != TRowStatus::Inserted;
    if (logged) {
        QMap<QString, QVariant> originals;
        for (int i = 0; i < FFields.size(); ++i) {
            if (i != key && !FFields[i].joined)
                originals.insert(FFields[i].name, OriginalValue(FRows[stored], i));
        }
        FDeleted.append(
            {key >= 0 ? OriginalValue(FRows[stored], key) : QVariant(), originals, ++FChangeCounter});
    }
    TStoredRow removed = FRows.takeAt(stored);
    const int cursor = FCursor;
    RebuildView(-1);
    FCursor = FView.isEmpty() ? -1 : std::min(cursor, RecordCount() - 1);
    NotifyReset();
    const quint64 loads = FLoadCount;
    try {
        if (AfterDelete)
            AfterDelete(*this);
    } catch (...) {
        // The deletion did not reach its destination and nothing was reloaded: the row comes back.
        if (loads == FLoadCount) {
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
    for (const TStoredRow& row : FRows) {
        if (Status(row) == TRowStatus::Unchanged)
            continue;
        const TRowChange& change = *row.change;
        TDelta delta;
        delta.kind = change.status == TRowStatus::Inserted ? TDelta::TKind::Insert : TDelta::TKind::Modify;
        if (delta.kind == TDelta::TKind::Modify)
            delta.key = OriginalValue(row, key);
        for (int i = 0; i < FFields.size(); ++i) {
            if (i == key || FFields[i].joined)
                continue;
            const QVariant& value = change.values[i];
            if (delta.kind == TDelta::TKind::Insert && !value.isNull()) {
                delta.values.insert(FFields[i].name, value);
            } else if (delta.kind == TDelta::TKind::Modify) {
                if (const QVariant original = OriginalValue(row, i); value != original) {
                    delta.values.insert(FFields[i].name, value);
                    delta.originals.insert(FFields[i].name, original);
                }
            }
        }
        if (delta.kind == TDelta::TKind::Insert || !delta.values.isEmpty())
            ordered.append({change.changeOrder, delta});
    }
    for (const TDeletedRow& deleted : FDeleted)
        ordered.append(
            {deleted.changeOrder, TDelta{TDelta::TKind::Delete, deleted.key, {}, deleted.originals}});
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& ALeft, const auto& ARight) { return ALeft.first < ARight.first; });
    TChangeLog log;
    for (const auto& entry : ordered)
        log.append(entry.second);
    return log;
}

void TDataTable::SetFilter(const QString& AExpression)
{
    const QString expression = AExpression.trimmed();
    QString field, value;
    if (!expression.isEmpty()) {
        const qsizetype equals = expression.indexOf(QLatin1Char('='));
        field = expression.left(equals).trimmed();
        value = expression.mid(equals + 1).trimmed();
        if (equals < 0 || field.isEmpty())
            throw EZQError(
                QStringLiteral("Ungültiger Filter \"%1\": erwartet wird Feld=Wert").arg(AExpression));
        if (value.size() >= 2 && value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))
            value = value.mid(1, value.size() - 2);
    }
    CheckBrowseMode();
    FFilterText = AExpression;
    FFilterField = field;
    FFilterValue = value;
    FFilterUtf8 = value.toUtf8();
    bool number = false;
    const qint32 integer = value.toInt(&number);
    FFilterNumber =
        number && QString::number(integer) == value ? std::optional<qint32>(integer) : std::nullopt;
    RebuildView(StoredRowAtCursor());
    NotifyReset();
}

void TDataTable::SetFiltered(bool AOn)
{
    CheckBrowseMode();
    FFiltered = AOn;
    RebuildView(StoredRowAtCursor());
    NotifyReset();
}

void TDataTable::SetOnFilterRecord(TRecordFilter AHandler)
{
    CheckBrowseMode();
    FOnFilterRecord = std::move(AHandler);
    RebuildView(StoredRowAtCursor());
    NotifyReset();
}

void TDataTable::SetIndexFieldNames(const QString& AOrder)
{
    CheckBrowseMode();
    FOrderText = AOrder;
    RebuildView(StoredRowAtCursor());
    NotifyReset();
}

bool TDataTable::Accepts(qsizetype AStoredRow) const
{
    if (!FFiltered)
        return true;
    if (!FFilterField.isEmpty()) {
        const int field = FieldIndex(FFilterField);
        if (field < 0)
            return false;
        const TStoredRow& row = FRows[AStoredRow];
        // A loaded value is compared as it is stored where that gives the same answer as its text.
        if (!row.change && FLoaded.IsNull(row.loaded, field))
            return false;
        if (!row.change && !FFilterCaseInsensitive && FFields[field].type == TFieldType::Text) {
            if (FLoaded.Text(row.loaded, field) != FFilterUtf8)
                return false;
        } else if (!row.change && FFields[field].type == TFieldType::Integer) {
            if (!FFilterNumber || FLoaded.Value(row.loaded, field).toInt() != *FFilterNumber)
                return false;
        } else {
            const QVariant value = CellValue(row, field);
            const Qt::CaseSensitivity sensitivity =
                FFilterCaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
            if (value.isNull() || value.toString().compare(FFilterValue, sensitivity) != 0)
                return false;
        }
    }
    return !FOnFilterRecord || FOnFilterRecord(TDataRecord(*this, AStoredRow));
}

void TDataTable::RebuildView(qsizetype AKeepStoredRow)
{
    FView.clear();
    FView.reserve(FRows.size());
    for (qsizetype i = 0; i < FRows.size(); ++i) {
        if (Accepts(i))
            FView.append(i);
    }

    QList<TOrderColumn> order;
    for (const QString& part : FOrderText.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const bool descending = part.trimmed().endsWith(QLatin1String(":D"), Qt::CaseInsensitive);
        const int field = FieldIndex(descending ? part.trimmed().chopped(2) : part.trimmed());
        if (field >= 0)
            order.append({field, descending});
    }
    if (!order.isEmpty()) {
        std::stable_sort(FView.begin(), FView.end(), [&](qsizetype ALeft, qsizetype ARight) {
            for (const TOrderColumn& column : order) {
                const int result = CompareRows(ALeft, ARight, column.field);
                if (result != 0)
                    return column.descending ? result > 0 : result < 0;
            }
            return false;
        });
    }

    const qsizetype kept = AKeepStoredRow >= 0 ? FView.indexOf(AKeepStoredRow) : -1;
    FCursor = kept >= 0 ? int(kept) : FView.isEmpty() ? -1 : std::clamp(FCursor, 0, RecordCount() - 1);
}

int TDataTable::CompareRows(qsizetype ALeft, qsizetype ARight, int AField) const
{
    const TStoredRow& left = FRows[ALeft];
    const TStoredRow& right = FRows[ARight];
    if (!left.change && !right.change)
        return FLoaded.Compare(left.loaded, right.loaded, AField);
    return compareValues(CellValue(left, AField), CellValue(right, AField));
}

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

void TDataTable::EnableControls()
{
    if (FControlsDisabled == 0 || --FControlsDisabled > 0 || !FResetPending)
        return;
    FResetPending = false;
    emit StateChanged();
    NotifyReset();
}
