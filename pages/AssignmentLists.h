#pragma once

#include "platform/data/FieldDef.h"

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
    // What the filter compares a customer with: the customers that the visible links give the owner, and
    // where the ids are found. Kept until the links, the owner or the customer table change, so that the
    // filter neither scans the links nor looks a column up by its name for each customer.
    struct TAssigned
    {
        const TDataTable* links = nullptr;
        quint64 linksGeneration = 0;
        QVariant owner;
        const TDataTable* customers = nullptr;
        quint64 customersGeneration = 0;
        int customerIdField = -1; // "id" in the customer table
        bool linked = false;      // the links have a customer column
        TFieldType linkType = TFieldType::Text;
        QSet<qint32> numbers; // the linked customers where the links' column holds integers
        QSet<QString> texts;  // the linked customers' ids as text otherwise
    };
    const TAssigned& Assigned(const TDataTable& ALinks, const QVariant& AOwner,
                              const TDataTable& ACustomers) const;

    TFServCon& FServCon;
    TSetup FSetup;
    TListView* FCustomerList;
    TListView* FLinkList;
    mutable TAssigned FAssigned;
};
