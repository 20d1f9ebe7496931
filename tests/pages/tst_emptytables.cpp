#include "app/PageMain.h"
#include "platform/bind/ControlBindings.h"
#include "platform/data/DataTable.h"
#include "tests/testsupport/GuiTestMain.h"
#include "tests/testsupport/MainWindowHarness.h"
#include "tests/testsupport/MessageBoxCatcher.h"

#include <QStackedWidget>

// A page whose table has no row (an organisation's first visit): its bound controls cannot start a row by
// themselves, and the user leaves the page as freely as he came, with nothing sent to the server.
class TestEmptyTables : public QObject
{
    Q_OBJECT

private slots:
    void boundControlsStartNoRow_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("preparation");
        QTest::addColumn<QString>("table"); // whose rows must stay as they were
        QTest::newRow("Updates without an update")
            << int(TFPageMain::P4_Updates) << QString() << "Updateversion";
        QTest::newRow("Kunden without a customer")
            << int(TFPageMain::P3_Costumers) << "DELETE FROM Customer WHERE orga_id=3"
            << "Customer";
    }

    void boundControlsStartNoRow()
    {
        QFETCH(int, page);
        QFETCH(QString, preparation);
        QFETCH(QString, table);
        TServerFixture server;
        QVERIFY2(server.Error().isEmpty(), qPrintable(server.Error()));
        if (!preparation.isEmpty())
            server.Sql(preparation);
        const QByteArray rowsBefore = server.Sql(QStringLiteral("SELECT count(*) FROM ") + table);
        TMainWindowHarness main(server);
        QVERIFY(main.LogIn(QStringLiteral("admin@medipartner.de")));
        main.OpenPage(page);

        QWidget* pageWidget = main.Child<QStackedWidget>("Pager")->currentWidget();
        int emptyBound = 0;
        for (TLinkControlToField* link : pageWidget->findChildren<TLinkControlToField*>()) {
            auto* control = qobject_cast<QWidget*>(link->parent());
            const TDataTable* shown = link->Table();
            if (!control || !shown || !shown->IsEmpty())
                continue;
            ++emptyBound;
            QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
            // What a user tries: a click, and typing.
            QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
            QTest::keyClicks(control, QStringLiteral("x"));
            QCOMPARE(shown->State(), TDataTable::TState::Browse);
        }
        QVERIFY(emptyBound > 0);

        TMessageBoxCatcher catcher;
        main.OpenPage(TFPageMain::P1_Home);
        QCOMPARE(main.Child<QStackedWidget>("Pager")->currentIndex(), int(TFPageMain::P1_Home));
        QVERIFY2(!catcher.Caught(), qPrintable(catcher.Text()));
        QCOMPARE(server.Sql(QStringLiteral("SELECT count(*) FROM ") + table), rowsBefore);
    }
};

ZQ_GUI_TEST_MAIN(TestEmptyTables)
#include "tst_emptytables.moc"
