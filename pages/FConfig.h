#pragma once

#include "pages/Frame.h"

class QComboBox;
class QFormLayout;
class QLineEdit;
class QPushButton;
class TBindSource;
class TAssignmentLists;
class TLinkControlToField;
class TNavigator;

// The page "Einstellungen" with its tab "Mitarbeiter": the organisation's users. An administrator (right
// "ADMIN") edits all of them, their rights and passwords, and assigns customers to the users whose right
// is "PRAXISUSER"; every other user edits his own account only.
class TFConfig : public TFrame
{
    Q_OBJECT

public:
    TFConfig(TFServCon& AServCon, QWidget* AParent);

    // Loads the users (for an administrator also the customers and their assignments) and makes the first
    // user current.
    void FrameShow() override;
    QList<TTableLoad> ShowLoads() const override;

    // The rights offered for choice; the main window fills it.
    QComboBox* CB_Userrecht;

private:
    // Whether the page shows the organisation's users and assignments (to its administrator), or only the
    // user's own account.
    bool ShowsAdministration() const;
    QWidget* CreateUserList();
    QWidget* CreateAccountArea();
    QWidget* CreateAssignmentArea();

    void OrgauserAfterScroll();
    void BT_SavePasswordClick();

    TBindSource* orgauser;
    TBindSource* customer;
    TBindSource* concustomeruser;
    TNavigator* Nav;
    QLineEdit* E_EMail = nullptr;
    QLineEdit* E_Password = nullptr;
    TLinkControlToField* LinkUserRights = nullptr;
    QWidget* LayMainPraxuser = nullptr;
    QFormLayout* FAccountForm = nullptr;
    // "Recht geben" and "Recht enziehen": the customers the current user may manage.
    TAssignmentLists* FAssignments = nullptr;
};
