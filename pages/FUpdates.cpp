/*
 * Releases file versions as updates of the organisation and chooses the customers each update is
 * released to. The left list shows the released updates. On the right, a bar shows the current
 * update's release date, its mark for all customers and a delete button; a form builds a new
 * update from a file, a version, a date and that mark; and the assignment lists link the current
 * update to customers. Two data set followers keep the release date label and the create button in
 * step with the update and version sources. FrameShow loads the tables and wires the scroll
 * handlers: a file move filters the versions to that file, and an update move shows or hides the
 * customer area and its links.
 */
#include "pages/FUpdates.h"

#include "download/DownloadUrls.h"
#include "model/ZQParams.h"
#include "pages/AssignmentLists.h"
#include "pages/PageParts.h"
#include "platform/bind/BindSource.h"
#include "platform/bind/ControlBindings.h"
#include "platform/bind/DataSetFollower.h"
#include "platform/bind/LinkListControlToField.h"
#include "platform/data/DataTable.h"
#include "platform/widgets/IconButton.h"
#include "platform/widgets/KeyboardHelp.h"
#include "platform/widgets/ListView.h"
#include "platform/widgets/MyComboBox.h"
#include "server/OrgaFileQuery.h"
#include "server/ServerConnection.h"
#include "util/HandlerGuard.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace ZQParams;

namespace {

// Fixed width of the update list, in pixels.
constexpr int ListWidth = 230;
// Caption of both the bar's checkbox and the form's checkbox.
const QString ForAllCustomers = QStringLiteral("Ja, für alle Kunden freigeben");

} // namespace

TFUpdates::TFUpdates(TFServCon& AServCon, QWidget* AParent)
    : TFrame(AServCon, AParent), Updateversion(AddDataSource(TableUpdateversion)),
      Filename(AddDataSource(TableFilename)), Filenameversion(AddDataSource(TableFilenameversion)),
      Conupversionpraxis(AddDataSource(TableConupversionpraxis)), Customer(AddDataSource(TableCustomer)),
      LV_Updateversion(new TListView)
{
    setObjectName(QStringLiteral("FUpdates"));
    LV_Updateversion->setObjectName(QStringLiteral("LV_Updateversion"));
    LV_Updateversion->setFixedWidth(ListWidth);
    new TLinkListControlToField(Updateversion, QStringLiteral("filename"), QStringLiteral("version"),
                                LV_Updateversion, this);

    auto* right = new QVBoxLayout;
    right->addWidget(CreateUpdateBar());
    right->addWidget(CreateNewUpdateForm());
    right->addWidget(CreateCustomerArea(), 1);
    // Takes the room of the hidden customer area, so that the bar and the form keep their heights.
    right->addStretch(0);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(PageParts::Column(QStringLiteral("Updates freigegeben"), LV_Updateversion));
    layout->addLayout(right, 1);

    // Either event of the update source refreshes the release date label; the second follower does
    // the same for the create button.
    new TDataSetFollower(
        Updateversion, [this] { ShowReleaseDate(); }, [this] { ShowReleaseDate(); }, this);
    new TDataSetFollower(
        Filenameversion, [this] { EnableCreate(); }, [this] { EnableCreate(); }, this);
    // Called once here so that the label and the create button are right before any data is
    // loaded.
    ShowReleaseDate();
    EnableCreate();
}

QWidget* TFUpdates::CreateUpdateBar()
{
    L_ReleaseDate = new QLabel;
    L_ReleaseDate->setObjectName(QStringLiteral("L_ReleaseDate"));
    CB_UpdateForholeorga = new QCheckBox(ForAllCustomers);
    CB_UpdateForholeorga->setObjectName(QStringLiteral("CB_UpdateForholeorga"));
    BindCheckBox(Updateversion, QStringLiteral("forholeorga"), CB_UpdateForholeorga);
    // The customer area follows the mark at once; the row is posted when it is left.
    connect(CB_UpdateForholeorga, &QCheckBox::clicked, this,
            HandlerGuard::Guarded(this, &TFUpdates::ShowCustomerArea));
    auto* remove = new QToolButton;
    remove->setObjectName(QStringLiteral("BT_DeleteUpdate"));
    remove->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    SayWhatItDoes(remove, QStringLiteral("Update löschen"));
    connect(remove, &QToolButton::clicked, this,
            HandlerGuard::Guarded(this, &TFUpdates::BT_DeleteUpdateClick));

    auto* bar = new QFrame;
    bar->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QHBoxLayout(bar);
    layout->addWidget(L_ReleaseDate);
    layout->addSpacing(8);
    layout->addWidget(CB_UpdateForholeorga, 1);
    layout->addWidget(remove);
    return bar;
}

QWidget* TFUpdates::CreateNewUpdateForm()
{
    auto* files = new TMyComboBox;
    files->setObjectName(QStringLiteral("CB_Filename"));
    new TLinkListControlToField(Filename, QStringLiteral("filename"), QString(), files, this);
    auto* versions = new TMyComboBox;
    versions->setObjectName(QStringLiteral("CB_Version"));
    new TLinkListControlToField(Filenameversion, QStringLiteral("updateversion"), QString(), versions, this);
    for (QComboBox* choice : {static_cast<QComboBox*>(files), static_cast<QComboBox*>(versions)}) {
        // As wide as the form gives, not as the longest file name asks.
        choice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // At least 12 characters stay visible in each combo.
        choice->setMinimumContentsLength(12);
    }
    CB_Date = new TDateEdit;
    CB_Date->setObjectName(QStringLiteral("CB_Date"));
    CB_Date->setCalendarPopup(true);
    CB_forholeorga = new QCheckBox(ForAllCustomers);
    CB_forholeorga->setObjectName(QStringLiteral("CB_forholeorga"));
    // Named by its row of the form: the mark of the update shown above carries the same text.
    CB_forholeorga->setAccessibleName(QStringLiteral("4. Für alle Kunden freigeben"));
    BT_CreateUpdate = new QPushButton(QStringLiteral("Update erzeugen und freigeben"));
    BT_CreateUpdate->setObjectName(QStringLiteral("BT_CreateUpdate"));
    connect(BT_CreateUpdate, &QPushButton::clicked, this,
            HandlerGuard::Guarded(this, &TFUpdates::BT_CreateUpdateClick));

    auto* form = new QWidget;
    auto* layout = new QFormLayout(form);
    layout->addRow(QStringLiteral("1. Datei auswählen"), files);
    layout->addRow(QStringLiteral("2. Version auswählen"), versions);
    layout->addRow(QStringLiteral("3. Veröffentlichungsdatum"), CB_Date);
    layout->addRow(QStringLiteral("4. Für alle Kunden freigeben"), CB_forholeorga);
    layout->addRow(QString(), BT_CreateUpdate);
    return form;
}

QWidget* TFUpdates::CreateCustomerArea()
{
    // The release lists link customers to the current Updateversion row through
    // TableConupversionpraxis and its updateversion_id column; the strings are the captions of the
    // two buttons and the list.
    FReleases =
        new TAssignmentLists(FServCon, {Customer, Conupversionpraxis, Updateversion, TableConupversionpraxis,
                                        QStringLiteral("updateversion_id"), QStringLiteral("freigeben"),
                                        QStringLiteral("entfernen"), QStringLiteral("Freigegebene Praxen")});
    L_Kunden = PageParts::Column(QStringLiteral("für die folgende Praxen freigegeben"), FReleases);
    L_Kunden->setObjectName(QStringLiteral("L_Kunden"));
    return L_Kunden;
}

QList<TTableLoad> TFUpdates::ShowLoads() const
{
    const QString orgaId = PageParts::SqlId(FServCon.OrgaID());
    const QString orgaFiles = GetOrgaFileIDsSQL(orgaId);
    // Only files with differentversions=1 are offered, as an update needs a version; the release
    // rows are joined with their customer's name and limited to the organisation's customers.
    return {
        {TableUpdateversion,
         QStringLiteral("SELECT * FROM ") + TableUpdateversion + QStringLiteral(" WHERE orga_id=") + orgaId,
         {}},
        {TableFilename,
         QStringLiteral("SELECT * FROM ") + TableFilename + QStringLiteral(" where  (id IN (") + orgaFiles +
             QStringLiteral(") or id IN (Select filename_id From ") + TableConorgafilename +
             QStringLiteral(" where orga_id=") + orgaId + QStringLiteral(")) and differentversions=1"),
         {}},
        {TableFilenameversion,
         QStringLiteral("SELECT * FROM ") + TableFilenameversion + QStringLiteral(" WHERE filename_id IN (") +
             orgaFiles + QLatin1Char(')'),
         QStringLiteral("releasedate:D")},
        {TableConupversionpraxis,
         QStringLiteral("SELECT cvp.*, c.customername FROM ") + TableConupversionpraxis +
             QStringLiteral(" cvp, ") + TableCustomer +
             QStringLiteral(" c WHERE c.id=cvp.customer_id and c.orga_id=") + orgaId,
         {}},
        {TableCustomer,
         QStringLiteral("SELECT * FROM ") + TableCustomer + QStringLiteral(" WHERE orga_id=") + orgaId,
         {}}};
}

void TFUpdates::FrameShow()
{
    // The date starts at the moment the page is first shown, to the minute; then it keeps the user's.
    if (!FDatePreset) {
        const QDateTime now = QDateTime::currentDateTime();
        // Seconds are dropped: a first show at 14:37:52 presets 14:37 on today's date. FDatePreset
        // keeps later shows from overwriting the user's choice.
        CB_Date->setDateTime(QDateTime(now.date(), QTime(now.time().hour(), now.time().minute())));
        FDatePreset = true;
    }
    FServCon.getTables(ShowLoads());
    // Set before the first file is made current, so that the versions can be filtered for it.
    FServCon.Table(TableFilename).AfterScroll = [this](TDataTable&) {
        FilenameAfterScroll();
    };
    TFServCon::SetDataSetFirst(FServCon.Table(TableFilename));
    // The first update is made current before it is watched: the customers are filtered once, for its
    // links, instead of for all links first and for its own right after.
    TDataTable& updates = FServCon.Table(TableUpdateversion);
    TFServCon::SetDataSetFirst(updates);
    updates.AfterScroll = [this](TDataTable&) {
        UpdateversionAfterScroll();
    };
    // The customer filter for the current update is installed after the update handler is set.
    FReleases->InstallCustomerFilterForOwner();
    // Without a file no version is chosen; without an update the customer area has nothing to show.
    if (!PageParts::HasRows(Filename))
        FServCon.SetFilter(TableFilenameversion, QStringLiteral("filename_id=0"));
    // Both are refreshed once more for the rows that are current after the loads.
    ShowCustomerArea();
    EnableCreate();
}

void TFUpdates::FilenameAfterScroll()
{
    // The version table follows the current file's id, so the version combo offers only that
    // file's versions.
    FServCon.SetFilter(TableFilenameversion, QStringLiteral("filename_id=") +
                                                 Filename->DataSet()->Value(QStringLiteral("id")).toString());
}

void TFUpdates::UpdateversionAfterScroll()
{
    ShowCustomerArea();
    // The area's visibility is settled first, then the assignment lists show the new update's
    // links.
    FReleases->ShowOwnerLinks();
}

void TFUpdates::ShowCustomerArea()
{
    // Example: an update with forholeorga set hides the customer area, since it goes to every
    // customer; with no update row the area is hidden too.
    L_Kunden->setVisible(PageParts::HasRows(Updateversion) &&
                         !Updateversion->DataSet()->Value(QStringLiteral("forholeorga")).toBool());
}

void TFUpdates::ShowReleaseDate()
{
    const QDateTime released =
        PageParts::HasRows(Updateversion)
            ? Updateversion->DataSet()->Value(QStringLiteral("releasedate")).toDateTime()
            : QDateTime();
    // With no update or an invalid date the label keeps its caption and shows no date.
    L_ReleaseDate->setText(
        QStringLiteral("Update freigegeben ab: ") +
        (released.isValid() ? QLocale().toString(released, QLocale::ShortFormat) : QString()));
}

void TFUpdates::EnableCreate()
{
    // Creating needs both a current file and a current version.
    BT_CreateUpdate->setEnabled(PageParts::HasRows(Filename) && PageParts::HasRows(Filenameversion));
}

void TFUpdates::BT_CreateUpdateClick()
{
    // Nothing half filled is ever inserted.
    if (!PageParts::HasRows(Filename) || !PageParts::HasRows(Filenameversion))
        return;
    TDataTable& files = *Filename->DataSet();
    TDataTable& versions = *Filenameversion->DataSet();
    TDataTable& updates = FServCon.Table(TableUpdateversion);
    const QString filename = files.Value(QStringLiteral("filename")).toString();
    // Every loaded update is searched by file name, so a file can have only one update: a new
    // version of a file already released is refused with a message, whatever its version.
    const int column = updates.FieldIndex(QStringLiteral("filename"));
    for (int row = 0; row < updates.RecordCount(); ++row) {
        if (updates.ValueAt(row, column).toString() == filename) {
            QMessageBox::information(window(), QApplication::applicationName(),
                                     QStringLiteral("Für diese Datei existiert bereits ein Update"),
                                     QMessageBox::Ok);
            return;
        }
    }
    const QString version = versions.Value(QStringLiteral("updateversion")).toString();
    // Append puts the table into Insert state; the row is posted only after all its fields are
    // set.
    updates.Append();
    try {
        // The address is built from the file's category, its name and the chosen version.
        updates.SetValue(
            QStringLiteral("url"),
            DownloadUrls::VersionURL(files.Value(QStringLiteral("category")).toString(), filename, version));
        updates.SetValue(QStringLiteral("filename"), filename);
        updates.SetValue(QStringLiteral("version"), version);
        updates.SetValue(QStringLiteral("releasedate"), CB_Date->dateTime());
        updates.SetValue(QStringLiteral("forholeorga"), CB_forholeorga->isChecked());
        // orga_id goes in as a number, converted from the organisation id's SQL text.
        updates.SetValue(QStringLiteral("orga_id"), PageParts::SqlId(FServCon.OrgaID()).toLongLong());
        updates.Post();
    } catch (...) {
        // A refused update leaves no half-made row behind.
        if (updates.State() == TDataTable::TState::Insert)
            updates.Cancel();
        // The exception still reaches the caller after the row is cancelled.
        throw;
    }
}

void TFUpdates::BT_DeleteUpdateClick()
{
    // The reload after the deletion makes the next update current and shows its releases.
    if (!PageParts::HasRows(Updateversion))
        return;
    // Deletes the current update row.
    Updateversion->DataSet()->Delete();
    // The keyboard goes on in the list, not wherever the focus falls from the button.
    LV_Updateversion->View()->setFocus(Qt::OtherFocusReason);
}
