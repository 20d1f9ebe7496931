#include "platform/bind/LinkListControlToField.h"

#include "platform/bind/BindSource.h"
#include "platform/bind/DataSetFollower.h"
#include "platform/bind/ListControl.h"
#include "platform/data/DataTable.h"

#include <QPointer>

TLinkListControlToField::TLinkListControlToField(TBindSource* ASource, const QString& AFieldName,
                                                 const QString& ADetailFieldName, TListControl* AControl,
                                                 QObject* AParent)
    : QObject(AParent), FFieldName(AFieldName), FDetailFieldName(ADetailFieldName), FControl(AControl)
{
    FControl->OnItemChosen = [this](int AIndex) {
        Choose(AIndex);
    };
    FFollower = new TDataSetFollower(
        ASource, [this] { Fill(); }, [this] { FollowCursor(); }, this,
        [this](int AVisibleRow) { FControl->ItemChanged(AVisibleRow); });
    Fill();
}

TBindSource* TLinkListControlToField::DataSource() const
{
    return FFollower->Source();
}

TDataTable* TLinkListControlToField::Table() const
{
    return FFollower ? FFollower->Table() : nullptr;
}

void TLinkListControlToField::SetActive(bool AActive)
{
    FActive = AActive;
    Fill();
}

namespace {

// The texts of one field of the table's shown rows, read when the list draws them. The list is filled anew
// after every change of the rows or columns; until then a row or field that is gone reads as empty.
std::function<QString(int)> FieldTexts(TDataTable* ATable, const QString& AFieldName)
{
    const int field = ATable->FieldIndex(AFieldName);
    return [table = QPointer<TDataTable>(ATable), field](int ARow) {
        if (!table || !table->Active() || field < 0 || field >= table->Fields().size() || ARow < 0 ||
            ARow >= table->RecordCount())
            return QString();
        return table->ValueAt(ARow, field).toString();
    };
}

} // namespace

void TLinkListControlToField::Fill()
{
    TDataTable* table = Table();
    const bool showsRows = FActive && table && table->Active();
    // Filled anew, the list would only cost a reset and lose its scroll position.
    if (showsRows && table == FShownTable && FShownGeneration == table->Generation()) {
        FollowCursor();
        return;
    }
    FShownTable = showsRows ? table : nullptr;
    FShownGeneration = showsRows ? std::optional(table->Generation()) : std::nullopt;
    TListItemSource items;
    if (showsRows) {
        items.count = table->RecordCount();
        items.text = FieldTexts(table, FFieldName);
        if (!FDetailFieldName.isEmpty())
            items.detail = FieldTexts(table, FDetailFieldName);
    }
    FControl->SetItemSource(std::move(items));
    FollowCursor();
}

void TLinkListControlToField::Refresh()
{
    FShownGeneration.reset();
    Fill();
}

void TLinkListControlToField::FollowCursor()
{
    FControl->SetCurrentItem(FActive && Table() ? Table()->RecNo() : -1);
}

void TLinkListControlToField::Choose(int AIndex)
{
    if (!FActive || !Table() || AIndex < 0 || AIndex >= Table()->RecordCount())
        return;
    try {
        Table()->MoveTo(AIndex);
    } catch (...) {
        // The row being left could not be posted: the list shows where the table stayed.
        FollowCursor();
        throw;
    }
}
