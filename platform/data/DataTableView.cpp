// The view of TDataTable: which stored rows its filters let through and in which order they are shown.
#include "platform/data/DataTable.h"
#include "util/ZQError.h"

#include <algorithm>

namespace {

// RebuildView rebuilds FView from the stored rows that Accepts lets through, in stored order. It
// then stable-sorts them by the columns of FOrderText and puts the cursor back on a given stored
// row if that row is still visible. Each setter posts a pending row, stores its setting, rebuilds
// around the current stored row and resets the views. Accepts applies the field=value filter,
// using a faster comparison on unchanged loaded cells, and then the record-filter handler.
struct TOrderColumn
{
    int field;
    bool descending;
};

} // namespace

void TDataTable::SetFilter(const QString& AExpression)
{
    // The expression is parsed before anything is posted or changed, so a malformed one leaves the
    // table as it was.
    const QString expression = AExpression.trimmed();
    QString field, value;
    if (!expression.isEmpty()) {
        // The first '=' splits field from value: "name = 'a=b'" gives the field name and the value
        // a=b.
        const qsizetype equals = expression.indexOf(QLatin1Char('='));
        field = expression.left(equals).trimmed();
        value = expression.mid(equals + 1).trimmed();
        if (equals < 0 || field.isEmpty())
            throw EZQError(
                QStringLiteral("Ungültiger Filter \"%1\": erwartet wird Feld=Wert").arg(AExpression));
        // Only one pair of surrounding single quotes is stripped; a lone quote stays part of the
        // value.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))
            value = value.mid(1, value.size() - 2);
    }
    CheckBrowseMode();
    // FFilterText keeps the expression as given, while the parsed field and value drive Accepts.
    FFilterText = AExpression;
    FFilterField = field;
    FFilterValue = value;
    FFilterUtf8 = value.toUtf8();
    // The integer is kept only when the value is written plainly: "42" gives 42, while "042" or
    // "+42" give none. A value with none matches no unchanged loaded Integer cell.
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
    // An unfiltered table shows every row, and the record-filter handler is not consulted.
    if (!FFiltered)
        return true;
    if (!FFilterField.isEmpty()) {
        const int field = FieldIndex(FFilterField);
        // A filter on a column that does not exist hides every row.
        if (field < 0)
            return false;
        const TStoredRow& row = FRows[AStoredRow];
        // A loaded value is compared as it is stored where that gives the same answer as its text.
        if (!row.change && FLoaded.IsNull(row.loaded, field))
            return false;
        // An unchanged Text cell is compared as UTF-8 bytes with the value, so case matters.
        if (!row.change && !FFilterCaseInsensitive && FFields[field].type == TFieldType::Text) {
            if (FLoaded.Text(row.loaded, field) != FFilterUtf8)
                return false;
        } else if (!row.change && FFields[field].type == TFieldType::Integer) {
            // An unchanged Integer cell matches only the plain integer form of the value.
            if (!FFilterNumber || FLoaded.Value(row.loaded, field).toInt() != *FFilterNumber)
                return false;
        } else {
            // Changed rows, loaded cells of other types and case-insensitive text are compared by
            // their text. A null never matches, not even an empty value.
            const QVariant value = CellValue(row, field);
            const Qt::CaseSensitivity sensitivity =
                FFilterCaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
            if (value.isNull() || value.toString().compare(FFilterValue, sensitivity) != 0)
                return false;
        }
    }
    // The handler runs only for rows the expression already let through.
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
    // Each part is a column name, with ":D" for descending: "Name;Date:D" sorts by Name ascending,
    // then Date descending. Unknown names are skipped.
    for (const QString& part : FOrderText.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const bool descending = part.trimmed().endsWith(QLatin1String(":D"), Qt::CaseInsensitive);
        const int field = FieldIndex(descending ? part.trimmed().chopped(2) : part.trimmed());
        if (field >= 0)
            order.append({field, descending});
    }
    if (!order.isEmpty()) {
        // The sort is stable, so rows that tie on every column keep their stored order.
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
    // Without the kept row, the cursor keeps its position clamped into the new view, so 7 becomes
    // 2 with 3 visible rows, and -1 when none are visible.
    FCursor = kept >= 0 ? int(kept) : FView.isEmpty() ? -1 : std::clamp(FCursor, 0, RecordCount() - 1);
}

int TDataTable::CompareRows(qsizetype ALeft, qsizetype ARight, int AField) const
{
    const TStoredRow& left = FRows[ALeft];
    const TStoredRow& right = FRows[ARight];
    // Two unchanged rows are compared inside the column store; if either row is changed, their
    // current values are compared.
    if (!left.change && !right.change)
        return FLoaded.Compare(left.loaded, right.loaded, AField);
    return CompareValues(CellValue(left, AField), CellValue(right, AField));
}
