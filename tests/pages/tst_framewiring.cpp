#include "config/MyProxyConf.h"
#include "pages/Frame.h"
#include "platform/bind/BindSource.h"
#include "platform/bind/ControlBindings.h"
#include "platform/data/DataTable.h"
#include "server/ServerConnection.h"
#include "util/ZQError.h"

#include <QLineEdit>
#include <QTest>

namespace {

// A page whose second data source names no table, as a slip of the pen would.
class TMisnamedFrame : public TFrame
{
public:
    explicit TMisnamedFrame(TFServCon& AServCon) : TFrame(AServCon, nullptr)
    {
        setObjectName(QStringLiteral("FMisnamed"));
        AddDataSource(QStringLiteral("Customer"));
        AddDataSource(QStringLiteral("Kundschaft"));
    }
    void FrameShow() override {}
};

// A page with one edit bound to a column its table has and one bound to a column it does not have.
class TMisboundFrame : public TFrame
{
public:
    explicit TMisboundFrame(TFServCon& AServCon) : TFrame(AServCon, nullptr)
    {
        setObjectName(QStringLiteral("FMisbound"));
        TBindSource* customers = AddDataSource(QStringLiteral("Customer"));
        auto* name = new QLineEdit(this);
        name->setObjectName(QStringLiteral("E_customername"));
        BindEdit(customers, QStringLiteral("customername"), name);
        auto* city = new QLineEdit(this);
        city->setObjectName(QStringLiteral("E_Stadt"));
        BindEdit(customers, QStringLiteral("stadt"), city);
    }
    void FrameShow() override {}
};

} // namespace

// A page's wiring fails loudly: a data source without its table, or a control without its column, is named
// at once.
class TestFrameWiring : public QObject
{
    Q_OBJECT

private slots:
    void aDataSourceWithoutItsTableIsNamed()
    {
        TFServCon servCon{TMyProxyConf()};
        TMisnamedFrame frame(servCon);
        try {
            frame.BindDataSources();
            QFAIL("a data source without its table must be refused");
        } catch (const EZQError& error) {
            QCOMPARE(error.Message(), QStringLiteral("Die Seite FMisnamed nennt die Datenquelle "
                                                     "\"Kundschaft\", zu der es keine Tabelle gibt."));
        }
        // The sources before it are bound; the page is shown as not loaded.
        QVERIFY(frame.DataSources().first()->DataSet());
    }

    void aControlWithoutItsColumnIsNamed()
    {
        TFServCon servCon{TMyProxyConf()};
        TMisboundFrame frame(servCon);
        frame.BindDataSources();
        frame.CheckBoundFields(); // nothing loaded: nothing to check yet
        TDataTable& customers = servCon.Table(QStringLiteral("Customer"));
        customers.Open(); // with the columns the table is defined with, no rows
        try {
            frame.CheckBoundFields();
            QFAIL("a control without its column must be refused");
        } catch (const EZQError& error) {
            QCOMPARE(error.Message(), QStringLiteral("Die Seite FMisbound zeigt im Feld E_Stadt die Spalte "
                                                     "\"stadt\", die es nicht gibt."));
        }
        delete frame.findChild<QLineEdit*>(QStringLiteral("E_Stadt"));
        frame.CheckBoundFields();
    }
};

QTEST_MAIN(TestFrameWiring)
#include "tst_framewiring.moc"
