#include "platform/bind/BindSource.h"
#include "platform/bind/LinkListControlToField.h"
#include "platform/widgets/ListItemsModel.h"
#include "platform/widgets/ListView.h"
#include "platform/widgets/MyComboBox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

std::unique_ptr<TDataTable> organisations()
{
    auto table = std::make_unique<TDataTable>(QStringLiteral("mtOrga"));
    TDataSetRows rows;
    rows.fields = {{"id", TFieldType::Integer, true}, {"name", TFieldType::Text}, {"city", TFieldType::Text}};
    rows.rows = {{1, "ZQ Software GmbH", "Hamburg"},
                 {2, "Praxis-Service Nord", "Kiel"},
                 {3, "MediPartner Süd", "München"}};
    for (const TFieldDef& field : rows.fields)
        table->AddField(field);
    table->AppendRows(rows);
    return table;
}

QStringList itemsOf(const QComboBox& ACombo)
{
    QStringList items;
    for (int i = 0; i < ACombo.count(); ++i)
        items << ACombo.itemText(i);
    return items;
}

// The organisations bound to a list view: the names, with the cities as details.
struct TBoundList
{
    std::unique_ptr<TDataTable> table = organisations();
    TBindSource source{QStringLiteral("Orga"), nullptr};
    TListView list;
    std::unique_ptr<TLinkListControlToField> link;

    TBoundList()
    {
        source.SetDataSet(table.get());
        link = std::make_unique<TLinkListControlToField>(&source, QStringLiteral("name"),
                                                         QStringLiteral("city"), &list, nullptr);
    }
};

} // namespace

// List bindings and the list controls they fill: the search box of the list view and the combo box's
// type-ahead.
class TestListBindings : public QObject
{
    Q_OBJECT

private slots:
    void listFollowsTableAndCursor()
    {
        auto table = organisations();
        TBindSource source(QStringLiteral("Orga"), nullptr);
        TMyComboBox combo;
        TLinkListControlToField link(&source, QStringLiteral("name"), QString(), &combo, nullptr);
        QCOMPARE(combo.count(), 0); // no data set yet

        source.SetDataSet(table.get());
        QCOMPARE(itemsOf(combo), (QStringList{"ZQ Software GmbH", "Praxis-Service Nord", "MediPartner Süd"}));
        table->Last();
        QCOMPARE(combo.currentIndex(), 2);
        combo.OnItemChosen(1); // as the user's choice
        QCOMPARE(table->Value("id").toInt(), 2);

        table->SetIndexFieldNames(QStringLiteral("city:D"));
        QCOMPARE(combo.itemText(0), QStringLiteral("MediPartner Süd"));
        link.SetActive(false);
        QCOMPARE(combo.count(), 0);
        link.SetActive(true);
        QCOMPARE(combo.count(), 3);
        source.SetDataSet(nullptr);
        QCOMPARE(combo.count(), 0);
    }

    // A value typed into the current row shows in its item at once, without filling the list anew; the post
    // fills it anew once.
    void anEditedValueRedrawsItsItem()
    {
        TBoundList bound;
        TMyComboBox combo;
        TLinkListControlToField comboLink(&bound.source, QStringLiteral("name"), QString(), &combo, nullptr);
        QSignalSpy refills(bound.list.View()->model(), &QAbstractItemModel::modelReset);
        QSignalSpy redrawn(bound.list.View()->model(), &QAbstractItemModel::dataChanged);
        bound.table->MoveTo(1);
        bound.table->SetValue(QStringLiteral("name"), QStringLiteral("Praxis-Service Nordost"));
        QCOMPARE(bound.list.View()->model()->index(1, 0).data().toString(),
                 QStringLiteral("Praxis-Service Nordost"));
        QCOMPARE(combo.itemText(1), QStringLiteral("Praxis-Service Nordost"));
        QCOMPARE(refills.count(), 0);
        QCOMPARE(redrawn.count(), 1);
        bound.table->Post();
        QCOMPARE(refills.count(), 1);
        QCOMPARE(bound.list.View()->model()->index(1, 0).data().toString(),
                 QStringLiteral("Praxis-Service Nordost"));
    }

    void searchNarrowsTheDisplayOnly()
    {
        TBoundList bound;
        const auto& table = bound.table;
        TListView& list = bound.list;
        list.SearchBox()->setText(QStringLiteral("  sErViCe "));
        QCOMPARE(list.ShownItems(), QList<int>{1});
        QTest::mouseClick(list.View()->viewport(), Qt::LeftButton, {},
                          list.View()->visualRect(list.View()->model()->index(0, 0)).center());
        QCOMPARE(table->Value("name").toString(), QStringLiteral("Praxis-Service Nord"));
        list.SearchBox()->clear();
        QCOMPARE(list.ShownItems(), (QList<int>{0, 1, 2}));
        QCOMPARE(table->RecordCount(), 3);
    }

    // The list reads the texts of the rows it draws from the table, in the table's order; until it hears of
    // a change, a row that is gone reads as empty.
    void listReadsTheRowsFromTheTable()
    {
        TBoundList bound;
        const auto& table = bound.table;
        TListView& list = bound.list;
        const QAbstractItemModel* items = list.View()->model();
        const auto item = [&](int ARow, int ARole = Qt::DisplayRole) {
            return items->index(ARow, 0).data(ARole).toString();
        };
        QCOMPARE(item(1), QStringLiteral("Praxis-Service Nord"));
        QCOMPARE(item(1, TListItemsModel::DetailRole), QStringLiteral("Kiel"));
        table->SetIndexFieldNames(QStringLiteral("city:D"));
        QCOMPARE(item(0), QStringLiteral("MediPartner Süd"));
        QCOMPARE(item(2, TListItemsModel::DetailRole), QStringLiteral("Hamburg"));
        {
            const TDataTable::TControlsDisabled quiet(*table);
            table->Last();
            table->Delete();
            QCOMPARE(items->rowCount(), 3); // not told yet
            QCOMPARE(item(2), QString());
            QCOMPARE(item(2, TListItemsModel::DetailRole), QString());
        }
        QCOMPARE(items->rowCount(), 2);
        QCOMPARE(item(1), QStringLiteral("Praxis-Service Nord"));
    }

    // Keys and the search box move the table with the highlighted item, as clicks do.
    void highlightedItemIsTheCurrentRow()
    {
        TBoundList bound;
        const auto& table = bound.table;
        TListView& list = bound.list;
        list.show();
        QCOMPARE(table->RecNo(), 0);
        list.View()->setFocus();
        QTest::keyClick(list.View(), Qt::Key_Down);
        QCOMPARE(table->RecNo(), 1);
        QTest::keyClick(list.View(), Qt::Key_End);
        QCOMPARE(table->RecNo(), 2);

        // The search hides the current item: the first shown one becomes current, in list and table.
        list.SearchBox()->setText(QStringLiteral("zq"));
        QCOMPARE(list.ShownItems(), QList<int>{0});
        QCOMPARE(table->RecNo(), 0);
        QCOMPARE(list.View()->currentIndex().row(), 0);
        // Narrowing that keeps the current item leaves it; nothing shown leaves the table where it is.
        list.SearchBox()->setText(QStringLiteral("zq soft"));
        QCOMPARE(table->RecNo(), 0);
        list.SearchBox()->setText(QStringLiteral("nothing"));
        QCOMPARE(table->RecNo(), 0);
        list.SearchBox()->setText(QStringLiteral("medi"));
        QCOMPARE(table->Value("name").toString(), QStringLiteral("MediPartner Süd"));

        // A move of the table is shown, and tells nothing back.
        list.SearchBox()->clear();
        table->First();
        QCOMPARE(list.View()->currentIndex().row(), 0);
        QCOMPARE(table->RecNo(), 0);

        // A move of the table to a row that the search hides clears the search: the highlighted item is
        // never another row than the current one.
        list.SearchBox()->setText(QStringLiteral("medi"));
        table->First();
        QCOMPARE(list.SearchBox()->text(), QString());
        QCOMPARE(list.CurrentItem(), 0);
        QCOMPARE(table->RecNo(), 0);
    }

    // A long text is cut short beside its detail: the row stays as wide as the list, nothing scrolls
    // sideways.
    void longTextsStayInTheirRow()
    {
        TBoundList bound;
        bound.table->SetValue("name", QString(300, QLatin1Char('X')));
        bound.table->Post();
        TListView& list = bound.list;
        list.setFixedWidth(250);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QCOMPARE(list.View()->horizontalScrollBar()->maximum(), 0);
        QVERIFY(list.View()->visualRect(list.View()->model()->index(0, 0)).width() <=
                list.View()->viewport()->width());
    }

    void typeAhead()
    {
        TMyComboBox combo;
        qint64 now = 0; // the pause between keys is stepped, not slept
        combo.SetClock([&] { return now; });
        combo.SetListItems(
            {{"Alpha", ""}, {"Example", ""}, {"Extra", ""}, {"xylo", ""}, {"42 Werkzeuge", ""}});
        QList<int> chosen;
        combo.OnItemChosen = [&](int AIndex) {
            chosen << AIndex;
        };

        QTest::keyClick(&combo, Qt::Key_E);
        QTest::keyClick(&combo, Qt::Key_X, Qt::NoModifier);
        QTest::keyClick(&combo, Qt::Key_T);
        QCOMPARE(combo.currentText(), QStringLiteral("Extra"));
        QCOMPARE(combo.Keys(), QStringLiteral("ext"));
        QCOMPARE(chosen.last(), 2);

        now += 499; // a key within the pause goes on with the search
        QTest::keyClick(&combo, Qt::Key_R);
        QCOMPARE(combo.Keys(), QStringLiteral("extr"));
        now += 500; // a pause starts a new search
        QTest::keyClick(&combo, Qt::Key_X);
        QCOMPARE(combo.currentText(), QStringLiteral("xylo"));
        QCOMPARE(combo.Keys(), QStringLiteral("x"));

        now += 600;
        QTest::keyClick(&combo, Qt::Key_4);
        QCOMPARE(combo.currentText(), QStringLiteral("42 Werkzeuge"));

        // Other characters never enter the buffer; Enter does nothing.
        const int before = combo.currentIndex();
        QTest::keyClick(&combo, Qt::Key_Space);
        QKeyEvent umlaut(QEvent::KeyPress, Qt::Key_Adiaeresis, Qt::NoModifier, QStringLiteral("ä"));
        QApplication::sendEvent(&combo, &umlaut);
        QCOMPARE(combo.Keys(), QStringLiteral("4"));
        QTest::keyClick(&combo, Qt::Key_Return);
        QCOMPARE(combo.currentIndex(), before);

        // A letter that begins no item is left to the combo box.
        now += 600;
        chosen.clear();
        QTest::keyClick(&combo, Qt::Key_Q);
        QVERIFY(chosen.isEmpty());
        QCOMPARE(combo.Keys(), QStringLiteral("q"));
    }
};

QTEST_MAIN(TestListBindings)
#include "tst_listbindings.moc"
