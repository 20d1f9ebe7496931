/*
 * Shows the organisation's customers as a list beside an editing form, all bound to one customer
 * source. The list shows each customer's name and city, and the navigator above the form moves,
 * posts and refreshes that source. CreateForm builds the form from three small helpers that each
 * create a control, name it after its field, bind it and add a captioned row. ShowLoads and
 * FrameShow both depend on whether the login rights reach RightStandard: below it, only the
 * customers linked to the user are loaded and the navigator offers no insert, delete or refresh.
 */
#include "pages/FCustomer.h"

#include "model/ZQParams.h"
#include "pages/PageParts.h"
#include "platform/bind/BindSource.h"
#include "platform/bind/ControlBindings.h"
#include "platform/bind/LinkListControlToField.h"
#include "platform/widgets/ListView.h"
#include "platform/widgets/Navigator.h"
#include "server/ServerConnection.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace ZQParams;

namespace {

// Fixed width of the customer list, in pixels.
constexpr int ListWidth = 300;
// Maximum width of the postcode field, in pixels.
constexpr int PostcodeWidth = 80;

} // namespace

TFCustomer::TFCustomer(TFServCon& AServCon, QWidget* AParent)
    : TFrame(AServCon, AParent), Customer(AddDataSource(TableCustomer)),
      Customertype(AddDataSource(TableCustomertype)), Softwaresystem(AddDataSource(TableSoftwaresystem)),
      LV_Customer(new TListView), NavCustomer(new TNavigator)
{
    setObjectName(QStringLiteral("FCustomer"));
    LV_Customer->setObjectName(QStringLiteral("LV_Customer"));
    LV_Customer->setFixedWidth(ListWidth);
    new TLinkListControlToField(Customer, QStringLiteral("customername"), QStringLiteral("city"), LV_Customer,
                                this);
    NavCustomer->setObjectName(QStringLiteral("NavCustomer"));
    NavCustomer->SetDataSource(Customer);
    NavCustomer->FocusAfterDelete = LV_Customer->View();
    // Refresh reloads only the customer table while it is active; otherwise ReloadWanted asks for
    // the whole page again.
    NavCustomer->OnRefresh = [this] {
        // A table whose load failed has nothing to refresh: the page loads again.
        if (const TDataTable* table = Customer->DataSet(); table && table->Active())
            FServCon.RefreshTable(TableCustomer);
        else
            emit ReloadWanted();
    };

    auto* right = new QVBoxLayout;
    right->addWidget(PageParts::TitleBar(QStringLiteral("Kundendaten"), NavCustomer));
    right->addWidget(CreateForm(), 1);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(PageParts::Column(QStringLiteral("Kunden"), LV_Customer));
    layout->addLayout(right, 1);
}

QWidget* TFCustomer::CreateForm()
{
    auto* form = new QWidget;
    auto* layout = new QFormLayout(form);
    // Returns the control so that a caller can size it, as the postcode row does.
    const auto edit = [&](const char* ACaption, const char* AField) {
        auto* control = new QLineEdit;
        control->setObjectName(QStringLiteral("E_") + QLatin1String(AField));
        BindEdit(Customer, QLatin1String(AField), control);
        layout->addRow(QString::fromUtf8(ACaption), control);
        return control;
    };
    const auto lookup = [&](const char* ACaption, const char* AField, TBindSource* ALookup) {
        auto* control = new QComboBox;
        control->setObjectName(QStringLiteral("CB_") + QLatin1String(AField));
        // Each lookup stores into the customer's id field and shows the "name" column of the given
        // lookup source.
        BindLookupCombo(Customer, QLatin1String(AField), control, ALookup, QStringLiteral("name"));
        layout->addRow(QString::fromUtf8(ACaption), control);
    };
    const auto memo = [&](const char* ACaption, const char* AField) {
        auto* control = new QPlainTextEdit;
        control->setObjectName(QStringLiteral("M_") + QLatin1String(AField));
        // Tab leaves the memo for the next field instead of typing a tab character.
        control->setTabChangesFocus(true);
        BindMemo(Customer, QLatin1String(AField), control);
        layout->addRow(QString::fromUtf8(ACaption), control);
    };
    edit("Kundenname", "customername");
    edit("Straße", "street");
    edit("PLZ", "postcode")->setMaximumWidth(PostcodeWidth);
    edit("Ort", "city");
    edit("E-Mail Adresse", "email");
    edit("Telefon", "phone");
    edit("Ansprechpartner", "contactperson");
    lookup("Praxissystem", "softwaresystem_id", Softwaresystem);
    lookup("Praxistyp", "customertype_id", Customertype);
    memo("Öffnungszeiten", "openingtimes");
    memo("Internet Informationen", "inetinfo");
    memo("Kommentar", "commentfield");
    return form;
}

QList<TTableLoad> TFCustomer::ShowLoads() const
{
    const QString orgaId = PageParts::SqlId(FServCon.OrgaID());
    // With RightStandard the query takes every customer of the organisation; otherwise it joins
    // TableConcustomeruser and keeps only customers linked to the login user, still within the
    // organisation.
    const QString customers =
        HasRight(FServCon.ServerLoginRights(), RightStandard)
            ? QStringLiteral("SELECT * FROM ") + TableCustomer + QStringLiteral(" WHERE orga_id=") + orgaId
            : QStringLiteral("SELECT c.* FROM ") + TableCustomer + QStringLiteral(" c, ") +
                  TableConcustomeruser +
                  QStringLiteral(" cu  WHERE cu.customer_id=c.id and cu.orgauser_id=") +
                  PageParts::SqlId(FServCon.ServerLoginUserID()) + QStringLiteral(" and c.orga_id=") + orgaId;
    // Software systems and customer types are loaded in full, without an organisation filter, as
    // they feed the two lookup combos.
    return {{TableSoftwaresystem, QStringLiteral("SELECT * FROM ") + TableSoftwaresystem, {}},
            {TableCustomertype, QStringLiteral("SELECT * FROM ") + TableCustomertype, {}},
            {TableCustomer, customers, {}}};
}

void TFCustomer::FrameShow()
{
    // The buttons are narrowed before the load, to Prior, Next, Post and Cancel.
    if (!HasRight(FServCon.ServerLoginRights(), RightStandard))
        NavCustomer->SetVisibleButtons(TNavigator::Prior | TNavigator::Next | TNavigator::Post |
                                       TNavigator::Cancel);
    FServCon.getTables(ShowLoads());
    TFServCon::SetDataSetFirst(FServCon.Table(TableCustomer));
}
