#pragma once

#include <QSet>
#include <QVariant>
#include <QWidget>

class TBindSource;
class TDataRecord;
class TDataTable;
class TFServCon;
class TListView;

// The customers of an owner (an organisation user, an update) in two lists side by side: left the
// organisation's customers not linked to the current owner, each with a button that links it; right the
// owner's link rows, each with a button that removes the link. The left list is the customer table under a
// record filter that looks the links up without moving the link table.
class TAssignmentLists : public QWidget
{
    Q_OBJECT

public:
    struct TSetup
    {
        TBindSource* customers; // the customer table (id, customername)
        TBindSource* links;     // the link table (customer_id, the owner's column, customername)
        TBindSource* owner;     // the table whose current row owns the links
        QString linkTable;      // the link table's name
        QString ownerColumn;    // the link table's column of the owner's id
        QString assignText;     // the left list's button, green
        QString withdrawText;   // the right list's button, brown
        QString linkListName;   // the right list's name for a screen reader; the left one is "Praxen"
    };

    TAssignmentLists(TFServCon& AServCon, const TSetup& ASetup, QWidget* AParent = nullptr);

    // Puts the record filter on the customer table and switches it on.
    void InstallCustomerFilter();
    // The same, with the link table first narrowed to the current owner's links (as ShowOwnerLinks does):
    // the customers are filtered once, for those links.
    void InstallCustomerFilterForOwner();
    // Narrows the link table to the current owner's links and evaluates the customer filter anew.
    void ShowOwnerLinks();
    // Evaluates the customer filter anew and makes the first remaining customer current.
    void RefreshCustomerFilter();
    // True unless the link table, within its filter, links the customer to the current owner.
    bool CustomerFilterRecord(const TDataRecord& ARecord) const;

    TListView* CustomerList() const { return FCustomerList; }
    TListView* LinkList() const { return FLinkList; }

private:
    // Narrows the link table to the current owner's links; false without an owner.
    bool NarrowToOwnerLinks();
    // Links the current customer to the current owner.
    void Assign();
    // Removes the current link.
    void Withdraw();
    // The customers (their ids as text) that the visible links give the owner AOwner; kept until the links
    // or the owner change, so that the filter looks each customer up instead of scanning the links.
    const QSet<QString>& AssignedCustomers(const TDataTable& ALinks, const QVariant& AOwner) const;

    TFServCon& FServCon;
    TSetup FSetup;
    TListView* FCustomerList;
    TListView* FLinkList;
    mutable QSet<QString> FAssigned;
    mutable const TDataTable* FAssignedLinks = nullptr;
    mutable quint64 FAssignedGeneration = 0;
    mutable QVariant FAssignedOwner;
};
