/*
 * Lets the user collect files the organisation may download, with their versions, into a selection
 * list and download that list into a folder. Four columns show the files, the versions of the
 * current file, a read-only history and the selection; a bottom bar holds the download folder and
 * the download button. Moving to another file fills the history either with the file's description
 * or, for files with versions, with every version's heading and change log. The "+" buttons of the
 * file and version lists add a download address to FSelection, deduplicated by the address's last
 * element, and Delete removes the highlighted item. BT_DownloadClick hands the whole selection to
 * a downloader window and runs it.
 */
#include "pages/FDownloads.h"

#include "download/DownloadUrls.h"
#include "download/window/URLDownloader.h"
#include "model/ZQParams.h"
#include "pages/PageParts.h"
#include "platform/bind/BindSource.h"
#include "platform/bind/LinkListControlToField.h"
#include "platform/data/DataTable.h"
#include "platform/widgets/FolderDialog.h"
#include "platform/widgets/IconButton.h"
#include "platform/widgets/ListView.h"
#include "server/OrgaFileQuery.h"
#include "server/ServerConnection.h"
#include "util/HandlerGuard.h"

#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>

using namespace ZQParams;

namespace {

// Colour of the "+" item buttons in the file and version lists.
const QColor AddColor(Qt::darkGreen);
// A line of 31 dashes that separates a version's heading from its change log in the history.
const QString HistoryRule(31, QLatin1Char('-'));

} // namespace

TFDownloads::TFDownloads(TFServCon& AServCon, const TMyProxyConf& AProxy, QWidget* AParent)
    : TFrame(AServCon, AParent), FProxy(AProxy), Filename(AddDataSource(TableFilename)),
      Filenameversion(AddDataSource(TableFilenameversion)), LV_Filename(new TListView),
      LV_Version(new TListView), ME_History(new QPlainTextEdit), Downliste(new TListView)
{
    setObjectName(QStringLiteral("FDownloads"));
    LV_Filename->setObjectName(QStringLiteral("LV_Filename"));
    LV_Filename->View()->setWordWrap(true);
    LV_Filename->SetItemButton(QStringLiteral("+"), AddColor);
    // The button passes the row index of its item; AddFileClick makes that row current before
    // reading it.
    LV_Filename->OnItemButton = [this](int AIndex) {
        AddFileClick(AIndex);
    };
    new TLinkListControlToField(Filename, QStringLiteral("filename"), QString(), LV_Filename, this);

    LV_Version->setObjectName(QStringLiteral("LV_Version"));
    LV_Version->SetItemButton(QStringLiteral("+"), AddColor);
    LV_Version->OnItemButton = [this](int AIndex) {
        AddVersionClick(AIndex);
    };
    new TLinkListControlToField(Filenameversion, QStringLiteral("updateversion"), QString(), LV_Version,
                                this);

    ME_History->setObjectName(QStringLiteral("ME_History"));
    ME_History->setReadOnly(true);

    Downliste->setObjectName(QStringLiteral("Downliste"));
    Downliste->setToolTip(QStringLiteral("Mit ENTF Taste entfernen"));
    Downliste->View()->setToolTip(Downliste->toolTip());
    // The filter is installed on the inner view, so that eventFilter sees its Delete key presses.
    Downliste->View()->installEventFilter(this);

    auto* columns = new QHBoxLayout;
    columns->addWidget(PageParts::Column(QStringLiteral("Dateien (neueste Version)"), LV_Filename), 1);
    columns->addWidget(PageParts::Column(QStringLiteral("Versionen"), LV_Version), 1);
    columns->addWidget(PageParts::Column(QStringLiteral("History"), ME_History), 1);
    columns->addWidget(PageParts::Column(QStringLiteral("Auswahl"), Downliste), 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addWidget(CreateBottomBar());
}

QWidget* TFDownloads::CreateBottomBar()
{
    auto* bar = new QWidget;
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    E_PathDownload = new QLineEdit;
    E_PathDownload->setObjectName(QStringLiteral("E_PathDownload"));
    auto* chooseFolder = new QToolButton;
    chooseFolder->setObjectName(QStringLiteral("BT_ChooseFolder"));
    chooseFolder->setText(QStringLiteral("…"));
    SayWhatItDoes(chooseFolder, QStringLiteral("Ordner wählen"));
    // Whether a folder was chosen does not matter here; only BT_DownloadClick uses the result.
    connect(chooseFolder, &QToolButton::clicked, this, HandlerGuard::Guarded([this] { ChooseFolder(); }));
    BT_Download = new QPushButton(QStringLiteral("Download"));
    BT_Download->setObjectName(QStringLiteral("BT_Download"));
    connect(BT_Download, &QPushButton::clicked, this,
            HandlerGuard::Guarded(this, &TFDownloads::BT_DownloadClick));
    auto* folderLabel = new QLabel(QStringLiteral("Downloadordner:"));
    folderLabel->setBuddy(E_PathDownload);
    layout->addWidget(folderLabel);
    layout->addWidget(E_PathDownload, 1);
    layout->addWidget(chooseFolder);
    layout->addWidget(BT_Download);
    return bar;
}

QList<TTableLoad> TFDownloads::ShowLoads() const
{
    const QString orgaId = PageParts::SqlId(FServCon.OrgaID());
    const QString orgaFiles = GetOrgaFileIDsSQL(orgaId);
    // Files come from the organisation's file subquery or from TableConorgafilename links;
    // versions are loaded only for the subquery's files.
    return {{TableFilename,
             QStringLiteral("SELECT * FROM ") + TableFilename + QStringLiteral(" where id IN (") + orgaFiles +
                 QStringLiteral(") or id IN (Select filename_id From ") + TableConorgafilename +
                 QStringLiteral(" where orga_id=") + orgaId + QLatin1Char(')'),
             QStringLiteral("filename")},
            {TableFilenameversion,
             QStringLiteral("SELECT * FROM ") + TableFilenameversion +
                 QStringLiteral(" WHERE filename_id IN (") + orgaFiles + QLatin1Char(')'),
             QStringLiteral("releasedate:D")}};
}

void TFDownloads::FrameShow()
{
    FServCon.getTables(ShowLoads());
    TDataTable& files = FServCon.Table(TableFilename);
    // Installed before the first file is made current, so that the history can be filled for it as
    // well.
    files.AfterScroll = [this](TDataTable&) {
        FilenameAfterScroll();
    };
    TFServCon::SetDataSetFirst(files);
}

QString TFDownloads::ReleaseDateText(const QDateTime& ADate)
{
    const QLocale locale;
    QString text = locale.toString(ADate.date(), QLocale::ShortFormat);
    // Example: a release at 00:00 gives only the short date; one at 14:05:09 gives the short date,
    // a space and "14:05:09".
    if (ADate.time() != QTime(0, 0))
        text += QLatin1Char(' ') + ADate.time().toString(QStringLiteral("HH:mm:ss"));
    return text;
}

void TFDownloads::FilenameAfterScroll()
{
    // Cleared first, so that an empty file table leaves the history empty.
    ME_History->clear();
    TDataTable* files = Filename->DataSet();
    if (!files || files->IsEmpty())
        return;
    // A file without different versions hides the version list and shows only its description.
    if (!files->Value(QStringLiteral("differentversions")).toBool()) {
        LV_Version->hide();
        ME_History->appendPlainText(files->Value(QStringLiteral("description")).toString());
        return;
    }
    LV_Version->show();
    // The version table is filtered to the current file's id, so that the list and the loop below
    // see only its versions.
    FServCon.SetFilter(TableFilenameversion,
                       QStringLiteral("filename_id=") + files->Value(QStringLiteral("id")).toString());
    TDataTable& versions = FServCon.Table(TableFilenameversion);
    if (versions.IsEmpty())
        return;
    // The field indexes are looked up once, and the loop reads each row through ValueAt.
    const int version = versions.FieldIndex(QStringLiteral("updateversion"));
    const int released = versions.FieldIndex(QStringLiteral("releasedate"));
    const int changelog = versions.FieldIndex(QStringLiteral("changelog"));
    for (int row = 0; row < versions.RecordCount(); ++row) {
        ME_History->appendPlainText(versions.ValueAt(row, version).toString() + QStringLiteral(" - ") +
                                    ReleaseDateText(versions.ValueAt(row, released).toDateTime()));
        ME_History->appendPlainText(HistoryRule);
        ME_History->appendPlainText(versions.ValueAt(row, changelog).toString());
    }
    // After the loop the first version is made current.
    versions.First();
}

void TFDownloads::AddFileClick(int AIndex)
{
    TDataTable* files = Filename->DataSet();
    // An index outside the table, or a missing table, adds nothing.
    if (!files || AIndex < 0 || AIndex >= files->RecordCount())
        return;
    files->MoveTo(AIndex);
    ADD_ULRItem(DownloadUrls::FileURL(files->Value(QStringLiteral("category")).toString(),
                                      files->Value(QStringLiteral("filename")).toString()));
}

void TFDownloads::AddVersionClick(int AIndex)
{
    TDataTable* files = Filename->DataSet();
    TDataTable* versions = Filenameversion->DataSet();
    // A version's address also needs the current file's category and name, so an empty file table
    // adds nothing.
    if (!files || files->IsEmpty() || !versions || AIndex < 0 || AIndex >= versions->RecordCount())
        return;
    versions->MoveTo(AIndex);
    ADD_ULRItem(DownloadUrls::VersionURL(files->Value(QStringLiteral("category")).toString(),
                                         files->Value(QStringLiteral("filename")).toString(),
                                         versions->Value(QStringLiteral("updateversion")).toString()));
}

void TFDownloads::ADD_ULRItem(const QString& AURL)
{
    // The duplicate check compares only the last element: a second address ending in the same name
    // is ignored even when the rest of it differs.
    const QString text = DownloadUrls::LastElement(AURL);
    if (std::any_of(FSelection.begin(), FSelection.end(),
                    [&](const TListItem& AItem) { return AItem.text == text; }))
        return;
    // The text is what the list shows; the address is kept in detail for the download.
    FSelection.append({text, AURL});
    ShowSelection();
}

void TFDownloads::ShowSelection()
{
    // The addresses carry the download server's credentials: the list shows the names only.
    QList<TListItem> shown;
    for (const TListItem& item : std::as_const(FSelection))
        shown.append({item.text, QString()});
    Downliste->SetListItems(shown);
}

bool TFDownloads::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // A Delete key press on the selection view is consumed here; every other event goes on to the
    // base class.
    if (AWatched == Downliste->View() && AEvent->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(AEvent)->key() == Qt::Key_Delete) {
        HandlerGuard::Run([this] { RemoveSelectedItem(); });
        return true;
    }
    return TFrame::eventFilter(AWatched, AEvent);
}

void TFDownloads::RemoveSelectedItem()
{
    // The list shows FSelection in the same order, so the current item's index is also its index
    // in FSelection.
    const int selected = Downliste->CurrentItem();
    if (selected < 0 || selected >= FSelection.size())
        return;
    FSelection.removeAt(selected);
    ShowSelection();
    // The item that took its place is highlighted, so that Delete goes on removing.
    if (!FSelection.isEmpty())
        Downliste->SetCurrentItem(std::min<int>(selected, int(FSelection.size()) - 1));
}

bool TFDownloads::ChooseFolder()
{
    // Starts at the folder already in the field; an empty result means the user chose none and the
    // field stays as it was.
    const QString folder = ::ChooseFolder(window(), QStringLiteral("Downloadordner"), E_PathDownload->text());
    if (folder.isEmpty())
        return false;
    E_PathDownload->setText(QDir::toNativeSeparators(folder));
    return true;
}

void TFDownloads::BT_DownloadClick()
{
    // No folder is no reason to write into the file system's root: the user chooses one.
    if (E_PathDownload->text().trimmed().isEmpty() && !ChooseFolder())
        return;
    BT_Download->hide();
    // Shown again whatever the run does, so that the user can always download again.
    const auto showAgain = qScopeGuard([this] { BT_Download->show(); });
    // The downloader gets the proxy; the items are appended to its Downloadlist, which is then
    // downloaded into the folder.
    TFURLDownloader window(FProxy);
    window.SetWaitOnFinish(true);
    // Each item becomes one file whose update name and file name are the shown text and whose
    // address is the stored detail.
    for (const TListItem& item : std::as_const(FSelection)) {
        TDownFile file;
        file.SetUpdatename(item.text);
        file.SetFilename(item.text);
        file.SetURL(item.detail);
        window.Downloadlist.append(file);
    }
    QString folder = E_PathDownload->text().trimmed();
    // Example: on Windows "C:\Downloads" becomes "C:\Downloads\", while a folder that already ends
    // in "/" or the native separator is left as it is.
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    window.DownloadDownloadlist(folder, true);
}
