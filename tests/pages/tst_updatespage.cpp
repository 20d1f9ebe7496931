/*
 * Tests the Updates page of the main window against a server fixture. Each test gets a fresh main
 * window (init and cleanup), logs in, opens page P4_Updates and drives its widgets by mouse or
 * keys. It then checks both what the lists show and what the database holds, through SQL on the
 * fixture. The fixture is built once in initTestCase, so rows a test changes stay for the tests
 * after it, and tests that change seed rows put them back before they end.
 */
#include "app/PageMain.h"
#include "download/DownloadServer.h"
#include "platform/data/DataTable.h"
#include "platform/widgets/ListView.h"
#include "server/ServerConnection.h"
#include "tests/testsupport/GuiTestMain.h"
#include "tests/testsupport/ListViewDriver.h"
#include "tests/testsupport/MainWindowHarness.h"
#include "tests/testsupport/MessageBoxCatcher.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

using namespace ListViewDriver;

// The page "Updates" in the main window against a real stand-in server.
class TestUpdatesPage : public QObject
{
    Q_OBJECT

private:
    // Built once in initTestCase and shared by every test, so its database carries each test's
    // changes forward.
    std::unique_ptr<TServerFixture> FServer;
    // Recreated in init and destroyed in cleanup, so each test starts from a new, logged-out
    // window.
    std::unique_ptr<TMainWindowHarness> FMain;

    // Logs in as the given user, then switches the pager to the Updates page.
    void openAs(const QString& AEmail)
    {
        QVERIFY(FMain->LogIn(AEmail));
        FMain->OpenPage(TFPageMain::P4_Updates);
    }
    TListView* updates() { return FMain->Child<TListView>("LV_Updateversion"); }
    // Looked up under FUpdates because other pages hold a list of the same name (FConfig and
    // FCustomer have one too).
    TListView* customers() { return FMain->Child<TListView>("LV_Customer", "FUpdates"); }
    TListView* released() { return FMain->Child<TListView>("LV_Conupversionpraxis"); }
    QWidget* customerArea() { return FMain->Child<QWidget>("L_Kunden"); }
    QComboBox* fileChoice() { return FMain->Child<QComboBox>("CB_Filename"); }
    // Item texts in combo order; an empty combo gives an empty list.
    QStringList choices(QComboBox* ACombo)
    {
        QStringList texts;
        for (int i = 0; i < ACombo->count(); ++i)
            texts << ACombo->itemText(i);
        return texts;
    }
    // The argument is a table with an optional WHERE clause: "Updateversion" becomes "SELECT
    // count(*) FROM Updateversion". The raw answer bytes are compared, e.g. against
    // QByteArray("1").
    QByteArray count(const QString& ACondition)
    {
        return FServer->Sql(QStringLiteral("SELECT count(*) FROM ") + ACondition);
    }

private slots:
    void initTestCase()
    {
        FServer = std::make_unique<TServerFixture>();
        QVERIFY2(FServer->Error().isEmpty(), qPrintable(FServer->Error()));
        // Download URLs are built from this address, which is why creatingUpdates derives its
        // expected URL from the same address.
        DownloadServer::SetAddress(FServer->DownloadAddress());
        // A file whose name differs from one with an update only in letter case.
        FServer->Sql("INSERT INTO Filename (id, filename, category, differentversions) "
                     "VALUES (6, 'zqpraxissetup.exe', 'Praxis', 1);"
                     "INSERT INTO Consoftwarefilename (filename_id, software_id) VALUES (6, 1);"
                     "INSERT INTO Filenameversion (updateversion, releasedate, filename_id) "
                     "VALUES ('0.9', '2026-01-01T00:00:00.000', 6)");
    }

    void init() { FMain = std::make_unique<TMainWindowHarness>(*FServer); }
    void cleanup() { FMain.reset(); }

    // The row tags name each user's role; only the first two rows expect the entry to be offered.
    void offeredToAdministratorsOnly_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("offered");
        QTest::newRow("ADMIN") << "admin@ps-nord.de" << true;
        QTest::newRow("ZQXTINSTALLER") << "installer@zq-software.de" << true;
        QTest::newRow("STANDARD") << "standard@ps-nord.de" << false;
        QTest::newRow("PRAXISUSER") << "praxis@ps-nord.de" << false;
        QTest::newRow("ZQXTABRECHNUNG") << "abrechnung@zq-software.de" << false;
    }

    void offeredToAdministratorsOnly()
    {
        QFETCH(QString, user);
        QFETCH(bool, offered);
        QVERIFY(FMain->LogIn(user));
        // Menu entries in ListBox1 are indexed by the page constants; a hidden item means the page
        // is not offered to that user.
        QCOMPARE(!FMain->Child<QListWidget>("ListBox1")->item(TFPageMain::P4_Updates)->isHidden(), offered);
    }

    // Files with several versions only; the current update's released customers right, the others left.
    void updatesFilesAndCustomers()
    {
        // Taken before opening, because the page presets its date while it opens; the check below
        // allows two minutes between the two.
        const QDateTime opened = QDateTime::currentDateTime();
        openAs("admin@ps-nord.de");
        QCOMPARE(ShownTexts(updates()), QStringList{"ZQPraxisSetup.exe"});
        // The third choice is the lower-case file inserted in initTestCase; it is listed apart
        // from ZQPraxisSetup.exe because letter case counts.
        QCOMPARE(choices(fileChoice()),
                 (QStringList{"ZQPraxisSetup.exe", "ZQLaborClient.zip", "zqpraxissetup.exe"}));
        QCOMPARE(choices(FMain->Child<QComboBox>("CB_Version")), (QStringList{"5.2.0", "5.1.0"}));
        QVERIFY(customerArea()->isVisible());
        QCOMPARE(ShownTexts(customers()),
                 (QStringList{"MVZ Ostufer", "Praxis Dr. Adler", "Hausarztpraxis Zander"}));
        QCOMPARE(ShownTexts(released()), (QStringList{"Praxis Dr. Berger", "Zahnarztpraxis Möller"}));
        const QDateTime preset = FMain->Child<QDateTimeEdit>("CB_Date")->dateTime();
        // The preset is cut to whole minutes.
        QCOMPARE(preset.time().second(), 0);
        QVERIFY(qAbs(preset.secsTo(opened)) < 120);
    }

    void releaseAndWithdraw()
    {
        openAs("admin@ps-nord.de");
        // Pressing the item's button releases the customer: a row for update 1 and customer 3 is
        // written, and the name moves from the left list to the right one.
        ClickItemButton(customers(), "MVZ Ostufer");
        QCOMPARE(count("Conupversionpraxis WHERE updateversion_id=1 AND customer_id=3"), QByteArray("1"));
        QVERIFY(ShownTexts(released()).contains("MVZ Ostufer"));
        QVERIFY(!ShownTexts(customers()).contains("MVZ Ostufer"));
        // The same button in the right list withdraws the release and deletes the row again.
        ClickItemButton(released(), "MVZ Ostufer");
        QCOMPARE(count("Conupversionpraxis WHERE updateversion_id=1 AND customer_id=3"), QByteArray("0"));
        QVERIFY(ShownTexts(customers()).contains("MVZ Ostufer"));
    }

    // One update per file name (letter case counts); a ticked update hides the customer area.
    void creatingUpdates()
    {
        openAs("admin@ps-nord.de");
        auto* create = FMain->Child<QPushButton>("BT_CreateUpdate");
        {
            // The catcher lives only inside this block, so the later clicks on create are not
            // caught.
            TMessageBoxCatcher catcher;
            QTest::mouseClick(create, Qt::LeftButton); // ZQPraxisSetup.exe has its update
            QVERIFY(catcher.Caught());
            QCOMPARE(catcher.Text(), QStringLiteral("Für diese Datei existiert bereits ein Update"));
        }
        QCOMPARE(count("Updateversion"), QByteArray("1"));

        fileChoice()->setFocus();
        // Down moves from ZQPraxisSetup.exe to ZQLaborClient.zip, and the version choices refill
        // with that file's single version.
        QTest::keyClick(fileChoice(), Qt::Key_Down);
        QCOMPARE(choices(FMain->Child<QComboBox>("CB_Version")), QStringList{"2.0.3"});
        FMain->Child<QDateTimeEdit>("CB_Date")->setDateTime(QDateTime(QDate(2027, 1, 2), QTime(3, 4)));
        FMain->Child<QCheckBox>("CB_forholeorga")->setChecked(true);
        QTest::mouseClick(create, Qt::LeftButton);
        // The expected URL is the download address with every '/' turned into '\', followed by the
        // Labor versions folder and the file base joined to its version.
        const QString url = QString(FServer->DownloadAddress()).replace('/', '\\') +
                            "\\downloads\\Labor\\Versionen\\ZQLaborClient.2.0.3";
        // The columns are joined with '|' so the whole row is compared at once; the date
        // 2027-01-02 03:04 comes back in ISO form with seconds and milliseconds.
        QCOMPARE(FServer->Sql(
                     "SELECT filename || '|' || version || '|' || url || '|' || releasedate || '|' || "
                     "forholeorga || '|' || orga_id FROM Updateversion WHERE filename='ZQLaborClient.zip'"),
                 ("ZQLaborClient.zip|2.0.3|" + url + "|2027-01-02T03:04:00.000|1|2").toUtf8());
        QCOMPARE(CurrentText(updates()), "ZQLaborClient.zip");
        QVERIFY(!customerArea()->isVisible());
        // Dates in German, whatever the system's language (the suite runs under C.UTF-8 too).
        QCOMPARE(FMain->Child<QLabel>("L_ReleaseDate")->text(), "Update freigegeben ab: 02.01.27 03:04");
        QCOMPARE(FMain->Child<QDateTimeEdit>("CB_Date")->locale().language(), QLocale::German);

        fileChoice()->setFocus();
        // End picks the last choice, the lower-case file, which gets its own update although
        // ZQPraxisSetup.exe already has one.
        QTest::keyClick(fileChoice(), Qt::Key_End); // zqpraxissetup.exe
        FMain->Child<QCheckBox>("CB_forholeorga")->setChecked(false);
        QTest::mouseClick(create, Qt::LeftButton);
        QCOMPARE(count("Updateversion WHERE filename='zqpraxissetup.exe' AND version='0.9'"),
                 QByteArray("1"));
        QVERIFY(customerArea()->isVisible());
        // Leaves only the seed update, id 1, for the tests that follow.
        FServer->Sql("DELETE FROM Updateversion WHERE id > 1");
    }

    // The mark for all customers hides the customer area at once and reaches the server when the page is
    // left.
    void forAllCustomersIsNeverLost()
    {
        openAs("admin@ps-nord.de");
        auto* forAll = FMain->Child<QCheckBox>("CB_UpdateForholeorga");
        QVERIFY(!forAll->isChecked());
        // The click hides the customer area at once; nothing is checked on the server until the
        // page is left.
        QTest::mouseClick(forAll, Qt::LeftButton);
        QVERIFY(!customerArea()->isVisible());
        // Leaving the page is what writes the mark; the next lines check it and then reset it to
        // the seed value.
        FMain->OpenPage(TFPageMain::P1_Home);
        QCOMPARE(FServer->Sql("SELECT forholeorga FROM Updateversion WHERE id=1"), QByteArray("1"));
        FServer->Sql("UPDATE Updateversion SET forholeorga=0 WHERE id=1");
    }

    // Deleting the current update makes the next one current with its own releases: a release given then
    // goes to that update, and the page shows each customer once.
    void deletingAnUpdateShowsTheNextOnesReleases()
    {
        openAs("admin@ps-nord.de");
        fileChoice()->setFocus();
        QTest::keyClick(fileChoice(), Qt::Key_Down); // ZQLaborClient.zip
        // With the box unticked the new update keeps the customer area and becomes the current
        // update.
        QTest::mouseClick(FMain->Child<QPushButton>("BT_CreateUpdate"), Qt::LeftButton);
        QCOMPARE(CurrentText(updates()), "ZQLaborClient.zip");
        ClickItemButton(customers(), "MVZ Ostufer");
        QCOMPARE(ShownTexts(released()), QStringList{"MVZ Ostufer"});

        // Deleting the current update leaves the seed update as the only one and makes it current
        // again.
        QTest::mouseClick(FMain->Child<QToolButton>("BT_DeleteUpdate"), Qt::LeftButton);
        QCOMPARE(count("Updateversion"), QByteArray("1"));
        QCOMPARE(CurrentText(updates()), "ZQPraxisSetup.exe");
        QVERIFY(customerArea()->isVisible());
        QCOMPARE(ShownTexts(released()), (QStringList{"Praxis Dr. Berger", "Zahnarztpraxis Möller"}));
        QCOMPARE(ShownTexts(customers()),
                 (QStringList{"MVZ Ostufer", "Praxis Dr. Adler", "Hausarztpraxis Zander"}));

        ClickItemButton(customers(), "Praxis Dr. Adler");
        QCOMPARE(count("Conupversionpraxis WHERE updateversion_id=1 AND customer_id=4"), QByteArray("1"));
        // The release went to update 1, not to the update that was just deleted.
        QCOMPARE(count("Conupversionpraxis WHERE updateversion_id<>1"), QByteArray("0"));
        // Switching away and back reloads the page, showing Adler once, in the right list only.
        FMain->OpenPage(TFPageMain::P3_Costumers);
        FMain->OpenPage(TFPageMain::P4_Updates);
        QCOMPARE(ShownTexts(released()),
                 (QStringList{"Praxis Dr. Berger", "Zahnarztpraxis Möller", "Praxis Dr. Adler"}));
        QCOMPARE(ShownTexts(customers()), (QStringList{"MVZ Ostufer", "Hausarztpraxis Zander"}));
        // Withdraws Adler again so update 1 has its two seed releases.
        FServer->Sql("DELETE FROM Conupversionpraxis WHERE customer_id=4");
    }

    // Deleting asks nothing; the server removes the update's releases with it.
    void deletingAnUpdate()
    {
        openAs("admin@ps-nord.de");
        // The seed gives update 1 two releases, so the next checks see the server remove them with
        // it.
        QCOMPARE(count("Conupversionpraxis WHERE updateversion_id=1"), QByteArray("2"));
        QWidget* bar = FMain->Child<QToolButton>("BT_DeleteUpdate")->parentWidget();
        // Measured before the deletion, to compare with the height once the customer area is gone.
        const int barHeight = bar->height();
        QTest::mouseClick(FMain->Child<QToolButton>("BT_DeleteUpdate"), Qt::LeftButton);
        QCOMPARE(count("Updateversion"), QByteArray("0"));
        QCOMPARE(count("Conupversionpraxis"), QByteArray("0"));
        QCOMPARE(ShownTexts(updates()), QStringList());
        QVERIFY(!customerArea()->isVisible());
        // With no update left, a new one can still be created.
        QVERIFY(FMain->Child<QPushButton>("BT_CreateUpdate")->isEnabled());
        // Without the customer area the bar keeps its height.
        QCOMPARE(bar->height(), barHeight);
    }
};

ZQ_GUI_TEST_MAIN(TestUpdatesPage)
#include "tst_updatespage.moc"
