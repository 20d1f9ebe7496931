/*
 * Checks the binding layer on a form rebuilt for each test. init makes fresh customer and
 * customer-type tables, two TBindSource objects without data sets, and an empty form with a
 * vertical layout. A test adds controls with add and binds them to fields of a source. It then
 * gives the source its table with SetDataSet, drives the controls with QTest key and mouse events
 * and reads back what reached the table. Other tests drive TNavigator's buttons, with
 * TMessageBoxCatcher answering the delete question, TListView's search, item button and
 * accessibility interface, and DetailText's colour and width.
 */
#include "platform/bind/BindSource.h"
#include "platform/bind/ControlBindings.h"
#include "platform/widgets/DetailText.h"
#include "platform/widgets/ListView.h"
#include "platform/widgets/Navigator.h"
#include "tests/testsupport/GuiTestMain.h"
#include "tests/testsupport/MessageBoxCatcher.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Fields are added before the rows, since AppendRows places values by field name.
std::unique_ptr<TDataTable> tableOf(const QString& AName, const TDataSetRows& ARows)
{
    auto table = std::make_unique<TDataTable>(AName);
    for (const TFieldDef& field : ARows.fields)
        table->AddField(field);
    table->AppendRows(ARows);
    return table;
}

std::unique_ptr<TDataTable> customers()
{
    TDataSetRows rows;
    // typename is the column the bindings treat as joined: its edit stays disabled even with data.
    rows.fields = {{"id", TFieldType::Integer, true},
                   {"customername", TFieldType::Text},
                   {"commentfield", TFieldType::Text},
                   {"active", TFieldType::Boolean},
                   {"changed", TFieldType::DateTime},
                   {"customertype_id", TFieldType::Integer},
                   {"typename", TFieldType::Text, false, false, true}};
    // Customer 1 has type 2 and customer 2 has type 3; the second row's date is null.
    rows.rows = {
        {1, "Praxis Berger", "erste", true, QDateTime(QDate(2026, 1, 2), QTime(8, 0)), 2, "Zahnarztpraxis"},
        {2, "MVZ Ostufer", "zweite", false, QVariant(), 3, "MVZ"}};
    return tableOf(QStringLiteral("mtCustomer"), rows);
}

std::unique_ptr<TDataTable> customerTypes()
{
    TDataSetRows rows;
    rows.fields = {{"id", TFieldType::Integer, true}, {"name", TFieldType::Text}};
    // Key_Up from type 2 in the lookup test reaches type 1, the row above in this order.
    rows.rows = {{1, "Arztpraxis"}, {2, "Zahnarztpraxis"}, {3, "MVZ"}};
    return tableOf(QStringLiteral("mtCustomertype"), rows);
}

} // namespace

// Controls bound to fields, the navigator bar and the list view's item buttons.
class TestControlBindings : public QObject
{
    Q_OBJECT

private:
    // The tables are not reset in cleanup; the next init replaces them.
    std::unique_ptr<TDataTable> FTable;
    std::unique_ptr<TDataTable> FTypes;
    std::unique_ptr<TBindSource> FSource;
    std::unique_ptr<TBindSource> FTypeSource;
    std::unique_ptr<QWidget> FForm;

    template <class T>
    T* add()
    {
        auto* control = new T;
        // addWidget reparents the control to FForm, so resetting the form deletes it.
        FForm->layout()->addWidget(control);
        return control;
    }

private slots:
    void init()
    {
        FTable = customers();
        FTypes = customerTypes();
        // No parent and no data set yet: each test decides when the source gets its table.
        FSource = std::make_unique<TBindSource>(QStringLiteral("Customer"), nullptr);
        FTypeSource = std::make_unique<TBindSource>(QStringLiteral("Customertype"), nullptr);
        FForm = std::make_unique<QWidget>();
        new QVBoxLayout(FForm.get());
    }

    void cleanup()
    {
        // The form and its bound controls go before the sources they are bound to.
        FForm.reset();
        FSource.reset();
        FTypeSource.reset();
    }

    void controlsShowTheCurrentRowAndWriteBack()
    {
        auto* name = add<QLineEdit>();
        auto* comment = add<QPlainTextEdit>();
        auto* active = add<QCheckBox>();
        auto* changed = add<QDateTimeEdit>();
        auto* joined = add<QLineEdit>();
        // Never bound: focusing it takes the focus from the control under test.
        auto* other = add<QLineEdit>();
        BindEdit(FSource.get(), "customername", name);
        BindMemo(FSource.get(), "commentfield", comment);
        BindCheckBox(FSource.get(), "active", active);
        BindDateEdit(FSource.get(), "changed", changed);
        BindEdit(FSource.get(), "typename", joined);
        FForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
        QVERIFY(!name->isEnabled()); // no data set yet

        // Setting the data set fills the bound controls from the first row.
        FSource->SetDataSet(FTable.get());
        QCOMPARE(name->text(), QStringLiteral("Praxis Berger"));
        QCOMPARE(comment->toPlainText(), QStringLiteral("erste"));
        QVERIFY(active->isChecked());
        QCOMPARE(changed->date(), QDate(2026, 1, 2));
        // The joined column stays read-only with data present.
        QVERIFY(!joined->isEnabled());
        FTable->Next();
        QCOMPARE(name->text(), QStringLiteral("MVZ Ostufer"));

        // An edit writes as the user types: the row is edited from the first key on, and the cursor stays
        // where the user types.
        name->setFocus();
        // The edit's cursor starts at the end of the text, so " Kiel" is appended.
        QTest::keyClicks(name, QStringLiteral(" Kiel"));
        QCOMPARE(FTable->State(), TDataTable::TState::Edit);
        QCOMPARE(FTable->Value("customername").toString(), QStringLiteral("MVZ Ostufer Kiel"));
        // Typing "-Nord" after "MVZ" (three characters) leaves the cursor at 3 + 5 = 8, not at the
        // end of the rewritten text.
        name->setCursorPosition(3);
        QTest::keyClicks(name, QStringLiteral("-Nord"));
        QCOMPARE(name->text(), QStringLiteral("MVZ-Nord Ostufer Kiel"));
        QCOMPARE(name->cursorPosition(), 8);
        // The value was already written while typing; leaving the edit must not change it.
        other->setFocus();
        QCOMPARE(FTable->Value("customername").toString(), QStringLiteral("MVZ-Nord Ostufer Kiel"));

        comment->setFocus();
        // Ctrl+End moves to the end of the plain text, so "!" is appended to "zweite".
        QTest::keyClick(comment, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(comment, QStringLiteral("!"));
        other->setFocus();
        QCOMPARE(FTable->Value("commentfield").toString(), QStringLiteral("zweite!"));

        // A check box and a date edit write at once.
        QTest::mouseClick(active, Qt::LeftButton, {}, QPoint(6, active->height() / 2));
        QCOMPARE(FTable->Value("active").toBool(), true);
        changed->setDateTime(QDateTime(QDate(2026, 3, 4), QTime(9, 30)));
        QCOMPARE(FTable->Value("changed").toDateTime().date(), QDate(2026, 3, 4));

        // Cancel drops the whole pending edit, and the controls show the row's loaded values
        // again.
        FTable->Cancel();
        QCOMPARE(name->text(), QStringLiteral("MVZ Ostufer"));
        QVERIFY(!active->isChecked());
    }

    void lookupWritesTheChosenId()
    {
        auto* type = add<QComboBox>();
        BindLookupCombo(FSource.get(), "customertype_id", type, FTypeSource.get(), "name");
        FSource->SetDataSet(FTable.get());
        // The combo stays empty while the lookup source has no data set.
        QCOMPARE(type->count(), 0);
        FTypeSource->SetDataSet(FTypes.get());
        QCOMPARE(type->count(), 3);
        // Customer 1 has type id 2, shown by its name.
        QCOMPARE(type->currentText(), QStringLiteral("Zahnarztpraxis"));

        FForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
        type->setFocus();
        QTest::keyClick(type, Qt::Key_Up); // the user picks the row above
        // The chosen row's id, not its name, is written to the field.
        QCOMPARE(FTable->Value("customertype_id").toInt(), 1);
        FTable->Post();
        FTable->Next();
        // After the post, the second customer's type 3 is shown by name.
        QCOMPARE(type->currentText(), QStringLiteral("MVZ"));
    }

    void navigatorActsAndAsksBeforeDeleting()
    {
        TNavigator navigator;
        navigator.SetDataSource(FSource.get());
        // Before a data set, the buttons are disabled.
        QVERIFY(!navigator.Button(TNavigator::Next)->isEnabled());
        FSource->SetDataSet(FTable.get());
        navigator.show();
        QVERIFY(QTest::qWaitForWindowExposed(&navigator));
        // On the first row in browse state there is no row before it, there is a row after it, and
        // nothing is pending to post.
        QVERIFY(!navigator.Button(TNavigator::Prior)->isEnabled());
        QVERIFY(navigator.Button(TNavigator::Next)->isEnabled());
        QVERIFY(!navigator.Button(TNavigator::Post)->isEnabled());

        QTest::mouseClick(navigator.Button(TNavigator::Next), Qt::LeftButton);
        // RecNo counts from zero: 1 is the second row.
        QCOMPARE(FTable->RecNo(), 1);
        QTest::mouseClick(navigator.Button(TNavigator::Insert), Qt::LeftButton);
        QCOMPARE(FTable->State(), TDataTable::TState::Insert);
        QVERIFY(navigator.Button(TNavigator::Post)->isEnabled());
        QTest::mouseClick(navigator.Button(TNavigator::Cancel), Qt::LeftButton);
        // Cancelling the insert removes the new row, so the count stays at two.
        QCOMPARE(FTable->RecordCount(), 2);

        {
            // The catcher answers the confirmation with Cancel; Ok stays the default button, and
            // the row stays.
            TMessageBoxCatcher catcher(QMessageBox::Cancel);
            QTest::mouseClick(navigator.Button(TNavigator::Delete), Qt::LeftButton);
            QVERIFY(catcher.Caught());
            QCOMPARE(catcher.Text(), QStringLiteral("Datensatz löschen?"));
            QCOMPARE(catcher.DefaultButton(), QMessageBox::Ok);
            QCOMPARE(FTable->RecordCount(), 2);
        }
        {
            // Answered with Ok, the row is deleted.
            TMessageBoxCatcher catcher(QMessageBox::Ok);
            QTest::mouseClick(navigator.Button(TNavigator::Delete), Qt::LeftButton);
            QVERIFY(catcher.Caught());
            QCOMPARE(FTable->RecordCount(), 1);
        }

        navigator.SetVisibleButtons(TNavigator::Prior | TNavigator::Next | TNavigator::Post |
                                    TNavigator::Cancel);
        QVERIFY(navigator.Button(TNavigator::Next)->isVisible());
        QVERIFY(!navigator.Button(TNavigator::Insert)->isVisible());
        QVERIFY(!navigator.Button(TNavigator::Delete)->isVisible());
        QVERIFY(!navigator.Button(TNavigator::Refresh)->isVisible());
    }

    void itemButtonsReportTheirItem()
    {
        TListView list;
        // Each item is a name and a detail; the third has an empty detail.
        list.SetListItems(
            {{"ZQPraxisSetup.exe", "5.2.0"}, {"ZQLaborClient.zip", "2.0.3"}, {"Handbuch.pdf", ""}});
        list.SetItemButton(QStringLiteral("Entfernen"));
        QList<int> pressed;
        list.OnItemButton = [&](int AIndex) {
            pressed << AIndex;
        };
        QList<int> chosen;
        list.OnItemChosen = [&](int AIndex) {
            chosen << AIndex;
        };
        list.resize(400, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // "labor" matches ZQLaborClient.zip only, ignoring case; callbacks report the index in the
        // full list, 1, not the shown row 0.
        list.SearchBox()->setText(QStringLiteral("labor"));
        QCOMPARE(chosen, QList<int>{1}); // the only item shown became the current one
        chosen.clear();
        // Row 0 of the view is the one item shown.
        const QRect item = list.View()->visualRect(list.View()->model()->index(0, 0));
        QTest::mouseClick(list.View()->viewport(), Qt::LeftButton, {}, list.ItemButtonRect(item).center());
        // A click on the item's button goes to OnItemButton and does not choose the item.
        QCOMPARE(pressed, QList<int>{1});
        QVERIFY(chosen.isEmpty());
        QTest::mouseClick(list.View()->viewport(), Qt::LeftButton, {}, item.topLeft() + QPoint(10, 5));
        // A click on the item outside its button reports it as chosen again, although it is
        // already current.
        QCOMPARE(chosen, QList<int>{1});
    }

    // The detail is readable (4.5:1 against the row, as WCAG AA asks of text) and cut short only when the
    // text and it do not fit side by side.
    void detailTextsAreReadableAndWhole()
    {
        const auto luminance = [](const QColor& AColor) {
            // The sRGB channel linearisation and channel weights of WCAG's relative luminance.
            const auto channel = [](double AValue) {
                return AValue <= 0.03928 ? AValue / 12.92 : std::pow((AValue + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(AColor.redF()) + 0.7152 * channel(AColor.greenF()) +
                   0.0722 * channel(AColor.blueF());
        };
        QPalette palette;
        palette.setColor(QPalette::Base, Qt::white);
        palette.setColor(QPalette::Text, Qt::black);
        // White has luminance 1, so the ratio is 1.05 / (L + 0.05); 4.5:1 needs the detail
        // colour's L at most 1.05 / 4.5 − 0.05 ≈ 0.183.
        const double contrast =
            (luminance(Qt::white) + 0.05) / (luminance(DetailText::Color(palette)) + 0.05);
        QVERIFY2(contrast >= 4.5, qPrintable(QString::number(contrast)));

        const QFontMetrics metrics(QApplication::font());
        const QString city = QStringLiteral("Teststadt");
        const int needed = metrics.horizontalAdvance(city);
        // Room for both: the whole detail, also where it is wider than half the row.
        const int narrow = metrics.horizontalAdvance(QStringLiteral("A")) + 8 + needed + 4;
        QVERIFY(needed > narrow / 2);
        // The city's full width is given, not half of narrow.
        QCOMPARE(DetailText::Width(metrics, QStringLiteral("A"), city, narrow), needed);
        // A long text and a long detail share the row half and half.
        const QString longText(200, QLatin1Char('x'));
        // Both texts are far wider than 300, so the detail gets half: 150.
        QCOMPARE(DetailText::Width(metrics, longText, longText, 300), 150);
    }

    // A screen reader sees the shown items, each with its button as an action under the button's text.
    void itemButtonsAreActionsOfTheItemsForAScreenReader()
    {
        TListView list;
        // The name becomes the accessible name of the view.
        list.SetName(QStringLiteral("Dateien"));
        list.SetListItems(
            {{"ZQPraxisSetup.exe", "5.2.0"}, {"ZQLaborClient.zip", "2.0.3"}, {"Labor.pdf", ""}});
        list.SetItemButton(QStringLiteral("+"));
        QList<int> pressed;
        list.OnItemButton = [&](int AIndex) {
            pressed << AIndex;
        };
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.SearchBox()->setText(QStringLiteral("labor"));
        QAccessibleInterface* items = QAccessible::queryAccessibleInterface(list.View());
        QCOMPARE(items->text(QAccessible::Name), QStringLiteral("Dateien"));
        // "labor" matches ZQLaborClient.zip and Labor.pdf, so there are two children.
        QCOMPARE(items->childCount(), 2);
        QAccessibleInterface* second = items->child(1);
        QCOMPARE(second->role(), QAccessible::ListItem);
        // The second child is Labor.pdf, index 2 in the full list, which is what the action
        // reports.
        QCOMPARE(second->text(QAccessible::Name), QStringLiteral("Labor.pdf"));
        QCOMPARE(second->parent(), items);
        QCOMPARE(items->indexOfChild(second), 1);
        QVERIFY(second->actionInterface()->actionNames().contains(QStringLiteral("+")));
        // The action calls the same OnItemButton as a click on the button.
        second->actionInterface()->doAction(QStringLiteral("+"));
        QCOMPARE(pressed, QList<int>{2});
        // Another search shows other rows: the items follow them.
        list.SearchBox()->setText(QStringLiteral("setup"));
        // The accessible children follow the new search: one item, and no child past it.
        QCOMPARE(items->childCount(), 1);
        QCOMPARE(items->child(0)->text(QAccessible::Name), QStringLiteral("ZQPraxisSetup.exe"));
        QVERIFY(items->child(1) == nullptr);
    }
};

ZQ_GUI_TEST_MAIN(TestControlBindings)
#include "tst_controlbindings.moc"
