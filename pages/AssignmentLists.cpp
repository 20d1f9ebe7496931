/*
 * Builds the two lists, binds them to the customer and link tables, and turns each item button
 * into a link or an unlink of that row. The customer table gets a record filter that hides the
 * customers the owner's visible link rows already name. Owner changes first narrow the link table
 * on the server connection, then evaluate the customer filter again. Each customer the filter
 * checks is compared with sets kept in FAssigned, which are rebuilt only when a table's generation
 * or the owner changes.
 */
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
    FCustomerList->SetName(QStringLiteral("Praxen"));
    FCustomerList->SetItemButton(FSetup.assignText, AssignColor);
    new TLinkListControlToField(FSetup.customers, CustomerName, QString(), FCustomerList, this);
    // The customer table is moved to the clicked row first, because Assign reads the customer id
    // from the current row.
    FCustomerList->OnItemButton = [this](int AIndex) {
        FSetup.customers->DataSet()->MoveTo(AIndex);
        Assign();
    };
    FLinkList->setObjectName(QStringLiteral("LV_") + FSetup.linkTable);
    FLinkList->SetName(FSetup.linkListName);
    FLinkList->SetItemButton(FSetup.withdrawText, WithdrawColor);
    new TLinkListControlToField(FSetup.links, CustomerName, QString(), FLinkList, this);
    // Withdraw deletes the current link row, so the clicked row must become current first.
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
    // One reset for the lists, after both.
    const TDataTable::TControlsDisabled quiet(*customers);
    customers->SetOnFilterRecord(
        [this](const TDataRecord& ARecord) { return CustomerFilterRecord(ARecord); });
    customers->SetFiltered(true);
}

void TAssignmentLists::InstallCustomerFilterForOwner()
{
    // The link table is narrowed before the filter goes on, so that the filter's first evaluation
    // already sees only this owner's links. The first customer is made current only when an owner
    // was there to narrow by.
    const bool narrowed = NarrowToOwnerLinks();
    InstallCustomerFilter();
    if (TDataTable* customers = FSetup.customers->DataSet(); customers && narrowed)
        TFServCon::SetDataSetFirst(*customers);
}

void TAssignmentLists::ShowOwnerLinks()
{
    if (NarrowToOwnerLinks())
        RefreshCustomerFilter();
}

bool TAssignmentLists::NarrowToOwnerLinks()
{
    if (!PageParts::HasRows(FSetup.owner))
        return false;
    // With an owner column named owner_id and an owner id of 7, the filter text is owner_id=7.
    FServCon.SetFilter(FSetup.linkTable, FSetup.ownerColumn + QLatin1Char('=') +
                                             FSetup.owner->DataSet()->Value(QStringLiteral("id")).toString());
    return true;
}

void TAssignmentLists::RefreshCustomerFilter()
{
    if (TDataTable* customers = FSetup.customers->DataSet())
        TFServCon::FilterRefresh(*customers);
}

bool TAssignmentLists::CustomerFilterRecord(const TDataRecord& ARecord) const
{
    const TDataTable* links = FSetup.links->DataSet();
    // Without an active link table or an owner row, every customer is shown.
    if (!links || !links->Active() || !PageParts::HasRows(FSetup.owner))
        return true;
    const TAssigned& assigned =
        Assigned(*links, FSetup.owner->DataSet()->Value(QStringLiteral("id")), ARecord.Table());
    if (!assigned.linked)
        return true;
    // The id is converted to the link column's type, so a customer id of text "12" matches an
    // integer link value of 12. A null id, for instance one that fails to convert, leaves the
    // customer shown.
    const QVariant id = ConvertToFieldType(assigned.customerIdField >= 0
                                               ? ARecord.Value(assigned.customerIdField)
                                               : ARecord.Value(QStringLiteral("id")), // names what is missing
                                           assigned.linkType);
    if (id.isNull())
        return true;
    return assigned.linkType == TFieldType::Integer ? !assigned.numbers.contains(id.toInt())
                                                    : !assigned.texts.contains(id.toString());
}

const TAssignmentLists::TAssigned& TAssignmentLists::Assigned(const TDataTable& ALinks,
                                                              const QVariant& AOwner,
                                                              const TDataTable& ACustomers) const
{
    // FAssigned is mutable, so this const method can refresh the cache during filtering.
    TAssigned& assigned = FAssigned;
    if (&ACustomers != assigned.customers || ACustomers.Generation() != assigned.customersGeneration) {
        assigned.customers = &ACustomers;
        assigned.customersGeneration = ACustomers.Generation();
        assigned.customerIdField = ACustomers.FieldIndex(QStringLiteral("id"));
    }
    // With the same link table, generation and owner, the sets are reused, so a filter pass over
    // all customers scans the links only once.
    if (&ALinks == assigned.links && ALinks.Generation() == assigned.linksGeneration &&
        AOwner == assigned.owner)
        return assigned;
    assigned.links = &ALinks;
    assigned.linksGeneration = ALinks.Generation();
    assigned.owner = AOwner;
    assigned.numbers.clear();
    assigned.texts.clear();
    const int customerField = ALinks.FieldIndex(QStringLiteral("customer_id"));
    const int ownerField = ALinks.FieldIndex(FSetup.ownerColumn);
    assigned.linked = customerField >= 0;
    if (!assigned.linked)
        return assigned;
    assigned.linkType = ALinks.Fields()[customerField].type;
    // When the owner column is missing or the owner does not convert, the sets stay empty and no
    // customer is hidden.
    const QVariant owner =
        ownerField >= 0 ? ConvertToFieldType(AOwner, ALinks.Fields()[ownerField].type) : QVariant();
    if (owner.isNull())
        return assigned;
    // Only rows inside the link table's filter are read. The two column lists are walked by the
    // same row index.
    const QList<QVariant> owners = ALinks.VisibleColumn(ownerField);
    const QList<QVariant> customers = ALinks.VisibleColumn(customerField);
    for (qsizetype row = 0; row < owners.size(); ++row) {
        if (owners[row].isNull() || owners[row] != owner || customers[row].isNull())
            continue;
        // An integer column's values compare as the numbers their texts are.
        if (assigned.linkType != TFieldType::Integer)
            assigned.texts.insert(customers[row].toString());
        else if (const QVariant number = ConvertToFieldType(customers[row], TFieldType::Integer);
                 !number.isNull())
            assigned.numbers.insert(number.toInt());
    }
    return assigned;
}

void TAssignmentLists::Assign()
{
    // Both a customer and an owner row are needed to make a link.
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
        // The error still reaches the caller after the pending row is dropped.
        throw;
    }
    // The newly linked customer now leaves the left list.
    RefreshCustomerFilter();
}

void TAssignmentLists::Withdraw()
{
    if (!PageParts::HasRows(FSetup.links))
        return;
    FSetup.links->DataSet()->Delete();
    // The unlinked customer now shows up again in the left list.
    RefreshCustomerFilter();
}
