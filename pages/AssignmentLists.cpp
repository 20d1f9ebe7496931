#include "pages/AssignmentLists.h"

#include "pages/PageParts.h"
#include "platform/bind/BindSource.h"
#include "platform/bind/LinkListControlToField.h"
#include "platform/data/DataTable.h"
#include "platform/widgets/ListView.h"
#include "server/ServerConnection.h"

#include <QHBoxLayout>

namespace {

const QString CustomerName = QStringLiteral("customername");
const QColor AssignColor(Qt::darkGreen);
const QColor WithdrawColor(0xA5, 0x2A, 0x2A); // brown

} // namespace

TAssignmentLists::TAssignmentLists(TFServCon& AServCon, const TSetup& ASetup, QWidget* AParent)
    : QWidget(AParent), FServCon(AServCon), FSetup(ASetup), FCustomerList(new TListView),
      FLinkList(new TListView)
{
    FCustomerList->setObjectName(QStringLiteral("LV_Customer"));
    FCustomerList->SetItemButton(FSetup.assignText, AssignColor);
    new TLinkListControlToField(FSetup.customers, CustomerName, QString(), FCustomerList, this);
    FCustomerList->OnItemButton = [this](int AIndex) {
        FSetup.customers->DataSet()->MoveTo(AIndex);
        Assign();
    };
    FLinkList->setObjectName(QStringLiteral("LV_") + FSetup.linkTable);
    FLinkList->SetItemButton(FSetup.withdrawText, WithdrawColor);
    new TLinkListControlToField(FSetup.links, CustomerName, QString(), FLinkList, this);
    FLinkList->OnItemButton = [this](int AIndex) {
        FSetup.links->DataSet()->MoveTo(AIndex);
        Withdraw();
    };
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FCustomerList, 1);
    layout->addWidget(FLinkList, 1);
}

void TAssignmentLists::InstallCustomerFilter()
{
    TDataTable* customers = FSetup.customers->DataSet();
    if (!customers)
        return;
    customers->SetOnFilterRecord(
        [this](const TDataRecord& ARecord) { return CustomerFilterRecord(ARecord); });
    customers->SetFiltered(true);
}

void TAssignmentLists::ShowOwnerLinks()
{
    if (!PageParts::HasRows(FSetup.owner))
        return;
    FServCon.SetFilter(FSetup.linkTable, FSetup.ownerColumn + QLatin1Char('=') +
                                             FSetup.owner->DataSet()->Value(QStringLiteral("id")).toString());
    RefreshCustomerFilter();
}

void TAssignmentLists::RefreshCustomerFilter()
{
    if (TDataTable* customers = FSetup.customers->DataSet())
        TFServCon::FilterRefresh(*customers);
}

bool TAssignmentLists::CustomerFilterRecord(const TDataRecord& ARecord) const
{
    const TDataTable* links = FSetup.links->DataSet();
    if (!links || !links->Active() || !PageParts::HasRows(FSetup.owner))
        return true;
    return !links->HasVisibleRow(
        {{QStringLiteral("customer_id"), ARecord.Value(QStringLiteral("id"))},
         {FSetup.ownerColumn, FSetup.owner->DataSet()->Value(QStringLiteral("id"))}});
}

void TAssignmentLists::Assign()
{
    if (!PageParts::HasRows(FSetup.customers) || !PageParts::HasRows(FSetup.owner))
        return;
    TDataTable& links = FServCon.Table(FSetup.linkTable);
    links.Append();
    try {
        links.SetValue(FSetup.ownerColumn, FSetup.owner->DataSet()->Value(QStringLiteral("id")));
        links.SetValue(QStringLiteral("customer_id"),
                       FSetup.customers->DataSet()->Value(QStringLiteral("id")));
        links.Post();
    } catch (...) {
        // The lists offer no way to post or drop a pending link: a refused one is dropped.
        links.Cancel();
        throw;
    }
    RefreshCustomerFilter();
}

void TAssignmentLists::Withdraw()
{
    if (!PageParts::HasRows(FSetup.links))
        return;
    FSetup.links->DataSet()->Delete();
    RefreshCustomerFilter();
}
