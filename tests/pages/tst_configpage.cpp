/*
 * Drives the "Einstellungen" page of the main window against a server fixture. It checks what each
 * right sees there; how the user list, the customer lists and the assignment area follow the
 * current user; and that posts, deletes, assignments and passwords reach the database. One fixture
 * lives for the whole class. init builds a fresh main window harness for each test, and cleanup
 * destroys it and then resets user 6's right, name and password with SQL, so the next test starts
 * from the seeded rows. Results are checked both in the shown widgets and with direct SQL on the
 * fixture.
 */
#include "app/PageMain.h"
#include "config/DESCrypt.h"
#include "config/ZQCConfig.h"
#include "platform/data/DataTable.h"
#include "platform/rest/RestConnection.h"
#include "platform/widgets/ListView.h"
#include "platform/widgets/Navigator.h"
#include "server/ServerConnection.h"
#include "server/ZQServerFunctions.h"
#include "tests/testsupport/ControlDriver.h"
#include "tests/testsupport/GuiTestMain.h"
#include "tests/testsupport/ListViewDriver.h"
#include "tests/testsupport/MainWindowHarness.h"
#include "tests/testsupport/MessageBoxCatcher.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

using namespace ControlDriver;
using namespace ListViewDriver;

namespace {

// The three users of the organisation that an administrator sees; anyone else sees only his own
// account.
const QStringList PartnerUsers = {"Nora Nord", "Stefan Standard", "Paula Praxis"};

} // namespace

// The page "Einstellungen" in the main window against a real stand-in server.
class TestConfigPage : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TServerFixture> FServer;
    std::unique_ptr<TMainWindowHarness> FMain;

    // QVERIFY inside a helper returns only from the helper, so after a failed login the calling
    // test goes on, and its own checks then fail.
    void openAs(const QString& AEmail)
    {
        QVERIFY(FMain->LogIn(AEmail));
        FMain->OpenPage(TFPageMain::P5_Config);
    }
    TListView* users() { return FMain->Child<TListView>("LV_OrgaUser"); }
    TListView* customers() { return FMain->Child<TListView>("LV_Customer", "FConfig"); }
    TListView* assigned() { return FMain->Child<TListView>("LV_Concustomeruser"); }
    TNavigator* navigator() { return FMain->Child<TNavigator>("Nav"); }
    QWidget* assignmentArea() { return FMain->Child<QWidget>("LayMainPraxuser"); }
    QComboBox* rightsList() { return FMain->Child<QComboBox>("CB_Userrecht"); }
    QLineEdit* edit(const char* AName) { return FMain->Child<QLineEdit>(QLatin1String(AName), "FConfig"); }
    // The server connection's "Orgauser" table, whose current row is the user shown in the form,
    // as the checks on Value("name") read it.
    TDataTable& userTable() { return FMain->ServCon().Table("Orgauser"); }

    void savePassword(const QString& APassword)
    {
        edit("E_Password")->setText(APassword);
        QTest::mouseClick(FMain->Child<QPushButton>("BT_SavePassword"), Qt::LeftButton);
    }
    QByteArray storedPassword(int AId)
    {
        // Sql returns the single result as bytes; an empty password column gives an empty array,
        // as passwordsSetOnThePage expects.
        return FServer->Sql(QStringLiteral("SELECT password FROM Orgauser WHERE id=%1").arg(AId));
    }
    // Whether the server lets that user in with that password.
    bool serverAccepts(const QString& AEmail, const QString& APassword)
    {
        // A separate connection for each check, so the answer does not depend on the main window's
        // own login.
        auto connection = FServer->ConnectionFor(AEmail);
        connection->SetPassword(APassword);
        // A refused login may throw instead of returning false; both count as not accepted.
        try {
            return TFFunctionsMainClient(*connection).Connected();
        } catch (const std::exception&) {
            return false;
        }
    }

private slots:
    void initTestCase()
    {
        FServer = std::make_unique<TServerFixture>();
        QVERIFY2(FServer->Error().isEmpty(), qPrintable(FServer->Error()));
    }

    // A fresh window for each test, so no page, selection or login carries over.
    void init() { FMain = std::make_unique<TMainWindowHarness>(*FServer); }

    void cleanup()
    {
        // The window goes first, and then the rows a test may have changed are reset.
        FMain.reset();
        // The stored form is the hash of the demo password, the same form that savePassword leads
        // to, as passwordsSetOnThePage compares.
        const QString demo = HashPassword(QLatin1String(TServerFixture::DemoPassword));
        FServer->Sql(QStringLiteral("UPDATE Orgauser SET rights='STANDARD', name='Stefan Standard', "
                                    "password='%1' WHERE id=6")
                         .arg(demo));
    }

    // Only a right of exactly "ADMIN" (any letter case) administers the page; everybody else sees his own
    // account with post and cancel, without rights list and assignments.
    void administratorOrOwnAccount_data()
    {
        // Only ADMIN in either case administers the page. ZQXTADMIN and ZQXTINSTALLER rank above
        // ADMIN in HasRight's chain, yet they get the own-account view.
        QTest::addColumn<QString>("right");
        QTest::addColumn<bool>("administrator");
        for (const char* right : {"ADMIN", "admin"})
            QTest::newRow(right) << right << true;
        for (const char* right : {"ZQXTADMIN", "ZQXTINSTALLER", "STANDARD", "PRAXISUSER"})
            QTest::newRow(right) << right << false;
    }

    void administratorOrOwnAccount()
    {
        QFETCH(QString, right);
        QFETCH(bool, administrator);
        // The right is written straight into the database before the login, so the login reads the
        // changed right.
        FServer->Sql(QStringLiteral("UPDATE Orgauser SET rights='%1' WHERE id=6").arg(right));
        openAs(QStringLiteral("standard@ps-nord.de"));
        QCOMPARE(ShownTexts(users()), administrator ? PartnerUsers : QStringList{"Stefan Standard"});
        // An administrator gets every button but Refresh; anyone else gets only Post and Cancel.
        QCOMPARE(navigator()->VisibleButtons(),
                 administrator ? TNavigator::TButtons(TNavigator::AllButtons & ~TNavigator::Refresh)
                               : TNavigator::TButtons(TNavigator::Post | TNavigator::Cancel));
        QCOMPARE(rightsList()->isVisible(), administrator);
        const auto* form = FMain->Child<QWidget>("FConfig")->findChild<QFormLayout*>();
        QVERIFY(form);
        QCOMPARE(form->labelForField(rightsList())->isVisible(), administrator);
        QVERIFY(!assignmentArea()->isVisible());
        // An administrator's form starts on the first listed user, not on the account he logged in
        // with.
        QCOMPARE(edit("E_EMail")->text(),
                 administrator ? QStringLiteral("admin@ps-nord.de") : QStringLiteral("standard@ps-nord.de"));
    }

    // The assignment area follows the current user: shown for "PRAXISUSER" in any letter case, by click
    // and by the search box alike; its left list never holds an assigned customer.
    void assignmentAreaFollowsTheCurrentUser()
    {
        // A mixed-case right shows that the area's check ignores letter case.
        FServer->Sql("UPDATE Orgauser SET rights='praxisUser' WHERE id=6");
        openAs(QStringLiteral("admin@ps-nord.de"));
        // The list starts on the first user, whose right keeps the area hidden.
        QCOMPARE(CurrentText(users()), QStringLiteral("Nora Nord"));
        QVERIFY(!assignmentArea()->isVisible());
        ClickItem(users(), QStringLiteral("Paula Praxis"));
        QVERIFY(assignmentArea()->isVisible());
        // The left list holds only the customers not yet assigned to this user; the right list
        // holds those assigned.
        QCOMPARE(ShownTexts(customers()),
                 (QStringList{"Zahnarztpraxis Möller", "Praxis Dr. Adler", "Hausarztpraxis Zander"}));
        QCOMPARE(ShownTexts(assigned()), (QStringList{"Praxis Dr. Berger", "MVZ Ostufer"}));

        // Typing into the search box narrows the list and makes the matching user current without
        // a click, and the area follows.
        QTest::keyClicks(users()->SearchBox(), QStringLiteral("stefan"));
        QCOMPARE(userTable().Value("name"), QVariant("Stefan Standard"));
        QVERIFY(assignmentArea()->isVisible());
        QCOMPARE(ShownTexts(assigned()), QStringList());
        // With no assignment, the left list shows all five customers.
        QCOMPARE(ShownTexts(customers()).size(), 5);
        users()->SearchBox()->clear();
        // Key_Up on the view goes back to the first user, and the area hides again.
        QTest::keyClick(users()->View(), Qt::Key_Up);
        QCOMPARE(userTable().Value("name"), QVariant("Nora Nord"));
        QVERIFY(!assignmentArea()->isVisible());
    }

    void assignAndWithdrawReachTheDatabase()
    {
        openAs(QStringLiteral("admin@ps-nord.de"));
        ClickItem(users(), QStringLiteral("Paula Praxis"));
        // Counts the links between customer 4 and user 7: the test expects 1 after the assignment
        // and 0 after the withdrawal.
        const QString link =
            QStringLiteral("SELECT count(*) FROM Concustomeruser WHERE customer_id=4 AND orgauser_id=7");

        QTest::keyClicks(customers()->SearchBox(), QStringLiteral("adler"));
        // Pressing the item's button in the left list assigns the customer; the same press in the
        // right list withdraws it.
        ClickItemButton(customers(), QStringLiteral("Praxis Dr. Adler"));
        QCOMPARE(FServer->Sql(link), QByteArray("1"));
        QCOMPARE(ShownTexts(assigned()),
                 (QStringList{"Praxis Dr. Berger", "MVZ Ostufer", "Praxis Dr. Adler"}));
        customers()->SearchBox()->clear();
        // Even with the search cleared, the assigned customer stays out of the left list.
        QVERIFY(!ShownTexts(customers()).contains(QStringLiteral("Praxis Dr. Adler")));

        ClickItemButton(assigned(), QStringLiteral("Praxis Dr. Adler"));
        QCOMPARE(FServer->Sql(link), QByteArray("0"));
        QCOMPARE(ShownTexts(assigned()), (QStringList{"Praxis Dr. Berger", "MVZ Ostufer"}));
        QVERIFY(ShownTexts(customers()).contains(QStringLiteral("Praxis Dr. Adler")));
    }

    // Deleting a user makes the next one current, and the assignment area shows that one's customers: an
    // assignment then goes to him.
    void deletingAUserShowsTheNextOnesAssignments()
    {
        openAs(QStringLiteral("admin@ps-nord.de"));
        QTest::mouseClick(navigator()->Button(TNavigator::Insert), Qt::LeftButton);
        TypeAndLeave(edit("E_EMail"), QStringLiteral("neu@ps-nord.de"));
        TypeAndLeave(edit("E_Name"), QStringLiteral("Nina Neu"));
        rightsList()->setFocus();
        QTest::keyClick(rightsList(), Qt::Key_End); // PRAXISUSER
        QTest::mouseClick(navigator()->Button(TNavigator::Post), Qt::LeftButton);
        // After the post, the new user is current, and because his right shows the area, he can
        // get an assignment at once.
        QCOMPARE(CurrentText(users()), QStringLiteral("Nina Neu"));
        ClickItemButton(customers(), QStringLiteral("Hausarztpraxis Zander"));
        QCOMPARE(ShownTexts(assigned()), QStringList{"Hausarztpraxis Zander"});

        {
            // Answers the delete confirmation with Ok.
            TMessageBoxCatcher catcher(QMessageBox::Ok);
            QTest::mouseClick(navigator()->Button(TNavigator::Delete), Qt::LeftButton);
            QVERIFY(catcher.Caught());
        }
        QCOMPARE(FServer->Sql("SELECT count(*) FROM Orgauser WHERE email='neu@ps-nord.de'"), QByteArray("0"));
        QCOMPARE(CurrentText(users()), QStringLiteral("Paula Praxis"));
        QCOMPARE(userTable().Value("name"), QVariant("Paula Praxis"));
        QVERIFY(assignmentArea()->isVisible());
        QCOMPARE(ShownTexts(assigned()), (QStringList{"Praxis Dr. Berger", "MVZ Ostufer"}));
        QCOMPARE(ShownTexts(customers()),
                 (QStringList{"Zahnarztpraxis Möller", "Praxis Dr. Adler", "Hausarztpraxis Zander"}));

        // With the following user current, this assignment must be stored under his id, 7, not
        // under the deleted user's.
        ClickItemButton(customers(), QStringLiteral("Praxis Dr. Adler"));
        QCOMPARE(FServer->Sql("SELECT orgauser_id FROM Concustomeruser WHERE customer_id=4"),
                 QByteArray("7"));
        // Cleanup resets only Orgauser, so the link made here is removed by hand.
        FServer->Sql("DELETE FROM Concustomeruser WHERE customer_id=4");
    }

    // An administrator sets a user's password on the page; the user then logs in with it and not with the
    // old one. Only the first eight characters count; an empty password lets nobody in.
    void passwordsSetOnThePage()
    {
        openAs(QStringLiteral("admin@ps-nord.de"));
        ClickItem(users(), QStringLiteral("Stefan Standard"));
        // "Sommer26-eins" has 13 characters; the stored hash equals that of its first eight,
        // "Sommer26", and a login with the full text is still accepted.
        savePassword(QStringLiteral("Sommer26-eins"));
        // The field is cleared after the save.
        QCOMPARE(edit("E_Password")->text(), QString());
        QCOMPARE(storedPassword(6), HashPassword(QStringLiteral("Sommer26")).toLatin1());
        QVERIFY(serverAccepts(QStringLiteral("standard@ps-nord.de"), QStringLiteral("Sommer26-eins")));
        QVERIFY(!serverAccepts(QStringLiteral("standard@ps-nord.de"),
                               QLatin1String(TServerFixture::DemoPassword)));

        const QByteArray first = storedPassword(6);
        savePassword(QStringLiteral("Sommer26-zwei"));
        // "Sommer26-zwei" has the same first eight characters, so the stored hash does not change.
        QCOMPARE(storedPassword(6), first);

        // An empty password stores an empty column, and then neither an empty password nor the old
        // one logs in.
        savePassword(QString());
        QCOMPARE(storedPassword(6), QByteArray());
        QVERIFY(!serverAccepts(QStringLiteral("standard@ps-nord.de"), QString()));
        QVERIFY(!serverAccepts(QStringLiteral("standard@ps-nord.de"), QStringLiteral("Sommer26")));
    }

    void passwordNeedsAnEmailFirst()
    {
        openAs(QStringLiteral("admin@ps-nord.de"));
        QTest::mouseClick(navigator()->Button(TNavigator::Insert), Qt::LeftButton);
        // The box about the missing e-mail address.
        TMessageBoxCatcher catcher;
        savePassword(QStringLiteral("geheim"));
        QVERIFY(catcher.Caught());
        QCOMPARE(catcher.Text(), QStringLiteral("Email bitte erst ausfüllen"));
        // The insert stays open and the table still holds 8 users, so nothing was written.
        QCOMPARE(userTable().State(), TDataTable::TState::Insert);
        QCOMPARE(FServer->Sql("SELECT count(*) FROM Orgauser"), QByteArray("8"));
        // The window is activated again before typing goes on, since the box had been the active
        // window.
        QVERIFY(FMain->ActivateWindow());

        // With an e-mail the new user is saved with his password, in the chosen organisation.
        TypeAndLeave(edit("E_EMail"), QStringLiteral("neu@ps-nord.de"));
        TypeAndLeave(edit("E_Name"), QStringLiteral("Nina Neu"));
        rightsList()->setFocus();
        QTest::keyClick(rightsList(), Qt::Key_End);
        // Key_End picks the last right in the list, which is written to the row at once.
        QCOMPARE(userTable().Value("rights"), QVariant("PRAXISUSER"));
        savePassword(QStringLiteral("geheim"));
        QCOMPARE(
            FServer->Sql(
                "SELECT name || '|' || rights || '|' || orga_id FROM Orgauser WHERE email='neu@ps-nord.de'"),
            QByteArray("Nina Neu|PRAXISUSER|2"));
        QVERIFY(serverAccepts(QStringLiteral("neu@ps-nord.de"), QStringLiteral("geheim")));
        QCOMPARE(CurrentText(users()), QStringLiteral("Nina Neu"));
        QVERIFY(assignmentArea()->isVisible());
        // Cleanup resets only user 6, so the new user is removed by hand.
        FServer->Sql("DELETE FROM Orgauser WHERE email='neu@ps-nord.de'");
    }

    // A user who is no administrator changes his own name, e-mail address and password, and goes on
    // working with them, also after the next start with the saved login; a staff user who works for
    // another organisation keeps his account in his own.
    void ownAccountChangedByItsUser()
    {
        // Reads the configuration file from disk on each call, so it shows the login the next
        // start would use.
        const auto savedLogin = [&] {
            TZQCConfig saved(FMain->ConfigPath());
            saved.LoadConfigfile();
            return saved.ConfigFile().Username() + QLatin1Char('|') + saved.ConfigFile().Password();
        };
        QVERIFY(FMain->LogIn(QStringLiteral("installer@zq-software.de"),
                             QLatin1String(TServerFixture::DemoPassword), true));
        FMain->ChooseOrganisation(QStringLiteral("Praxis-Service Nord"));
        FMain->OpenPage(TFPageMain::P5_Config);
        QCOMPARE(ShownTexts(users()), QStringList{"Ines Installer"});
        TypeAndLeave(edit("E_Name"), QStringLiteral("Ines I."));
        savePassword(QStringLiteral("Winter27"));
        // orga_id stays 1 although another organisation was chosen before the edit.
        QCOMPARE(FServer->Sql("SELECT name || '|' || orga_id FROM Orgauser WHERE id=3"),
                 QByteArray("Ines I.|1"));
        QVERIFY(serverAccepts(QStringLiteral("installer@zq-software.de"), QStringLiteral("Winter27")));
        // The saved login follows the new password at once.
        QCOMPARE(savedLogin(), QStringLiteral("installer@zq-software.de|Winter27"));

        TypeAndLeave(edit("E_EMail"), QStringLiteral("ines@zq-software.de"));
        QTest::mouseClick(navigator()->Button(TNavigator::Post), Qt::LeftButton);
        QCOMPARE(FServer->Sql("SELECT email FROM Orgauser WHERE id=3"), QByteArray("ines@zq-software.de"));
        QCOMPARE(userTable().Value("email"), QVariant("ines@zq-software.de"));
        // After the post, the saved login also follows the new e-mail address.
        QCOMPARE(savedLogin(), QStringLiteral("ines@zq-software.de|Winter27"));

        // Locking himself out is refused.
        {
            TMessageBoxCatcher catcher;
            savePassword(QString());
            QVERIFY(catcher.Caught());
            QCOMPARE(catcher.Text(), QStringLiteral("Das eigene Passwort darf nicht leer sein."));
        }
        QVERIFY(serverAccepts(QStringLiteral("ines@zq-software.de"), QStringLiteral("Winter27")));
        FMain->OpenPage(TFPageMain::P3_Costumers); // later calls still reach the server
        QCOMPARE(FMain->Child<QStackedWidget>("Pager")->currentIndex(), int(TFPageMain::P3_Costumers));

        // User 3's name, e-mail address and password are set back by hand, since cleanup touches
        // only user 6.
        const QString demo = HashPassword(QLatin1String(TServerFixture::DemoPassword));
        FServer->Sql(
            QStringLiteral("UPDATE Orgauser SET name='Ines Installer', email='installer@zq-software.de', "
                           "password='%1' WHERE id=3")
                .arg(demo));
    }
};

ZQ_GUI_TEST_MAIN(TestConfigPage)
#include "tst_configpage.moc"
