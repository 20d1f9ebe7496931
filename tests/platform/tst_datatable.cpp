/*
 * Tests TDataTable as the data module uses it, each test on its own table from loadedTable, so no
 * test sees another's edits. Rows load by field name through AppendRows with the cursor on row
 * zero. SetIndexFieldNames and the filter settings change which row ValueAt reaches at each
 * position, and visibleIds reads the ids that way. Edits move the table from Browse to Edit or
 * Insert, and Post, Cancel or a move ends them. With cached updates, each post and delete leaves a
 * delta in ChangeLog. Further tests cover the hooks, TColumnStore's text storage and the signals
 * TDataTableModel gives a view.
 */
#include "platform/data/DataTable.h"
#include "platform/data/DataTableModel.h"
#include "util/ZQError.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

namespace {

// Four rows made for the sort and filter cases: two names and two cities that differ only in case,
// a null date in row 4 and a null joined typename in row 3.
TDataSetRows customers()
{
    TDataSetRows rows;
    rows.fields = {{"id", TFieldType::Integer, true}, {"name", TFieldType::Text, false, true},
                   {"city", TFieldType::Text},        {"active", TFieldType::Boolean},
                   {"changed", TFieldType::DateTime}, {"typename", TFieldType::Text, false, false, true}};
    // Noon on the given day of January; rows 1, 2 and 3 get days 3, 1 and 2.
    const auto at = [](int ADay) {
        return QDateTime(QDate(2026, 1, ADay), QTime(12, 0));
    };
    rows.rows = {{1, "Berger", "Berlin", true, at(3), "Praxis"},
                 {2, "adler", "berlin", false, at(1), "Klinik"},
                 {3, "Zander", "Hamburg", true, at(2), QVariant()},
                 {4, "Adler", "Berlin", true, QVariant(), "Praxis"}};
    return rows;
}

// A table defined like the data module's, loaded with the rows above.
std::unique_ptr<TDataTable> loadedTable()
{
    auto table = std::make_unique<TDataTable>(QStringLiteral("mtCustomer"));
    for (const TFieldDef& field : customers().fields)
        table->AddField(field);
    table->AppendRows(customers());
    return table;
}

QList<int> visibleIds(TDataTable& ATable)
{
    QList<int> ids;
    // Reads by position from 0 to RecordCount − 1, so the list shows the current order and filter.
    for (int row = 0; row < ATable.RecordCount(); ++row)
        ids << ATable.ValueAt(row, ATable.FieldIndex("id")).toInt();
    return ids;
}

} // namespace

// The in-memory table: loading, order, filters, editing with its change log, hooks and view signals.
class TestDataTable : public QObject
{
    Q_OBJECT

private slots:
    void loadOpensOnTheFirstRowWithoutChanges()
    {
        auto table = loadedTable();
        QVERIFY(table->Active());
        QCOMPARE(table->RecordCount(), 4);
        // RecNo counts from zero.
        QCOMPARE(table->RecNo(), 0);
        QCOMPARE(table->Value("NAME").toString(), QStringLiteral("Berger")); // names ignore case
        QCOMPARE(table->Value("active").typeId(), QMetaType::Bool);
        QVERIFY(table->ChangeLog().isEmpty());
        table->Close();
        QVERIFY(!table->Active());
        // Closing drops the rows as well as making the table inactive.
        QCOMPARE(table->RecordCount(), 0);
    }

    void sortOrders_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QList<int>>("ids");
        QTest::newRow("none keeps the answer's order") << "" << QList<int>{1, 2, 3, 4};
        // By code point, upper case before lower: Adler (4), Berger (1), Zander (3), adler (2).
        QTest::newRow("text, case-sensitive, stable") << "name" << QList<int>{4, 1, 3, 2};
        // Days 3, 2 and 1 give ids 1, 3 and 2; row 4 has no date and goes last.
        QTest::newRow("descending date, null last") << "changed:D" << QList<int>{1, 3, 2, 4};
        // The "Berlin" rows 1 and 4, by id descending, give 4 and 1; then Hamburg (3); lower-case
        // "berlin" (2) comes last.
        QTest::newRow("two columns") << "city;id:D" << QList<int>{4, 1, 3, 2};
        // false comes before true, and the three true rows keep their load order.
        QTest::newRow("boolean") << "active" << QList<int>{2, 1, 3, 4};
        // The unknown name is skipped, and the order is by id descending alone.
        QTest::newRow("unknown column is ignored") << "nosuchcolumn;id:D" << QList<int>{4, 3, 2, 1};
    }

    void sortOrders()
    {
        QFETCH(QString, order);
        QFETCH(QList<int>, ids);
        auto table = loadedTable();
        table->SetIndexFieldNames(order);
        QCOMPARE(visibleIds(*table), ids);
    }

    void filters()
    {
        auto table = loadedTable();
        table->SetFilter(QStringLiteral("city=Berlin"));
        QCOMPARE(visibleIds(*table), (QList<int>{1, 2, 3, 4})); // not filtered yet
        table->SetFiltered(true);
        // Case-sensitive by default: row 2's "berlin" does not match.
        QCOMPARE(visibleIds(*table), (QList<int>{1, 4}));
        table->SetFilterCaseInsensitive(true);
        // Spaces around the parts and quotes around the value are allowed; now rows 1, 2 and 4
        // match.
        table->SetFilter(QStringLiteral(" city = 'BERLIN' "));
        QCOMPARE(visibleIds(*table), (QList<int>{1, 2, 4}));
        // A row must pass both the expression and the callback, so inactive row 2 drops out.
        table->SetOnFilterRecord([](const TDataRecord& ARecord) { return ARecord.Value("active").toBool(); });
        QCOMPARE(visibleIds(*table), (QList<int>{1, 4}));
        // A new expression still combines with the callback: id 4 is active.
        table->SetFilter(QStringLiteral("id=4"));
        QCOMPARE(visibleIds(*table), (QList<int>{4}));
        // Turning filtering off drops both the expression and the callback.
        table->SetFiltered(false);
        QCOMPARE(visibleIds(*table), (QList<int>{1, 2, 3, 4}));
        // An expression without "=" is refused with EZQError.
        QVERIFY_THROWS_EXCEPTION(EZQError, table->SetFilter(QStringLiteral("city Berlin")));
    }

    void editingRecordsOnlyChangedColumns()
    {
        auto table = loadedTable();
        // Row 1, counting from zero, is id 2: "adler" in "berlin".
        table->MoveTo(1);
        table->SetValue("city", "Bonn");
        // A change to the joined column stays out of the log.
        table->SetValue("typename", "changed but joined");
        QCOMPARE(table->State(), TDataTable::TState::Edit);
        table->Post();
        QCOMPARE(table->State(), TDataTable::TState::Browse);
        QCOMPARE(table->Value("city").toString(), QStringLiteral("Bonn"));

        const TChangeLog log = table->ChangeLog();
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0].kind, TDelta::TKind::Modify);
        // The key is the row's id, not its position.
        QCOMPARE(log[0].key, QVariant(2));
        QCOMPARE(log[0].values, (QMap<QString, QVariant>{{"city", "Bonn"}}));
        QCOMPARE(log[0].originals, (QMap<QString, QVariant>{{"city", "berlin"}}));

        table->SetValue("city", "berlin"); // back to the loaded value: nothing left to send
        table->Post();
        QVERIFY(table->ChangeLog().isEmpty());
    }

    void insertsAndDeletesInOrder()
    {
        auto table = loadedTable();
        table->Delete(); // row 1
        table->Append();
        table->SetValue("name", "Neu");
        table->Post();
        QCOMPARE(table->Value("name").toString(), QStringLiteral("Neu"));
        // After one delete three loaded rows remain, and the appended row is the fourth: RecNo 3.
        QCOMPARE(table->RecNo(), 3);
        table->First();
        // Insert puts the new row before the current first row, at position 0.
        table->Insert();
        table->SetValue("name", "Vorne");
        table->MoveTo(2); // moving posts the pending row
        QCOMPARE(table->State(), TDataTable::TState::Browse);
        QCOMPARE(table->ValueAt(0, 1).toString(), QStringLiteral("Vorne"));

        const TChangeLog log = table->ChangeLog();
        QCOMPARE(log.size(), 3);
        // The deltas keep the order of the actions: the delete, then the two inserts.
        QCOMPARE(log[0].kind, TDelta::TKind::Delete);
        QCOMPARE(log[0].key, QVariant(1));
        // What the row held when loaded, so that the server can tell whether another user changed it since;
        // neither the key nor a joined column.
        QCOMPARE(log[0].originals,
                 (QMap<QString, QVariant>{{"name", "Berger"},
                                          {"city", "Berlin"},
                                          {"active", true},
                                          {"changed", QDateTime(QDate(2026, 1, 3), QTime(12, 0))}}));
        QCOMPARE(log[1].kind, TDelta::TKind::Insert);
        // An insert carries only the columns that were set.
        QCOMPARE(log[1].values, (QMap<QString, QVariant>{{"name", "Neu"}}));
        QCOMPARE(log[2].values, (QMap<QString, QVariant>{{"name", "Vorne"}}));

        table->First();
        // Deleting a row inserted in this session removes its Insert delta instead of adding a
        // Delete: three entries become two.
        table->Delete(); // an inserted row leaves no trace
        QCOMPARE(table->ChangeLog().size(), 2);
    }

    void cancelAndTablesWithoutChangeLog()
    {
        auto table = loadedTable();
        table->SetValue("name", "weg");
        table->Cancel();
        // Cancel restores the loaded value, and nothing is logged.
        QCOMPARE(table->Value("name").toString(), QStringLiteral("Berger"));
        // Without cached updates, posts and deletes still take effect but leave no delta.
        table->SetCachedUpdates(false);
        table->SetValue("name", "ohne Protokoll");
        table->Post();
        table->Delete();
        QVERIFY(table->ChangeLog().isEmpty());
    }

    void hooksRunAroundPostsDeletesAndMoves()
    {
        auto table = loadedTable();
        QStringList calls;
        table->BeforePost = [&](TDataTable& ATable) {
            calls << "before";
            // BeforePost may still change the row; the stamped city is what gets posted and
            // logged.
            ATable.SetValue("city", "gestempelt");
        };
        table->AfterPost = [&](TDataTable& ATable) {
            calls << QStringLiteral("after:%1").arg(ATable.Value("city").toString());
            // AfterPost runs once the table is back in Browse.
            QCOMPARE(ATable.State(), TDataTable::TState::Browse);
        };
        table->AfterDelete = [&](TDataTable&) {
            calls << "deleted";
        };
        table->AfterScroll = [&](TDataTable&) {
            calls << "scrolled";
        };
        table->SetValue("name", "x");
        table->Post();
        // Next counts as a scroll; Post itself gives none.
        table->Next();
        table->Delete();
        // A deletion makes another row current: the scroll is told after the deletion.
        QCOMPARE(calls, (QStringList{"before", "after:gestempelt", "scrolled", "deleted", "scrolled"}));
        // The first delta is the post on row 1, with the value BeforePost set.
        QCOMPARE(table->ChangeLog()[0].values.value("city"), QVariant("gestempelt"));
    }

    // A hook that fails (the server refused the change) leaves the user's edit pending and the deleted row
    // in place; a hook that reloaded the table before failing leaves the reloaded rows.
    void failedHooksKeepTheEdit()
    {
        auto table = loadedTable();
        bool reload = false;
        const auto refuse = [&](TDataTable& ATable) {
            if (reload) {
                ATable.Close();
                ATable.AppendRows(customers());
            }
            throw EZQError(QStringLiteral("abgelehnt"));
        };
        table->AfterPost = refuse;
        table->AfterDelete = refuse;
        table->Next();
        table->SetValue("city", "Kiel");
        // The hook's exception leaves Post: the state stays Edit on the same row, with the typed
        // value.
        QVERIFY_THROWS_EXCEPTION(EZQError, table->Post());
        QCOMPARE(table->State(), TDataTable::TState::Edit);
        QCOMPARE(table->RecNo(), 1);
        QCOMPARE(table->Value("city"), QVariant("Kiel"));
        table->Cancel();
        // Cancel returns to the loaded value, and the failed post left no delta.
        QCOMPARE(table->Value("city"), QVariant("berlin"));
        QVERIFY(table->ChangeLog().isEmpty());

        // Insert from row 1 puts a new row at position 1; after the failed post, Cancel removes it
        // and the cursor is back on the row it came from.
        table->Insert();
        table->SetValue("name", "Neu");
        QVERIFY_THROWS_EXCEPTION(EZQError, table->Post());
        QCOMPARE(table->State(), TDataTable::TState::Insert);
        QCOMPARE(table->Value("name"), QVariant("Neu"));
        table->Cancel();
        QCOMPARE(visibleIds(*table), (QList<int>{1, 2, 3, 4}));
        QCOMPARE(table->RecNo(), 1);

        // A delete refused by AfterDelete keeps the row where it was.
        QVERIFY_THROWS_EXCEPTION(EZQError, table->Delete());
        QCOMPARE(visibleIds(*table), (QList<int>{1, 2, 3, 4}));
        QCOMPARE(table->RecNo(), 1);
        QVERIFY(table->ChangeLog().isEmpty());

        reload = true;
        table->SetValue("city", "Kiel");
        QVERIFY_THROWS_EXCEPTION(EZQError, table->Post());
        // The reload ended the edit: the table is in Browse with the reloaded rows and an empty
        // log.
        QCOMPARE(table->State(), TDataTable::TState::Browse);
        QCOMPARE(visibleIds(*table), (QList<int>{1, 2, 3, 4}));
        QVERIFY(table->ChangeLog().isEmpty());
    }

    // Loaded rows are compared as stored, changed rows as values: both give one order and one filter. Texts
    // go by code point (U+FB01 before an emoji, which UTF-16 would put the other way round).
    void loadedAndChangedRowsOrderAndFilterAlike()
    {
        TDataSetRows rows;
        rows.fields = {
            {"id", TFieldType::Integer, true}, {"name", TFieldType::Text}, {"city", TFieldType::Text}};
        // By code point the names order as Z (U+005A), Ä (U+00C4), U+FB01 and U+1F600, giving ids
        // 1, 4, 3, 2.
        rows.rows = {{1, "Zahn", "Kiel"},
                     {2, QStringLiteral("\U0001F600"), "Kiel"},
                     {3, QStringLiteral("\uFB01"), "Bonn"},
                     {4, QStringLiteral("Ärzte"), "Bonn"}};
        // The second pass posts rows 2 and 4 so that they are held as changed values while rows 1
        // and 3 stay as loaded.
        for (const bool changed : {false, true}) {
            TDataTable table(QStringLiteral("mtCustomer"));
            for (const TFieldDef& field : rows.fields)
                table.AddField(field);
            table.AppendRows(rows);
            if (changed) {
                for (const int id : {2, 4}) {
                    QVERIFY(table.Locate("id", id));
                    // Row 2's city becomes "Kiel!", which the city filter below no longer matches.
                    table.SetValue("city", table.Value("city").toString() + QStringLiteral("!"));
                    table.Post();
                }
            }
            table.SetIndexFieldNames(QStringLiteral("name"));
            QCOMPARE(visibleIds(table), (QList<int>{1, 4, 3, 2}));
            // Filtering is on before the expressions are set, so each SetFilter applies at once.
            table.SetFiltered(true);
            table.SetFilter(QStringLiteral("name=Ärzte"));
            QCOMPARE(visibleIds(table), QList<int>{4});
            // "02" finds no row, although id 2 exists.
            table.SetFilter(QStringLiteral("id=02"));
            QCOMPARE(visibleIds(table), QList<int>{});
            table.SetFilter(QStringLiteral("id=2"));
            QCOMPARE(visibleIds(table), QList<int>{2});
            table.SetFilter(QStringLiteral("city=Kiel"));
            QCOMPARE(visibleIds(table), changed ? QList<int>{1} : (QList<int>{1, 2}));
            // HasVisibleRow compares case-sensitively.
            QVERIFY(table.HasVisibleRow({{"name", "Zahn"}}));
            QVERIFY(!table.HasVisibleRow({{"name", "zahn"}}));
        }
    }

    // Rows find their columns by name, however the answer orders them, load after load; a number beyond 32
    // bits is no integer of the table.
    // The texts of a column fill blocks of growing room; none is split between two, however long, and each
    // row reads its own text after rows taken back, stores appended and the room given back.
    void textsAcrossBlocks()
    {
        const auto textOf = [](int ARow) {
            // Short, empty and now and then longer than any block.
            const int length = ARow % 97 == 0 ? 0 : ARow == 3000 ? 3 * 1024 * 1024 : 1 + ARow * 7 % 900;
            return QByteArray(length, char('a' + ARow % 26));
        };
        TColumnStore store({TFieldType::Text, TFieldType::Integer});
        TColumnStore second({TFieldType::Text, TFieldType::Integer});
        for (int row = 0; row < 6000; ++row) {
            // Rows 0 to 3999 go to store and rows 4000 to 5999 go to second, so Append has rows of
            // its own to join.
            TColumnStore& into = row < 4000 ? store : second;
            into.AddText(textOf(row));
            into.AddInteger(row);
            into.EndRow();
            // A row taken back before its end leaves the texts as they were, whether its text started a
            // block or not.
            if (row % 7 == 0) {
                into.AddText(QByteArray(row % 500 == 0 ? 2 * 1024 * 1024 : 300, 'x'));
                into.DropUnfinishedRow();
            }
        }
        // second's rows follow store's, giving 6000.
        store.Append(second);
        store.Squeeze();
        QCOMPARE(store.RowCount(), qsizetype(6000));
        for (int row = 0; row < 6000; ++row) {
            // Text gives the stored bytes as a view; each must equal what was added for its row.
            QCOMPARE(store.Text(row, 0), QByteArrayView(textOf(row)));
            QCOMPARE(store.Value(row, 1).toInt(), row);
        }
        // Row 0's text is empty yet stored, so Value gives an empty string rather than null.
        QVERIFY(!store.Value(0, 0).isNull()); // an empty text is a value, not a null
        QCOMPARE(store.Value(0, 0).toString(), QString());
    }

    void appendedRowsFindTheirColumns()
    {
        auto table = loadedTable();
        TDataSetRows more;
        // Another column order, and a column the table lacks, which is left out.
        more.fields = {{"name", TFieldType::Text}, {"id", TFieldType::Integer}, {"extra", TFieldType::Text}};
        more.rows = {{"Kranich", 5, "x"}, {"Lerche", qint64(1) << 40, "y"}};
        table->AppendRows(more);
        QCOMPARE(table->RecordCount(), 6);
        QCOMPARE(table->ValueAt(4, table->FieldIndex("name")).toString(), QStringLiteral("Kranich"));
        QCOMPARE(table->ValueAt(4, table->FieldIndex("id")).toInt(), 5);
        // 1 << 40 does not fit in 32 bits, so that row's id is null.
        QCOMPARE(table->ValueAt(5, table->FieldIndex("id")), QVariant());
        // Columns the appended rows lack stay null.
        QCOMPARE(table->ValueAt(5, table->FieldIndex("city")), QVariant());
        table->AppendRows(customers());
        QCOMPARE(table->RecordCount(), 10);
        // Rows 6 to 9 are the customers again: row 9 is Adler with no date, and row 7 is adler
        // with January 1.
        QCOMPARE(table->ValueAt(9, table->FieldIndex("name")).toString(), QStringLiteral("Adler"));
        QCOMPARE(table->ValueAt(9, table->FieldIndex("changed")), QVariant());
        QCOMPARE(table->ValueAt(7, table->FieldIndex("changed")).toDateTime(),
                 QDateTime(QDate(2026, 1, 1), QTime(12, 0)));
    }

    void locateFindsExactValues()
    {
        auto table = loadedTable();
        // The text "3" finds the integer id 3.
        QVERIFY(table->Locate("id", "3"));
        QCOMPARE(table->Value("name").toString(), QStringLiteral("Zander"));
        // The name must match exactly, case included; the failed Locate leaves the cursor where it
        // was, on row 2.
        QVERIFY(!table->Locate("name", "zander"));
        QCOMPARE(table->RecNo(), 2);
    }

    void columnsChangeAtRunTime()
    {
        auto table = loadedTable();
        table->AddField({"phone", TFieldType::Text});
        // A field added later is null in the rows loaded before it.
        QCOMPARE(table->Value("phone"), QVariant());
        table->RemoveField("city");
        QVERIFY(!table->HasField("city"));
        // Removing a column keeps the others readable by name.
        QCOMPARE(table->Value("name").toString(), QStringLiteral("Berger"));
        QVERIFY_THROWS_EXCEPTION(EZQError, table->Value("city"));
    }

    // While the bound controls are disabled, a whole load reaches a view as one reset.
    void disabledControlsSeeOneReset()
    {
        TDataTable table(QStringLiteral("mtCustomer"));
        for (const TFieldDef& field : customers().fields)
            table.AddField(field);
        TDataTableModel model;
        model.SetTable(&table);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        // Until EnableControls the model gives no signal for the load, the sort or the move to the
        // last row.
        table.DisableControls();
        TDataSetRows many = customers();
        for (int i = 0; i < 500; ++i)
            many.rows.append(many.rows[i % 4]);
        table.AppendRows(many);
        table.SetIndexFieldNames("name");
        table.Last();
        QCOMPARE(resets.count(), 0);
        table.EnableControls();
        // Re-enabling gives one reset and no dataChanged.
        QCOMPARE(resets.count(), 1);
        QCOMPARE(changes.count(), 0);
        // The 4 rows plus 500 copies.
        QCOMPARE(model.rowCount(), 504);
        QCOMPARE(model.columnCount(), 6);
        // Sorted by name, "Adler" comes first, upper case before lower.
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("Adler"));
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("city"));

        table.First();
        table.SetValue("city", "Köln");
        // With controls enabled, an edit gives one dataChanged.
        QCOMPARE(changes.count(), 1);
        QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("Köln"));
    }
};

QTEST_GUILESS_MAIN(TestDataTable)
#include "tst_datatable.moc"
