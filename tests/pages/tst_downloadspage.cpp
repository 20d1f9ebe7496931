#include "app/PageMain.h"
#include "download/DownloadServer.h"
#include "download/DownloadUrls.h"
#include "download/window/URLDownloader.h"
#include "pages/FDownloads.h"
#include "platform/widgets/ListView.h"
#include "tests/testsupport/GuiTestMain.h"
#include "tests/testsupport/ListViewDriver.h"
#include "tests/testsupport/MainWindowHarness.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

using namespace ListViewDriver;

namespace {

// Answers what comes up while a download runs, as a user would: closes message boxes, rejects a folder
// dialog, and closes a download window that waits on its final page. Counts what it saw.
class TUserStandIn : public QObject
{
public:
    TUserStandIn()
    {
        connect(&FTimer, &QTimer::timeout, this, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ++Messages;
                box->done(QMessageBox::Ok);
            } else if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                // The dialog lists its folder from a thread of its own: the user reads it once it is there.
                if (!ShowsItsFolder(dialog) && ++FDialogTicks < 250)
                    return;
                ++FolderDialogs;
                FolderDialogTexts = TextsOf(dialog);
                dialog->reject();
            }
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (auto* downloader = qobject_cast<TFURLDownloader*>(window);
                    downloader && downloader->isVisible()) {
                    ++DownloadWindows;
                    if (!downloader->ErrorString().isEmpty())
                        downloader->findChild<QPushButton*>("BT_Close")->click();
                }
            }
        });
        FTimer.start(20);
    }
    int Messages = 0;
    int FolderDialogs = 0;
    QStringList FolderDialogTexts;
    int DownloadWindows = 0;

private:
    QTimer FTimer;
    int FDialogTicks = 0;

    // Whether the dialog's list of the folder (not its side bar of places) has rows.
    static bool ShowsItsFolder(const QFileDialog* ADialog)
    {
        for (const char* name : {"listView", "treeView"}) {
            const auto* view = ADialog->findChild<QAbstractItemView*>(QLatin1String(name));
            if (view && view->isVisible() && view->model()->rowCount(view->rootIndex()) > 0)
                return true;
        }
        return false;
    }

    // What a dialog shows in words: its labels, buttons and column heads, and the first rows' types.
    static QStringList TextsOf(const QWidget* ADialog)
    {
        QStringList texts;
        for (const QLabel* label : ADialog->findChildren<QLabel*>())
            texts << label->text();
        for (const QAbstractButton* button : ADialog->findChildren<QAbstractButton*>())
            texts << button->text();
        for (const QAbstractItemView* view : ADialog->findChildren<QAbstractItemView*>()) {
            const QAbstractItemModel* model = view->model();
            for (int column = 0; column < model->columnCount(view->rootIndex()); ++column) {
                texts << model->headerData(column, Qt::Horizontal).toString();
                for (int row = 0; row < std::min(3, model->rowCount(view->rootIndex())); ++row)
                    texts << model->index(row, column, view->rootIndex()).data().toString();
            }
        }
        texts.removeAll(QString());
        return texts;
    }
};

} // namespace

// The page "Downloads" in the main window against a real stand-in server and its download area.
class TestDownloadsPage : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TServerFixture> FServer;
    std::unique_ptr<TMainWindowHarness> FMain;

    TFDownloads* page() { return FMain->Child<TFDownloads>("FDownloads"); }
    TListView* files() { return FMain->Child<TListView>("LV_Filename"); }
    TListView* versions() { return FMain->Child<TListView>("LV_Version"); }
    TListView* selection() { return FMain->Child<TListView>("Downliste"); }
    QString history() { return FMain->Child<QPlainTextEdit>("ME_History")->toPlainText(); }
    QStringList selectedNames()
    {
        QStringList names;
        for (const TListItem& item : page()->Selection())
            names << item.text;
        return names;
    }

private slots:
    void initTestCase()
    {
        FServer = std::make_unique<TServerFixture>();
        QVERIFY2(FServer->Error().isEmpty(), qPrintable(FServer->Error()));
        DownloadServer::SetAddress(FServer->DownloadAddress());
    }

    void init()
    {
        FMain = std::make_unique<TMainWindowHarness>(*FServer);
        QVERIFY(FMain->LogIn(QStringLiteral("admin@ps-nord.de")));
        FMain->OpenPage(TFPageMain::P2_Downloads);
    }

    void cleanup() { FMain.reset(); }

    // The organisation's files by name; versions newest first with their history, or the description of a
    // file offered in one version only.
    void filesVersionsAndHistory()
    {
        QCOMPARE(ShownTexts(files()), (QStringList{"Sonderfreigabe.txt", "ZQLaborClient.zip",
                                                   "ZQPraxisHandbuch.pdf", "ZQPraxisSetup.exe"}));
        QCOMPARE(CurrentText(files()), "Sonderfreigabe.txt");
        QVERIFY(!versions()->isVisible());
        QCOMPARE(history(), "Direkte Freigabe");
        // The heading stays at the top of its column while the versions list is hidden.
        const auto headingTop = [this](TListView* AList) {
            const QLabel* heading = AList->parentWidget()->findChild<QLabel*>();
            return heading->mapTo(FMain->Child<QWidget>("FDownloads"), QPoint(0, 0)).y();
        };
        QCOMPARE(headingTop(versions()), headingTop(files()));

        ClickItem(files(), "ZQPraxisSetup.exe");
        QVERIFY(versions()->isVisible());
        QCOMPARE(ShownTexts(versions()), (QStringList{"5.2.0", "5.1.0"}));
        const QString rule(31, QLatin1Char('-'));
        QCOMPARE(history(), "5.2.0 - " +
                                TFDownloads::ReleaseDateText(QDateTime(QDate(2026, 11, 2), QTime(9, 0))) +
                                "\n" + rule + "\nSchnellere Suche\nFehlerbehebungen\n5.1.0 - " +
                                TFDownloads::ReleaseDateText(QDateTime(QDate(2026, 9, 1), QTime(8, 0))) +
                                "\n" + rule + "\nNeue Terminplanung");
        // German, whatever the system's language.
        QCOMPARE(TFDownloads::ReleaseDateText(QDateTime(QDate(2026, 9, 1), QTime(0, 0))), "01.09.26");
        QCOMPARE(TFDownloads::ReleaseDateText(QDateTime(QDate(2026, 9, 1), QTime(8, 0))),
                 "01.09.26 08:00:00");

        // The search narrows the display and moves the current file with it.
        QTest::keyClicks(files()->SearchBox(), "labor");
        QCOMPARE(ShownTexts(versions()), QStringList{"2.0.3"});
        QVERIFY(history().startsWith("2.0.3 - "));
    }

    // "+" adds a file or a version once; the Delete key removes the selected item.
    void collectingTheSelection()
    {
        ClickItemButton(files(), "ZQPraxisSetup.exe");
        ClickItemButton(versions(), "5.1.0");
        ClickItemButton(files(), "ZQPraxisSetup.exe");
        QCOMPARE(selectedNames(), (QStringList{"ZQPraxisSetup.exe", "ZQPraxisSetup.5.1.0"}));
        QCOMPARE(page()->Selection().at(1).detail,
                 DownloadUrls::VersionURL("Praxis", "ZQPraxisSetup.exe", "5.1.0"));
        // The same name from another category: the first address stays.
        page()->ADD_ULRItem(DownloadUrls::FileURL("Andere", "ZQPraxisSetup.exe"));
        QCOMPARE(page()->Selection().first().detail, DownloadUrls::FileURL("Praxis", "ZQPraxisSetup.exe"));
        QCOMPARE(ShownTexts(selection()), selectedNames());

        QTest::keyClick(selection()->View(), Qt::Key_Delete); // nothing selected
        QCOMPARE(selectedNames().size(), 2);
        ClickItem(selection(), "ZQPraxisSetup.exe");
        QTest::keyClick(selection()->View(), Qt::Key_Delete);
        QCOMPARE(selectedNames(), QStringList{"ZQPraxisSetup.5.1.0"});
        QCOMPARE(ShownTexts(selection()), selectedNames());
        // The item that took the removed one's place is highlighted: a second Delete goes on.
        QCOMPARE(CurrentText(selection()), "ZQPraxisSetup.5.1.0");
        ClickItemButton(files(), "ZQLaborClient.zip");
        ClickItem(selection(), "ZQPraxisSetup.5.1.0");
        QTest::keyClick(selection()->View(), Qt::Key_Delete);
        QTest::keyClick(selection()->View(), Qt::Key_Delete);
        QCOMPARE(selectedNames(), QStringList());
        page()->ADD_ULRItem(DownloadUrls::VersionURL("Praxis", "ZQPraxisSetup.exe", "5.1.0"));

        // The selection outlives a page change.
        FMain->OpenPage(TFPageMain::P1_Home);
        FMain->OpenPage(TFPageMain::P2_Downloads);
        QCOMPARE(selectedNames(), QStringList{"ZQPraxisSetup.5.1.0"});
    }

    // The selection lands in the folder under the item texts; a failed item keeps the window open until
    // the user closes it, and the button comes back either way.
    void downloadIntoAFolder()
    {
        QTemporaryDir folder;
        ClickItemButton(files(), "ZQPraxisHandbuch.pdf");
        ClickItem(files(), "ZQPraxisSetup.exe");
        ClickItemButton(versions(), "5.2.0");
        page()->ADD_ULRItem(DownloadUrls::FileURL("Praxis", "Fehlt.exe"));
        FMain->Child<QLineEdit>("E_PathDownload")->setText(folder.path());
        auto* button = FMain->Child<QPushButton>("BT_Download");
        TUserStandIn user;
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(user.Messages, 1); // the failed size probe of Fehlt.exe
        QVERIFY(user.DownloadWindows > 0);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files),
                 (QStringList{"ZQPraxisHandbuch.pdf", "ZQPraxisSetup.5.2.0"}));
        QVERIFY(button->isVisible());
        QCOMPARE(selectedNames().size(), 3); // the selection stays
    }

    // An empty folder edit downloads nowhere: the user is asked for a folder first.
    void anEmptyFolderAsksForOne()
    {
        ClickItemButton(files(), "Sonderfreigabe.txt");
        // The dialog opens where the program runs: there, a folder whose row it lists.
        QTemporaryDir start;
        QVERIFY(QDir(start.path()).mkdir(QStringLiteral("Ordner")));
        const QString before = QDir::currentPath();
        QDir::setCurrent(start.path());
        const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
        TUserStandIn user;
        QTest::mouseClick(FMain->Child<QPushButton>("BT_Download"), Qt::LeftButton);
        QCOMPARE(user.FolderDialogs, 1);
        // Qt's own words in German too, whatever the system's language (the suite runs under C.UTF-8).
        QVERIFY2(user.FolderDialogTexts.contains(QStringLiteral("Abbrechen")),
                 qPrintable(user.FolderDialogTexts.join(" | ")));
        for (const char* english : {"Cancel", "Choose", "Look in:", "Directory:", "Size", "Kind", "Type",
                                    "Date Modified", "Folder", "Drive", "bytes", "KB", "MB"})
            QVERIFY2(!user.FolderDialogTexts.contains(QLatin1String(english)), english);
        // The folders' dates too, which Qt writes in the system's language.
        const QString texts = user.FolderDialogTexts.join(QLatin1Char('|'));
        QVERIFY2(texts.contains(QRegularExpression("\\|\\d\\d\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d")),
                 qPrintable(texts));
        QVERIFY2(
            !texts.contains(QRegularExpression("\\b(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)\\b")),
            qPrintable(texts));
        QCOMPARE(user.DownloadWindows, 0);
        QVERIFY(FMain->Child<QPushButton>("BT_Download")->isVisible());
        QVERIFY(!QFile::exists(QDir::rootPath() + "Sonderfreigabe.txt"));
    }
};

ZQ_GUI_TEST_MAIN(TestDownloadsPage)
#include "tst_downloadspage.moc"
