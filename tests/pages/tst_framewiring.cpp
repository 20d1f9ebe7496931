#include "config/MyProxyConf.h"
#include "pages/Frame.h"
#include "platform/bind/BindSource.h"
#include "server/ServerConnection.h"
#include "util/ZQError.h"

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

} // namespace

// A page's wiring fails loudly: a data source without its table is named at once.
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
};

QTEST_MAIN(TestFrameWiring)
#include "tst_framewiring.moc"
