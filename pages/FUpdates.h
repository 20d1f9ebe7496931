#pragma once

#include "pages/Frame.h"

class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QPushButton;
class TAssignmentLists;
class TBindSource;
class TListView;

// The page "Updates": the organisation's updates, each a version of one of its files released to all its
// customers or to customers chosen one by one; new updates are made from a file, a version, a date and the
// mark for all customers.
class TFUpdates : public TFrame
{
    Q_OBJECT

public:
    TFUpdates(TFServCon& AServCon, QWidget* AParent);

    // Loads the updates, the files with several versions, their versions, the releases and the customers,
    // and makes the first file and the first update current.
    void FrameShow() override;
    QList<TTableLoad> ShowLoads() const override;

private:
    QWidget* CreateUpdateBar();
    QWidget* CreateNewUpdateForm();
    QWidget* CreateCustomerArea();

    void FilenameAfterScroll();
    void UpdateversionAfterScroll();
    // The customer area shows while an update is current that is not released for all customers.
    void ShowCustomerArea();
    void ShowReleaseDate();
    // "Update erzeugen und freigeben" can be pressed while a file and a version are chosen.
    void EnableCreate();
    void BT_CreateUpdateClick();
    void BT_DeleteUpdateClick();

    TBindSource* Updateversion;
    TBindSource* Filename;
    TBindSource* Filenameversion;
    TBindSource* Conupversionpraxis;
    TBindSource* Customer;
    TListView* LV_Updateversion;
    QLabel* L_ReleaseDate = nullptr;
    QCheckBox* CB_UpdateForholeorga = nullptr;
    QDateTimeEdit* CB_Date = nullptr;
    QCheckBox* CB_forholeorga = nullptr;
    QPushButton* BT_CreateUpdate = nullptr;
    QWidget* L_Kunden = nullptr;
    // "freigeben" and "entfernen": the customers the current update is released to.
    TAssignmentLists* FReleases = nullptr;
    bool FDatePreset = false;
};
