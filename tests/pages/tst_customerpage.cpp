/*
 * Drives the "Kunden" page of the main window against a server fixture. It checks which customers
 * and navigator buttons each right gets, and that form edits, inserts, deletes and refreshes reach
 * the database. It also checks that a search only narrows the display, that typed text survives
 * every way of leaving the field except Verwerfen, that a change made meanwhile through another
 * connection is not overwritten, and that leaving the page, choosing an organisation or closing
 * the window posts first or asks. The fixture lives for the whole class, each test gets a fresh
 * harness, and tests that change customer rows set them back with SQL at their end.
 */
#include "app/PageMain.h"
#include "config/MyProxyConf.h"
#include "platform/data/DataTable.h"
#include "platform/widgets/ListView.h"
#include "platform/widgets/Navigator.h"
#include "server/ServerConnection.h"
#include "tests/testsupport/ControlDriver.h"
#include "tests/testsupport/GuiTestMain.h"
#include "tests/testsupport/ListViewDriver.h"
#include "tests/testsupport/MainWindowHarness.h"
#include "tests/testsupport/MessageBoxCatcher.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>

using namespace ControlDriver;
using namespace ListViewDriver;

namespace {

// The organisation's five customers in list order, as an unrestricted right sees them, and as the
// list shows again after a search is cleared or a delete.
const QStringList AllCustomers = {"Praxis Dr. Berger", "Zahnarztpraxis Möller", "MVZ Ostufer",
                                  "Praxis Dr. Adler", "Hausarztpraxis Zander"};

} // namespace

// The page "Kunden" in the main window against a real stand-in server.
class TestCustomerPage : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TServerFixture> FServer;
    std::unique_ptr<TMainWindowHarness> FMain;

    // The last check makes sure the stack really switched to the customer page before a test
    // drives it.
    void openAs(const QString& AEmail)
    {
        QVERIFY(FMain->LogIn(AEmail));
        FMain->OpenPage(TFPageMain::P3_Costumers);
        QCOMPARE(FMain->Child<QStackedWidget>("Pager")->currentWidget()->objectName(), "P3_Costumers");
    }
    TListView* list() { return FMain->Child<TListView>("LV_Customer", "FCustomer"); }
    TNavigator* navigator() { return FMain->Child<TNavigator>("NavCustomer"); }
    // The connection's "Customer" table, whose current row and state the form edits.
    TDataTable& customers() { return FMain->ServCon().Table("Customer"); }
    QWidget* control(const char* AName) { return FMain->Child<QWidget>(QLatin1String(AName)); }
    QString lineText(const char* AName) { return FMain->Child<QLineEdit>(QLatin1String(AName))->text(); }
    // AColumn is pasted into the SQL as it stands, so callers pass expressions such as count(*),
    // quote(...) or a "||" concatenation. AName is pasted between quotes and must not hold a quote
    // itself.
    QByteArray stored(const QString& AColumn, const QString& AName)
    {
        return FServer->Sql(
            QStringLiteral("SELECT %1 FROM Customer WHERE customername='%2'").arg(AColumn, AName));
    }

private slots:
    void initTestCase()
    {
        FServer = std::make_unique<TServerFixture>();
        QVERIFY2(FServer->Error().isEmpty(), qPrintable(FServer->Error()));
        // Stefan Standard, whose right the tests change, looks after one customer.
        FServer->Sql("INSERT INTO Concustomeruser (customer_id, orgauser_id) VALUES (2, 6)");
    }

    void init() { FMain = std::make_unique<TMainWindowHarness>(*FServer); }

    void cleanup()
    {
        FMain.reset();
        // Only the right is reset; the link made in initTestCase stays for every test.
        FServer->Sql("UPDATE Orgauser SET rights='STANDARD' WHERE id=6");
    }

    void rightsDecideCustomersAndButtons_data()
    {
        QTest::addColumn<QString>("right");
        QTest::addColumn<bool>("everything");
        // Six rows see every customer, among them "standard" in lower case.
        for (const char* right :
             {"ZQXTADMIN", "ZQXTENTWICKLER", "ZQXTINSTALLER", "ADMIN", "STANDARD", "standard"})
            QTest::newRow(right) << right << true;
        // A row name cannot be empty, so the empty right is named "empty". The unknown "CHEF" and
        // ZQXTABRECHNUNG, which is off HasRight's chain, also get the restricted view.
        for (const char* right : {"PRAXISUSER", "ZQXTABRECHNUNG", "", "CHEF"})
            QTest::newRow(*right ? right : "empty") << right << false;
    }

    void rightsDecideCustomersAndButtons()
    {
        QFETCH(QString, right);
        QFETCH(bool, everything);
        FServer->Sql(QStringLiteral("UPDATE Orgauser SET rights='%1' WHERE id=6").arg(right));
        openAs(QStringLiteral("standard@ps-nord.de"));
        // A restricted user sees only the customer linked to him in initTestCase.
        QCOMPARE(ShownTexts(list()), everything ? AllCustomers : QStringList{"Zahnarztpraxis Möller"});
        QCOMPARE(CurrentText(list()), ShownTexts(list()).first());
        // The first shown customer is highlighted, and the table stands on row 0 with it.
        QCOMPARE(customers().RecNo(), 0);
        // Restricted users may move between their customers and post or cancel edits, but may not
        // insert, delete or refresh.
        const TNavigator::TButtons restricted =
            TNavigator::Prior | TNavigator::Next | TNavigator::Post | TNavigator::Cancel;
        QCOMPARE(navigator()->VisibleButtons(),
                 everything ? TNavigator::TButtons(TNavigator::AllButtons) : restricted);
        QCOMPARE(navigator()->Button(TNavigator::Insert)->isVisible(), everything);
        // Post is visible for every right.
        QCOMPARE(navigator()->Button(TNavigator::Post)->isVisible(), true);
    }

    // The form shows the current customer; edits and memos write when left, drop-down lists at once, and
    // the post reaches the database with the chosen organisation whatever the row held.
    void formEditsReachTheDatabase()
    {
        openAs(QStringLiteral("admin@ps-nord.de"));
        ClickItem(list(), QStringLiteral("MVZ Ostufer"));
        QCOMPARE(lineText("E_city"), QStringLiteral("Kiel"));
        QCOMPARE(lineText("E_contactperson"), QStringLiteral("Frau Jansen"));
        auto* system = FMain->Child<QComboBox>("CB_softwaresystem_id");
        auto* type = FMain->Child<QComboBox>("CB_customertype_id");
        QCOMPARE(system->currentText(), QStringLiteral("PraxPlan"));
        QCOMPARE(type->currentText(), QStringLiteral("MVZ"));

        // TypeAndLeave writes the text when the focus leaves, which puts the table into Edit.
        TypeAndLeave(control("E_city"), QStringLiteral("Kiel-Gaarden"));
        QCOMPARE(customers().State(), TDataTable::TState::Edit);
        TypeAndLeave(control("M_openingtimes"), QStringLiteral("Mo-Fr 8-12"));
        system->setFocus();
        // Key_Down on the focused combo box picks the next entry and writes it to the row at once,
        // here softwaresystem_id 3.
        QTest::keyClick(system, Qt::Key_Down);
        QCOMPARE(customers().Value("softwaresystem_id"), QVariant(3));
        customers().SetValue("orga_id", 3); // whatever the row held
        // The post sends the row and loads the table again: the list is filled anew once.
        QSignalSpy refills(list()->View()->model(), &QAbstractItemModel::modelReset);
        QTest::mouseClick(navigator()->Button(TNavigator::Post), Qt::LeftButton);
        QCOMPARE(refills.count(), 1);

        QCOMPARE(customers().State(), TDataTable::TState::Browse);
        // Example: the row's orga_id was set to 3, yet 2 is stored, the organisation of the login;
        // softwaresystem_id 3 is stored and shown by its name after the reload.
        QCOMPARE(stored("city || '|' || openingtimes || '|' || softwaresystem_id || '|' || orga_id",
                        "MVZ Ostufer"),
                 QByteArray("Kiel-Gaarden|Mo-Fr 8-12|3|2"));
        QCOMPARE(CurrentText(list()), QStringLiteral("MVZ Ostufer"));
        QCOMPARE(system->currentText(), QStringLiteral("DentaSoft"));
        // Customer 3's three changed columns are set back by hand.
        FServer->Sql("UPDATE Customer SET city='Kiel', openingtimes=NULL, softwaresystem_id=2 WHERE id=3");
    }

    // What the user types reaches the row with each key: "Speichern" lights up with the first one, and
    // whatever he does next with the text still in the field keeps it; only "Verwerfen" drops it.
    void typedTextIsKept_data()
    {
        // Each of the two fields gets six rows that keep the text and one, Verwerfen, that drops
        // it.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("next");
        QTest::addColumn<bool>("kept");
        for (const char* field : {"phone", "commentfield"}) {
            for (const char* next : {"Nächster Datensatz", "Vorheriger Datensatz", "Speichern",
                                     "Tab, Speichern", "another customer", "another page"})
                QTest::addRow("%s, %s", field, next) << field << next << true;
            QTest::addRow("%s, Verwerfen", field) << field << "Verwerfen" << false;
        }
    }

    void typedTextIsKept()
    {
        QFETCH(QString, field);
        QFETCH(QString, next);
        QFETCH(bool, kept);
        openAs(QStringLiteral("admin@ps-nord.de"));
        ClickItem(list(), QStringLiteral("MVZ Ostufer"));
        const QByteArray before = stored(field, "MVZ Ostufer");
        // phone is a line edit and commentfield a memo, so the prefix gives "E_phone" or
        // "M_commentfield".
        QWidget* control = FMain->Child<QWidget>((field == "phone" ? "E_" : "M_") + field);
        control->setFocus();
        // The cursor goes to the end, so the typed text is appended to the stored value.
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->end(false);
        else
            qobject_cast<QPlainTextEdit*>(control)->moveCursor(QTextCursor::End);
        // The text is typed without leaving the field, and Post and Cancel are expected to be
        // enabled already.
        QTest::keyClicks(control, QStringLiteral(" Durchwahl 7"));
        QVERIFY(navigator()->Button(TNavigator::Post)->isEnabled());
        QVERIFY(navigator()->Button(TNavigator::Cancel)->isEnabled());
        const auto click = [this](TNavigator::TButton AButton) {
            QTest::mouseClick(navigator()->Button(AButton), Qt::LeftButton);
        };
        // The first four ways and Verwerfen use the navigator; "another customer" clicks in the
        // list, and "another page" goes through the main window.
        if (next == "Nächster Datensatz")
            click(TNavigator::Next);
        else if (next == "Vorheriger Datensatz")
            click(TNavigator::Prior);
        else if (next == "Speichern")
            click(TNavigator::Post);
        else if (next == "Tab, Speichern") {
            QTest::keyClick(control, Qt::Key_Tab);
            click(TNavigator::Post);
        } else if (next == "another customer")
            ClickItem(list(), QStringLiteral("Praxis Dr. Adler"));
        else if (next == "another page")
            FMain->OpenPage(TFPageMain::P2_Downloads);
        else
            click(TNavigator::Cancel);
        // quote() returns an SQL literal, so NULL reads as "NULL", not as empty. Example: a phone
        // of "0431 9988" is stored as "'0431 9988 Durchwahl 7'" when kept, and stays "'0431 9988'"
        // after Verwerfen. An empty before, from a NULL commentfield, expects "NULL".
        const QByteArray after = stored("quote(" + field + ")", "MVZ Ostufer");
        QCOMPARE(after, kept               ? "'" + before + " Durchwahl 7'"
                        : before.isEmpty() ? "NULL"
                                           : "'" + before + "'");
        // Both fields of customer 3 are set back.
        FServer->Sql("UPDATE Customer SET phone='0431 9988', commentfield=NULL WHERE id=3");
    }

    // Clicking into an empty field and leaving it with Tab is no edit: nothing lights up, nothing is sent.
    void clickAndTabIntoEmptyFieldsChangeNothing()
    {
        openAs(QStringLiteral("admin@ps-nord.de"));
        ClickItem(list(), QStringLiteral("MVZ Ostufer"));
        // A dump of the whole database is taken as the baseline; equality at the end shows that
        // nothing at all was written.
        const QByteArray before = FServer->Sql(QStringLiteral(".dump"));
        for (const char* name : {"M_openingtimes", "M_inetinfo", "M_commentfield"}) {
            QWidget* memo = control(name);
            // A QPlainTextEdit takes mouse input on its viewport, so the click goes there; the
            // check after it makes sure the memo got the focus.
            QTest::mouseClick(qobject_cast<QPlainTextEdit*>(memo)->viewport(), Qt::LeftButton);
            QCOMPARE(FMain->Window().focusWidget(), memo);
            QTest::keyClick(memo, Qt::Key_Tab);
        }
        QVERIFY(!navigator()->Button(TNavigator::Post)->isEnabled());
        // Leaving the page is where a pending edit would be posted, so the dump is compared only
        // afterwards.
        FMain->OpenPage(TFPageMain::P2_Downloads);
        QVERIFY(FServer->Sql(QStringLiteral(".dump")) == before);
    }

    void insertAndDeleteReachTheDatabase()
    {
        openAs(QStringLiteral("admin@ps-nord.de"));
        QTest::mouseClick(navigator()->Button(TNavigator::Insert), Qt::LeftButton);
        QCOMPARE(lineText("E_customername"), QString());
        TypeAndLeave(control("E_customername"), QStringLiteral("Praxis Neu"));
        TypeAndLeave(control("E_street"), QStringLiteral("Weg 1"));
        TypeAndLeave(control("E_postcode"), QStringLiteral("24103"));
        TypeAndLeave(control("E_city"), QStringLiteral("Kiel"));
        QTest::mouseClick(navigator()->Button(TNavigator::Post), Qt::LeftButton);
        // A new customer is stored with orga_id 2, the organisation of the login, and becomes
        // current.
        QCOMPARE(stored("orga_id", "Praxis Neu"), QByteArray("2"));
        QVERIFY(ShownTexts(list()).contains(QStringLiteral("Praxis Neu")));
        QCOMPARE(CurrentText(list()), QStringLiteral("Praxis Neu"));

        // Cancel comes first and leaves the row (count 1); then Ok deletes it (count 0). Each
        // time, the same box text, the default button Ok and a German "Abbrechen" button are
        // checked.
        for (const auto answer : {QMessageBox::Cancel, QMessageBox::Ok}) {
            TMessageBoxCatcher catcher(answer);
            QTest::mouseClick(navigator()->Button(TNavigator::Delete), Qt::LeftButton);
            QVERIFY(catcher.Caught());
            QCOMPARE(catcher.Text(), QStringLiteral("Datensatz löschen?"));
            QCOMPARE(catcher.DefaultButton(), QMessageBox::Ok);
            QVERIFY2(catcher.ButtonTexts().contains(QStringLiteral("Abbrechen")),
                     qPrintable(catcher.ButtonTexts().join('|')));
            QCOMPARE(stored("count(*)", "Praxis Neu"),
                     answer == QMessageBox::Ok ? QByteArray("0") : QByteArray("1"));
        }
        QCOMPARE(ShownTexts(list()), AllCustomers);
    }

    // A new customer without a required field is refused in the page's words, and the user keeps his
    // input to complete it.
    void missingRequiredFieldIsNamed()
    {
        openAs(QStringLiteral("admin@ps-nord.de"));
        QTest::mouseClick(navigator()->Button(TNavigator::Insert), Qt::LeftButton);
        TypeAndLeave(control("E_customername"), QStringLiteral("Praxis Ohne Straße"));
        TypeAndLeave(control("E_postcode"), QStringLiteral("24103"));
        TypeAndLeave(control("E_city"), QStringLiteral("Kiel"));
        {
            TMessageBoxCatcher catcher;
            QTest::mouseClick(navigator()->Button(TNavigator::Post), Qt::LeftButton);
            // QTRY_VERIFY polls for up to five seconds, since the box may not be up yet when the
            // click returns.
            QTRY_VERIFY(catcher.Caught());
            QCOMPARE(catcher.Text(), QStringLiteral("Bitte das Feld \"Straße\" ausfüllen: ohne es kann der "
                                                    "Datensatz nicht gespeichert werden."));
        }
        // The row stays in Insert, so nothing typed is lost.
        QCOMPARE(customers().State(), TDataTable::TState::Insert);
        // The keyboard stands in the field to fill.
        QCOMPARE(FMain->Window().focusWidget(), control("E_street"));
        QCOMPARE(lineText("E_customername"), QStringLiteral("Praxis Ohne Straße"));
        // Nothing is stored.
        QCOMPARE(stored("count(*)", "Praxis Ohne Straße"), QByteArray("0"));
    }

    // The search narrows the display only: no row changes, nothing is sent; keys and clicks keep the
    // highlighted item and the current row together.
    void searchAndKeysKeepListAndRowTogether()
    {
        openAs(QStringLiteral("admin@ps-nord.de"));
        ClickItem(list(), QStringLiteral("Zahnarztpraxis Möller"));
        // The search text has leading and trailing blanks and different letter case, yet it
        // matches the two customers whose names contain it.
        QTest::keyClicks(list()->SearchBox(), QStringLiteral("  PRAXIS dr "));
        QCOMPARE(ShownTexts(list()), (QStringList{"Praxis Dr. Berger", "Praxis Dr. Adler"}));
        // The highlighted customer left the display: another shown one is highlighted and current.
        QVERIFY(ShownTexts(list()).contains(CurrentText(list())));
        // The current row, the highlight and the form all name the same customer.
        QCOMPARE(customers().Value("customername").toString(), CurrentText(list()));
        QCOMPARE(lineText("E_customername"), CurrentText(list()));
        ClickItem(list(), QStringLiteral("Praxis Dr. Berger"));
        QCOMPARE(lineText("E_customername"), QStringLiteral("Praxis Dr. Berger"));
        // Key_Down moves within the shown items only, here from the first to the second.
        QTest::keyClick(list()->View(), Qt::Key_Down);
        QCOMPARE(customers().Value("customername"), QVariant("Praxis Dr. Adler"));
        QCOMPARE(customers().State(), TDataTable::TState::Browse);
        // An empty change log shows that searching and moving sent nothing.
        QVERIFY(customers().ChangeLog().isEmpty());
        list()->SearchBox()->clear();
        QCOMPARE(ShownTexts(list()), AllCustomers);
        QCOMPARE(CurrentText(list()), QStringLiteral("Praxis Dr. Adler"));
        // The customer is still stored exactly once.
        QCOMPARE(stored("count(*)", "Praxis Dr. Adler"), QByteArray("1"));
    }

    // A search that hides the current customer gives way when the page comes back: the highlighted item,
    // the form and the row an edit changes are one customer.
    void searchNeverHidesTheEditedCustomer()
    {
        openAs(QStringLiteral("admin@ps-nord.de"));
        // Narrows the list to one customer, which becomes current, and then leaves the page and
        // returns.
        QTest::keyClicks(list()->SearchBox(), QStringLiteral("Zander"));
        QCOMPARE(CurrentText(list()), QStringLiteral("Hausarztpraxis Zander"));
        FMain->OpenPage(TFPageMain::P2_Downloads);
        FMain->OpenPage(TFPageMain::P3_Costumers);

        // Which customer is current after the return is not fixed; the test reads it from the
        // table and requires only that the list, the form and the row agree.
        const QString current = customers().Value("customername").toString();
        QCOMPARE(CurrentText(list()), current);
        QCOMPARE(lineText("E_customername"), current);
        const QByteArray phone = stored("phone", current);
        TypeAndLeave(control("E_phone"), QStringLiteral("0431 424242"));
        QTest::mouseClick(navigator()->Button(TNavigator::Post), Qt::LeftButton);
        QCOMPARE(FServer->Sql("SELECT customername FROM Customer WHERE phone='0431 424242'"),
                 current.toUtf8());
        QCOMPARE(CurrentText(list()), current);
        // The phone is set back by name, since the current customer can vary.
        FServer->Sql(QStringLiteral("UPDATE Customer SET phone='%1' WHERE customername='%2'")
                         .arg(QString::fromUtf8(phone), current));
    }

    void restrictedUserEditsHisCustomers()
    {
        // This user sees his two linked customers; the first one is current, so the edit goes to
        // it.
        openAs(QStringLiteral("praxis@ps-nord.de"));
        QCOMPARE(ShownTexts(list()), (QStringList{"Praxis Dr. Berger", "MVZ Ostufer"}));
        TypeAndLeave(control("E_phone"), QStringLiteral("0431 00000"));
        QTest::mouseClick(navigator()->Button(TNavigator::Post), Qt::LeftButton);
        QCOMPARE(stored("phone", "Praxis Dr. Berger"), QByteArray("0431 00000"));
    }

    // Refresh reloads from the server and keeps the current customer.
    void refreshShowsTheServersRows()
    {
        openAs(QStringLiteral("admin@ps-nord.de"));
        ClickItem(list(), QStringLiteral("Praxis Dr. Adler"));
        // Inserted directly into the database, so only a reload can show it.
        FServer->Sql("INSERT INTO Customer (customername, street, postcode, city, orga_id) "
                     "VALUES ('Praxis Nachbar', 'x', '1', 'y', 2)");
        QTest::mouseClick(navigator()->Button(TNavigator::Refresh), Qt::LeftButton);
        // The new customer appears at the end of the list.
        QCOMPARE(ShownTexts(list()), AllCustomers + QStringList{"Praxis Nachbar"});
        QCOMPARE(CurrentText(list()), QStringLiteral("Praxis Dr. Adler"));
        FServer->Sql("DELETE FROM Customer WHERE customername='Praxis Nachbar'");
    }

    // Another user changed the customer after it was loaded: the post is refused with the reason and the
    // edit stays; the refresh shows the other user's value, and a new edit posts.
    void anotherUsersChangeIsNeverOverwritten()
    {
        openAs(QStringLiteral("admin@ps-nord.de"));
        ClickItem(list(), QStringLiteral("MVZ Ostufer"));
        // A second connection, logged in as the same user, loads customer 3 and posts a new phone
        // before the page posts. The page's row is then older than the stored one.
        TFServCon other{TMyProxyConf()};
        FServer->Aim(other.RestCon());
        other.SetLoginUsername(QStringLiteral("admin@ps-nord.de"));
        other.SetLoginPassword(QLatin1String(TServerFixture::DemoPassword));
        other.getOneTable(QStringLiteral("Customer"), QStringLiteral("SELECT * FROM Customer WHERE id=3"),
                          QString());
        other.Table(QStringLiteral("Customer")).SetValue("phone", "0431 111");
        other.Table(QStringLiteral("Customer")).Post();

        TypeAndLeave(control("E_phone"), QStringLiteral("0431 222"));
        {
            TMessageBoxCatcher catcher;
            QTest::mouseClick(navigator()->Button(TNavigator::Post), Qt::LeftButton);
            QTRY_VERIFY(catcher.Caught());
            QCOMPARE(
                catcher.Text(),
                QStringLiteral("Der Datensatz wurde inzwischen von einem anderen Benutzer geändert. Bitte "
                               "die Ansicht aktualisieren und die Änderung erneut eingeben."));
        }
        // The other connection's value stays stored, and the field still shows what the user
        // typed.
        QCOMPARE(stored("phone", "MVZ Ostufer"), QByteArray("0431 111"));
        QCOMPARE(lineText("E_phone"), QStringLiteral("0431 222"));
        QVERIFY(FMain->ActivateWindow());

        // Refresh drops the refused edit and loads the stored value; a new edit then posts against
        // the fresh row.
        QTest::mouseClick(navigator()->Button(TNavigator::Refresh), Qt::LeftButton);
        QCOMPARE(customers().State(), TDataTable::TState::Browse);
        QVERIFY(customers().ChangeLog().isEmpty());
        QCOMPARE(CurrentText(list()), QStringLiteral("MVZ Ostufer"));
        QCOMPARE(lineText("E_phone"), QStringLiteral("0431 111"));
        TypeAndLeave(control("E_phone"), QStringLiteral("0431 333"));
        QTest::mouseClick(navigator()->Button(TNavigator::Post), Qt::LeftButton);
        QCOMPARE(stored("phone", "MVZ Ostufer"), QByteArray("0431 333"));
        // Customer 3's phone is set back.
        FServer->Sql("UPDATE Customer SET phone='0431 9988' WHERE id=3");
    }

    // Leaving the page, choosing an organisation or closing the window posts the edit first. When the server
    // refuses the edit, the user is asked: he keeps editing where he is, or discards the change and leaves.
    void leavingPostsTheEditFirst_data()
    {
        // Three ways to leave, each with both answers to the box.
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("discard");
        for (const char* way : {"page", "organisation", "close"}) {
            QTest::addRow("%s, keep editing", way) << way << false;
            QTest::addRow("%s, discard", way) << way << true;
        }
    }

    void leavingPostsTheEditFirst()
    {
        QFETCH(QString, way);
        QFETCH(bool, discard);
        // With this right the user sees every customer, and the first one, id 1, is current.
        FServer->Sql("UPDATE Orgauser SET rights='ZQXTINSTALLER' WHERE id=6");
        openAs(QStringLiteral("standard@ps-nord.de"));
        const auto leave = [&] {
            if (way == QLatin1String("page"))
                FMain->OpenPage(TFPageMain::P1_Home);
            else if (way == QLatin1String("organisation"))
                FMain->ChooseOrganisation(QStringLiteral("MediPartner Süd"));
            else
                FMain->Window().close();
        };
        // Closing is checked by the window being hidden; the other two ways by the home page being
        // shown.
        const auto left = [&] {
            return way == QLatin1String("close")
                       ? !FMain->Window().isVisible()
                       : FMain->Child<QStackedWidget>("Pager")->currentIndex() == TFPageMain::P1_Home;
        };
        // Refused: a text beyond the server's bound.
        auto* comment = FMain->Child<QPlainTextEdit>("M_commentfield");
        comment->setFocus();
        // In lines, as a user would write it: one line of a megabyte takes the editor minutes to lay out.
        const QString tooLong = (QString(99, QLatin1Char('x')) + QLatin1Char('\n')).repeated(11264);
        // Each line is 99 'x' and a newline, 100 characters, and 11264 lines make 1,126,400
        // characters in all. setPlainText changes the focused memo without typing key by key.
        comment->setPlainText(tooLong);
        {
            // Cancel stands for "Weiter bearbeiten" and Discard for "Änderung verwerfen".
            TMessageBoxCatcher catcher(discard ? QMessageBox::Discard : QMessageBox::Cancel);
            leave();
            QTRY_VERIFY(catcher.Caught());
            QVERIFY2(
                catcher.Text().startsWith(QStringLiteral("Die Änderung konnte nicht gespeichert werden")),
                qPrintable(catcher.Text()));
            QCOMPARE(catcher.ButtonTexts(), (QStringList{QStringLiteral("Weiter bearbeiten"),
                                                         QStringLiteral("Änderung verwerfen")}));
            QCOMPARE(catcher.DefaultButton(), QMessageBox::Cancel);
        }
        if (discard) {
            QVERIFY(left());
            // An empty result shows that the long text was never stored.
            QCOMPARE(stored("commentfield", "Praxis Dr. Berger"), QByteArray());
            // Only the organisation way changes OrgaID, to 3; the other ways keep 2.
            QCOMPARE(FMain->ServCon().OrgaID(),
                     way == QLatin1String("organisation") ? QStringLiteral("3") : QStringLiteral("2"));
            return;
        }
        // When the user keeps editing, he stays on the page with the row in Edit, his text
        // unchanged and the organisation still 2.
        QCOMPARE(FMain->Child<QStackedWidget>("Pager")->currentWidget()->objectName(), "P3_Costumers");
        QVERIFY(FMain->Window().isVisible());
        QCOMPARE(customers().State(), TDataTable::TState::Edit);
        QCOMPARE(comment->toPlainText(), tooLong);
        QCOMPARE(FMain->ServCon().OrgaID(), QStringLiteral("2"));

        QVERIFY(FMain->ActivateWindow());
        comment->setFocus();
        // A short text that the server accepts: leaving now posts it without any box and then
        // leaves.
        comment->setPlainText(QStringLiteral("Rückruf erbeten"));
        leave();
        QCOMPARE(stored("commentfield", "Praxis Dr. Berger"), QByteArray("Rückruf erbeten"));
        QVERIFY(left());
        // Customer 1's comment is set back.
        FServer->Sql("UPDATE Customer SET commentfield=NULL WHERE id=1");
    }
};

ZQ_GUI_TEST_MAIN(TestCustomerPage)
#include "tst_customerpage.moc"
