/*
 * Builds the staff settings page and decides, from the login right, how much of it a user may see
 * and change. The constructor lays out three parts that share the orgauser source: a fixed-width
 * user list, an account form whose navigator moves through that source, and an area that assigns
 * customers to users. ShowLoads picks the queries and FrameShow loads them, narrows the page for
 * non-administrators, and hooks OrgauserAfterScroll to the user table before making its first row
 * current. Each move to another user then decides whether the assignment area shows, and empties
 * the password field, whose save button hashes the text into the current row.
 */
#include "pages/FConfig.h"

#include "config/DESCrypt.h"
#include "model/ZQParams.h"
#include "pages/AssignmentLists.h"
#include "pages/PageParts.h"
#include "platform/bind/BindSource.h"
#include "platform/bind/ControlBindings.h"
#include "platform/bind/LinkListControlToField.h"
#include "platform/widgets/ListView.h"
#include "platform/widgets/Navigator.h"
#include "server/ServerConnection.h"
#include "util/HandlerGuard.h"
#include "util/ZQError.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace ZQParams;

namespace {

// Fixed width of the user list, in pixels.
constexpr int ListWidth = 300;

} // namespace

TFConfig::TFConfig(TFServCon& AServCon, QWidget* AParent)
    : TFrame(AServCon, AParent), CB_Userrecht(new QComboBox),
      orgauser(AddDataSource(QStringLiteral("orgauser"))),
      customer(AddDataSource(QStringLiteral("customer"))),
      concustomeruser(AddDataSource(QStringLiteral("concustomeruser"))), Nav(new TNavigator)
{
    setObjectName(QStringLiteral("FConfig"));
    auto* staff = new QWidget;
    staff->setObjectName(QStringLiteral("TabMitarbeiter"));
    auto* right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(CreateAccountArea());
    right->addWidget(CreateAssignmentArea(), 1);
    auto* staffLayout = new QHBoxLayout(staff);
    staffLayout->addWidget(CreateUserList());
    staffLayout->addLayout(right, 1);

    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("TabControl1"));
    tabs->addTab(staff, QStringLiteral("Mitarbeiter"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs);
}

QWidget* TFConfig::CreateUserList()
{
    auto* list = new TListView;
    list->setObjectName(QStringLiteral("LV_OrgaUser"));
    list->SetName(QStringLiteral("Mitarbeiter"));
    // After a deletion through the navigator, the focus returns to the user list.
    Nav->FocusAfterDelete = list->View();
    list->setFixedWidth(ListWidth);
    new TLinkListControlToField(orgauser, QStringLiteral("name"), QString(), list, this);
    return list;
}

QWidget* TFConfig::CreateAccountArea()
{
    Nav->setObjectName(QStringLiteral("Nav"));
    Nav->SetDataSource(orgauser);
    // Every navigator button except Refresh; FrameShow narrows this further for
    // non-administrators.
    Nav->SetVisibleButtons(TNavigator::AllButtons & ~TNavigator::TButtons(TNavigator::Refresh));

    auto* area = new QWidget;
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageParts::TitleBar(QStringLiteral("Accountdaten"), Nav));
    auto* form = new QFormLayout;
    // Kept so that FrameShow can find and hide the caption of the rights row.
    FAccountForm = form;
    layout->addLayout(form);

    E_EMail = new QLineEdit;
    E_EMail->setObjectName(QStringLiteral("E_EMail"));
    BindEdit(orgauser, QStringLiteral("email"), E_EMail);
    form->addRow(QStringLiteral("E-Mail Adresse"), E_EMail);
    auto* name = new QLineEdit;
    name->setObjectName(QStringLiteral("E_Name"));
    BindEdit(orgauser, QStringLiteral("name"), name);
    form->addRow(QStringLiteral("Name"), name);

    E_Password = new QLineEdit;
    E_Password->setObjectName(QStringLiteral("E_Password"));
    E_Password->setEchoMode(QLineEdit::Password);
    // Its label stands beside the row of field and button.
    E_Password->setAccessibleName(QStringLiteral("Passwort"));
    auto* savePassword = new QPushButton(QStringLiteral("Passwort speichern"));
    savePassword->setObjectName(QStringLiteral("BT_SavePassword"));
    connect(savePassword, &QPushButton::clicked, this,
            HandlerGuard::Guarded(this, &TFConfig::BT_SavePasswordClick));
    auto* passwordRow = new QHBoxLayout;
    passwordRow->addWidget(E_Password, 1);
    passwordRow->addWidget(savePassword);
    form->addRow(QStringLiteral("Passwort"), passwordRow);

    CB_Userrecht->setObjectName(QStringLiteral("CB_Userrecht"));
    // The combo offers three rights in this order and writes the chosen text into the "rights"
    // field; its link is kept so that FrameShow can switch it off.
    CB_Userrecht->addItems({ZQParams::RightStandard, ZQParams::RightAdmin, ZQParams::RightPraxisuser});
    LinkUserRights = BindTextCombo(orgauser, QStringLiteral("rights"), CB_Userrecht);
    form->addRow(QStringLiteral("Userrecht"), CB_Userrecht);
    return area;
}

QWidget* TFConfig::CreateAssignmentArea()
{
    // The assignment lists link customers to the current orgauser row through TableConcustomeruser
    // and its orgauser_id column; the three strings are the captions of its two buttons and its
    // list.
    FAssignments = new TAssignmentLists(
        FServCon, {customer, concustomeruser, orgauser, TableConcustomeruser, QStringLiteral("orgauser_id"),
                   QStringLiteral("Recht geben"), QStringLiteral("Recht enziehen"),
                   QStringLiteral("Verwaltete Praxen")});
    LayMainPraxuser =
        PageParts::Column(QStringLiteral("Folgender Account darf diese Praxen verwalten"), FAssignments);
    LayMainPraxuser->setObjectName(QStringLiteral("LayMainPraxuser"));
    return LayMainPraxuser;
}

bool TFConfig::ShowsAdministration() const
{
    const QLocale locale;
    // Both sides are upper-cased with the same locale, so a login right that differs from
    // RightAdmin only in letter case still counts as administration.
    return locale.toUpper(FServCon.ServerLoginRights()) == locale.toUpper(RightAdmin);
}

QList<TTableLoad> TFConfig::ShowLoads() const
{
    // A non-administrator loads only his own user row, chosen by the login user id, and neither
    // customers nor assignments.
    if (!ShowsAdministration())
        return {{TableOrgauser,
                 QStringLiteral("SELECT * FROM ") + TableOrgauser + QStringLiteral(" WHERE  id=") +
                     PageParts::SqlId(FServCon.ServerLoginUserID()),
                 {}}};
    // An administrator loads every user and customer of the organisation, and the assignment rows
    // joined with their customer's name, limited to customers of the same organisation.
    const QString orgaId = PageParts::SqlId(FServCon.OrgaID());
    return {{TableOrgauser,
             QStringLiteral("SELECT * FROM ") + TableOrgauser + QStringLiteral(" WHERE  orga_id=") + orgaId,
             {}},
            {TableCustomer,
             QStringLiteral("SELECT * FROM ") + TableCustomer + QStringLiteral(" WHERE orga_id=") + orgaId,
             {}},
            {TableConcustomeruser,
             QStringLiteral("SELECT ccu.*, c.customername FROM ") + TableConcustomeruser +
                 QStringLiteral(" ccu, ") + TableCustomer +
                 QStringLiteral(" c WHERE c.id=ccu.customer_id AND c.orga_id=") + orgaId,
             {}}};
}

void TFConfig::FrameShow()
{
    FServCon.getTables(ShowLoads());
    if (ShowsAdministration()) {
        FAssignments->InstallCustomerFilter();
    } else {
        // Only Post and Cancel remain, so a non-administrator can neither insert, delete nor move
        // to another row.
        Nav->SetVisibleButtons(TNavigator::Post | TNavigator::Cancel);
        CB_Userrecht->hide();
        // The caption goes with its list: nothing stands beside "Userrecht" otherwise.
        if (QWidget* caption = FAccountForm->labelForField(CB_Userrecht))
            caption->hide();
        // The rights link is switched off together with the hidden combo.
        LinkUserRights->SetActive(false);
        LayMainPraxuser->hide();
    }
    TDataTable& users = FServCon.Table(TableOrgauser);
    // Installed before the first row is made current, so that making it current can already reach
    // OrgauserAfterScroll.
    users.AfterScroll = [this](TDataTable&) {
        OrgauserAfterScroll();
    };
    TFServCon::SetDataSetFirst(users);
}

void TFConfig::OrgauserAfterScroll()
{
    TDataTable* users = orgauser->DataSet();
    const QLocale locale;
    // A null or empty user table counts as no praxis user; the rights text is upper-cased before
    // it is compared with RightPraxisuser.
    const bool praxisUser =
        users && !users->IsEmpty() &&
        locale.toUpper(users->Value(QStringLiteral("rights")).toString()) == RightPraxisuser;
    // The hidden rights combo marks the non-administrator view, so only an administrator ever sees
    // the assignment area, and only for a user whose right is RightPraxisuser.
    if (!CB_Userrecht->isHidden() && praxisUser) {
        LayMainPraxuser->show();
        FAssignments->ShowOwnerLinks();
    } else {
        LayMainPraxuser->hide();
    }
    // A password typed for one user is never carried over to the next.
    E_Password->clear();
}

void TFConfig::BT_SavePasswordClick()
{
    // Without an e-mail address the row is not touched and a message is shown instead.
    if (E_EMail->text().isEmpty()) {
        QMessageBox::information(window(), QApplication::applicationName(),
                                 QStringLiteral("Email bitte erst ausfüllen"), QMessageBox::Ok);
        return;
    }
    TDataTable& users = FServCon.Table(TableOrgauser);
    users.Edit();
    const QString password = E_Password->text();
    // The own-account checks apply only when the table is in Edit state and the current row's id
    // equals the login user's id; other users' rows skip them.
    if (users.State() == TDataTable::TState::Edit &&
        users.Value(QStringLiteral("id")).toString() == FServCon.ServerLoginUserID()) {
        // An empty password lets nobody in: the user would lock himself out in the middle of his work.
        if (password.isEmpty())
            throw EZQError(QStringLiteral("Das eigene Passwort darf nicht leer sein."));
        FServCon.ExpectOwnPassword(password);
    }
    // An empty password is stored as an empty string, not hashed; a non-empty one is stored only
    // as its hash.
    users.SetValue(QStringLiteral("password"),
                   password.isEmpty() ? QStringLiteral("") : HashPassword(password));
    users.Post();
    // The field is emptied only after Post returns; if Post throws, the typed text stays.
    E_Password->clear();
}
