#include "config/DESCrypt.h"
#include "config/MyProxyConf.h"
#include "model/ZQParams.h"
#include "server/ServerConnection.h"
#include "server/ServerTables.h"
#include "server/TableCache.h"
#include "server/ZQServerFunctions.h"
#include "tests/testsupport/HoldingRelay.h"
#include "tests/testsupport/ManifoldPacket.h"
#include "tests/testsupport/ServerFixture.h"
#include "tests/testsupport/Tinyproxy.h"
#include "util/ZQError.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace ZQParams;

namespace {

QString errorOf(const std::function<void()>& AAction)
{
    try {
        AAction();
    } catch (const EZQError& error) {
        return error.Message();
    }
    return QStringLiteral("<no error>");
}

QStringList column(TDataTable& ATable, const QString& AField)
{
    QStringList values;
    for (int row = 0; row < ATable.RecordCount(); ++row)
        values << ATable.ValueAt(row, ATable.FieldIndex(AField)).toString();
    return values;
}

// Ends the data module's session on the server while the module keeps its id: to the module this is a
// session that expired, without waiting for the server's idle time (its own test has a stepped clock).
void endSessionOnTheServer(TFServCon& AServCon)
{
    const QString session = AServCon.RestCon().SessionId();
    TFFunctionsMainClient(AServCon.RestCon()).Disconnect();
    QCOMPARE(AServCon.RestCon().SessionId(), session);
}

// The answer of a test that stands for a packet whose rows would take a manifold of its size.
const QString ManifoldAnswer = QStringLiteral("<manifold>");

} // namespace

// The data module against a real stand-in server: login, session, loading and posting tables.
class TestServCon : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TServerFixture> FServer;
    std::unique_ptr<TServerFixture> FLargeServer;
    std::unique_ptr<TFServCon> FServCon;

    // A server whose partner has so many customers that their rows make way before a reload is decoded.
    const TServerFixture& largeServer()
    {
        if (!FLargeServer)
            FLargeServer = std::make_unique<TServerFixture>(1800, 200000);
        if (!FLargeServer->Error().isEmpty())
            qFatal("%s", qPrintable(FLargeServer->Error()));
        return *FLargeServer;
    }

    void logIn(const QString& AEmail)
    {
        FServCon->SetLoginUsername(AEmail);
        FServCon->SetLoginPassword(QLatin1String(TServerFixture::DemoPassword));
        QVERIFY(FServCon->isConnected());
        FServCon->SetSessionVariable();
    }

    // A loopback port where nothing listens.
    static int closedPort()
    {
        QTcpServer closed;
        if (!closed.listen(QHostAddress::LocalHost))
            qFatal("no free loopback port");
        return closed.serverPort();
    }

    TDataTable& loadCustomers(const QString& AOrder = {})
    {
        FServCon->getOneTable(TableCustomer, QStringLiteral("SELECT * FROM Customer WHERE orga_id=2"),
                              AOrder);
        return FServCon->Table(TableCustomer);
    }

private slots:
    void initTestCase()
    {
        FServer = std::make_unique<TServerFixture>();
        QVERIFY2(FServer->Error().isEmpty(), qPrintable(FServer->Error()));
    }

    void init()
    {
        FServCon = std::make_unique<TFServCon>(TMyProxyConf());
        FServer->Aim(FServCon->RestCon());
    }

    void cleanup() { FServCon.reset(); }

    // A change is told under the server table's name: only the "mt" in front goes.
    void changesAreToldUnderTheServerTablesName_data()
    {
        QTest::addColumn<QString>("memTable");
        QTest::addColumn<QString>("table");
        QTest::newRow("plain") << "mtCustomer"
                               << "Customer";
        QTest::newRow("capitals") << "MTOrga"
                                  << "Orga";
        QTest::newRow("mt inside the name") << "mtPaymtTerms"
                                            << "PaymtTerms";
        QTest::newRow("no prefix") << "Customer"
                                   << "Customer";
    }

    void changesAreToldUnderTheServerTablesName()
    {
        QFETCH(QString, memTable);
        QFETCH(QString, table);
        QCOMPARE(ServerTableName(memTable), table);
        QCOMPARE(ServerTableName(MemTableName(table)), table);
    }

    void loginFillsTheSessionVariables()
    {
        logIn(QStringLiteral("admin@ps-nord.de"));
        QVERIFY(!FServCon->RestCon().SessionId().isEmpty());
        QCOMPARE(FServCon->ServerLoginUserID(), QStringLiteral("5"));
        QCOMPARE(FServCon->ServerLoginName(), QStringLiteral("Nora Nord"));
        QCOMPARE(FServCon->ServerLoginRights(), QStringLiteral("ADMIN"));
        QCOMPARE(FServCon->OrgaID(), QStringLiteral("2"));
        QCOMPARE(column(FServCon->Table(TableOrga), "name"), QStringList{"Praxis-Service Nord"});
        // Users of the organisation only, and no password hash but the user's own.
        TDataTable& users = FServCon->Table(TableOrgauser);
        QCOMPARE(users.RecordCount(), 3);
        for (int row = 0; row < users.RecordCount(); ++row) {
            const bool own = users.ValueAt(row, users.FieldIndex("id")).toInt() == 5;
            QCOMPARE(users.ValueAt(row, users.FieldIndex("password")).toString().size(), own ? 13 : 0);
        }
    }

    void staffSeeEveryOrganisation()
    {
        logIn(QStringLiteral("installer@zq-software.de"));
        QCOMPARE(FServCon->ServerLoginRights(), QStringLiteral("ZQXTINSTALLER"));
        QCOMPARE(FServCon->Table(TableOrga).RecordCount(), 3);
        QCOMPARE(FServCon->OrgaID(), QStringLiteral("1"));
    }

    void wrongPasswordIsALoginFailure()
    {
        FServCon->SetLoginUsername(QStringLiteral("admin@ps-nord.de"));
        FServCon->SetLoginPassword(QStringLiteral("falsch"));
        QCOMPARE(errorOf([&] { FServCon->isConnected(); }),
                 QStringLiteral(
                     "Anmeldung fehlgeschlagen!\n\r\u00DCberpr\u00FCfen Sie Benutzername und Passwort"));
        QVERIFY(FServCon->RestCon().SessionId().isEmpty());
    }

    // The words follow the kind of failure, never words inside the server's text: a refusal that mentions
    // 403 or an expired session is shown as the server gave it, and only a 403 is a failed login.
    void failureWordsFollowTheKindOfFailure_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("shown");
        QTest::newRow("refused login")
            << 403 << R"({"error":"Nein."})"
            << "Anmeldung fehlgeschlagen!\n\r\u00DCberpr\u00FCfen Sie Benutzername und Passwort";
        QTest::newRow("a refusal that names 403")
            << 500 << R"({"error":"Fehler 403 in Zeile 7"})"
            << "HTTP/1.1 500 Internal Server Error:\r\nFehler 403 in Zeile 7";
        QTest::newRow("a refusal that names an expired session")
            << 500 << R"({"error":"Session abc expired"})"
            << "HTTP/1.1 500 Internal Server Error:\r\nSession abc expired";
        QTest::newRow("a proxy's bare status") << 502 << "<html></html>"
                                               << "HTTP/1.1 502 Bad Gateway";
    }

    void failureWordsFollowTheKindOfFailure()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, shown);
        QProcess server;
        server.start("python3", {QStringLiteral(FIXED_ANSWER_SERVER), QString::number(status), body});
        QVERIFY(server.waitForReadyRead(10000));
        const QByteArray line = server.readLine().trimmed();
        QVERIFY(line.startsWith("port "));
        FServCon->RestCon().Protocol = QStringLiteral("http");
        FServCon->RestCon().Port = line.mid(5).toInt();
        FServCon->SetLoginUsername(QStringLiteral("admin@ps-nord.de"));
        QCOMPARE(errorOf([&] { FServCon->isConnected(); }), shown);
        // A load tests the session only when its call fails, and then says the same.
        QCOMPARE(errorOf([&] { loadCustomers(); }), shown);
        server.kill();
        server.waitForFinished();
    }

    // Without proxy.config the session goes through the proxy the environment names for HTTPS.
    void theEnvironmentsProxyCarriesTheSession()
    {
        const TTinyproxy proxy(FServer->RestPort(), false);
        QVERIFY2(proxy.Error().isEmpty(), qPrintable(proxy.Error()));
        qputenv("https_proxy", QStringLiteral("127.0.0.1:%1").arg(proxy.Port()).toLatin1());
        const auto restore = qScopeGuard([] { qunsetenv("https_proxy"); });
        TFServCon servCon{TMyProxyConf()};
        FServer->Aim(servCon.RestCon());
        servCon.SetLoginUsername(QStringLiteral("admin@ps-nord.de"));
        servCon.SetLoginPassword(QLatin1String(TServerFixture::DemoPassword));
        QVERIFY(servCon.isConnected());
        QVERIFY2(proxy.Log().contains(QStringLiteral("CONNECT 127.0.0.1:%1").arg(FServer->RestPort())),
                 qPrintable(proxy.Log()));
    }

    void unreachableServer()
    {
        FServCon->RestCon().Port = closedPort();
        FServCon->SetLoginUsername(QStringLiteral("admin@ps-nord.de"));
        QCOMPARE(
            errorOf([&] { FServCon->isConnected(); }),
            QStringLiteral(
                "Der Server ist momentan nicht erreichbar!\n\rBitte versuchen Sie es sp\u00E4ter nochmals"));
    }

    // Rows that cannot be had leave the table as it was, with the user's words: no server, or a server
    // that answers without a table (an empty body answer would be no table either).
    // For a few rows and for rows so many that they make way before the new ones are decoded.
    void aLoadThatGetsNoRowsKeepsTheTable_data()
    {
        QTest::addColumn<bool>("large");
        QTest::addColumn<QString>("answer"); // empty: nobody listens
        QTest::addColumn<QString>("shown");
        const QString unreachable =
            QStringLiteral("Der Server ist momentan nicht erreichbar!\n\rBitte versuchen "
                           "Sie es sp\u00E4ter nochmals");
        const QString noDataSet = QStringLiteral(R"({"result":[null]})");
        const QString noRows =
            QStringLiteral("Der Server hat für die Tabelle \"Customer\" keine Daten geliefert.");
        const QString damaged = QStringLiteral(R"({"result":[{"Customer":"eJwLSS0u"}]})");
        const QString damagedShown =
            QStringLiteral("Das Datenpaket des Servers ist beschädigt (Liste erwartet).");
        const QString manifoldShown = QStringLiteral("Die Antwort des Servers bräuchte im Speicher ein "
                                                     "Vielfaches ihrer Größe und wird nicht angenommen.");
        for (const bool large : {false, true}) {
            const char* size = large ? "large" : "small";
            QTest::addRow("%s, unreachable", size) << large << QString() << unreachable;
            QTest::addRow("%s, no data set", size) << large << noDataSet << noRows;
            QTest::addRow("%s, damaged packet", size) << large << damaged << damagedShown;
            QTest::addRow("%s, rows that would take a manifold", size)
                << large << ManifoldAnswer << manifoldShown;
        }
    }

    void aLoadThatGetsNoRowsKeepsTheTable()
    {
        QFETCH(bool, large);
        QFETCH(QString, answer);
        QFETCH(QString, shown);
        if (large)
            largeServer().Aim(FServCon->RestCon());
        logIn(QStringLiteral("admin@ps-nord.de"));
        TDataTable& customers = loadCustomers();
        const int rows = customers.RecordCount();
        QVERIFY(rows > 0);
        QCOMPARE(customers.LoadedBytes() >= TTableCache::ReplaceBeforeDecodingBytes, large);
        QProcess server;
        QStringList serverArguments{QStringLiteral(FIXED_ANSWER_SERVER), "200", answer};
        QTemporaryDir folder;
        if (answer == ManifoldAnswer) {
            // Too long for a command line, and sent in pieces, each with too few rows to pass the bound.
            QFile file(folder.filePath(QStringLiteral("answer.json")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(R"({"result":[{"Customer":")" + manifoldPacket() + R"("}]})");
            serverArguments = {QStringLiteral(FIXED_ANSWER_SERVER), "200", '@' + file.fileName(), "1024"};
        }
        if (answer.isEmpty()) {
            FServCon->RestCon().Port = closedPort();
        } else {
            server.start("python3", serverArguments);
            QVERIFY(server.waitForReadyRead(10000));
            FServCon->RestCon().Protocol = QStringLiteral("http");
            FServCon->RestCon().Port = server.readLine().trimmed().mid(5).toInt();
        }
        QCOMPARE(errorOf([&] { loadCustomers(); }), shown);
        QVERIFY(customers.Active());
        QCOMPARE(customers.RecordCount(), rows);
        server.kill();
        server.waitForFinished();
    }

    void expiredSessionIsRenewedOnce()
    {
        TFServCon servCon{TMyProxyConf()};
        FServer->Aim(servCon.RestCon());
        servCon.SetLoginUsername(QStringLiteral("standard@ps-nord.de"));
        servCon.SetLoginPassword(QLatin1String(TServerFixture::DemoPassword));
        QVERIFY(servCon.isConnected());
        const QString first = servCon.RestCon().SessionId();
        endSessionOnTheServer(servCon);
        QVERIFY(!servCon.isConnected()); // renewed: this call does nothing more
        QVERIFY(!servCon.RestCon().SessionId().isEmpty());
        QVERIFY(servCon.RestCon().SessionId() != first);
        QVERIFY(servCon.isConnected());
    }

    // A page's tables are asked for together: a refused load keeps its table as it was and is told, the
    // others (before and after it) are loaded. So it is when they were asked for ahead.
    void aRefusedLoadAmongOthersKeepsOnlyItsTable_data()
    {
        QTest::addColumn<bool>("large");
        QTest::addColumn<bool>("ahead");
        QTest::addRow("a few customers") << false << false;
        QTest::addRow("customers that make way before the new ones are decoded") << true << false;
        QTest::addRow("a few customers, asked for ahead") << false << true;
        QTest::addRow("customers that make way, asked for ahead") << true << true;
    }

    void aRefusedLoadAmongOthersKeepsOnlyItsTable()
    {
        QFETCH(bool, large);
        QFETCH(bool, ahead);
        if (large)
            largeServer().Aim(FServCon->RestCon());
        logIn(QStringLiteral("admin@ps-nord.de"));
        TDataTable& customers = loadCustomers();
        const int rows = customers.RecordCount();
        FServCon->getOneTable(TableSoftwaresystem, QStringLiteral("SELECT * FROM Softwaresystem WHERE id=0"),
                              {});
        FServCon->getOneTable(TableCustomertype, QStringLiteral("SELECT * FROM Customertype WHERE id=0"), {});
        const qint64 sent = FServCon->RestCon().RequestCount();
        const QList<TTableLoad> loads = {
            {TableSoftwaresystem, QStringLiteral("SELECT * FROM Softwaresystem"), {}},
            {TableCustomer, QStringLiteral("SELECT * FROM NoSuchTable"), {}},
            {TableCustomertype, QStringLiteral("SELECT * FROM Customertype"), {}}};
        if (ahead)
            FServCon->SendAhead(loads);
        const QString error = errorOf([&] { FServCon->getTables(loads); });
        QVERIFY2(error.contains(QStringLiteral("NoSuchTable"), Qt::CaseInsensitive), qPrintable(error));
        QCOMPARE(customers.RecordCount(), rows);
        QVERIFY(FServCon->Table(TableSoftwaresystem).RecordCount() > 0);
        QVERIFY(FServCon->Table(TableCustomertype).RecordCount() > 0);
        // Three together, the session's test after the refusal, and the refused load once more.
        QCOMPARE(FServCon->RestCon().RequestCount() - sent, 5);

        customers.MoveTo(rows - 1);
        FServCon->getTables({{TableCustomer, QStringLiteral("SELECT * FROM Customer WHERE orga_id=2"), {}}});
        QCOMPARE(customers.RecordCount(), rows);
        QCOMPARE(customers.RecNo(), 0);
    }

    // Loads under way together when the session has expired: it is renewed once, and each load is made
    // once more on the new session; also when they were asked for ahead.
    void aSessionExpiredUnderLoadsTogetherIsRenewedOnce_data()
    {
        QTest::addColumn<bool>("ahead");
        QTest::addRow("asked for when waited for") << false;
        QTest::addRow("asked for ahead") << true;
    }

    void aSessionExpiredUnderLoadsTogetherIsRenewedOnce()
    {
        QFETCH(bool, ahead);
        logIn(QStringLiteral("admin@ps-nord.de"));
        const QString first = FServCon->RestCon().SessionId();
        endSessionOnTheServer(*FServCon);
        const qint64 sent = FServCon->RestCon().RequestCount();
        const QList<TTableLoad> loads = {
            {TableCustomer, QStringLiteral("SELECT * FROM Customer WHERE orga_id=2"), {}},
            {TableCustomertype, QStringLiteral("SELECT * FROM Customertype"), {}}};
        if (ahead)
            FServCon->SendAhead(loads);
        FServCon->getTables(loads);
        QVERIFY(FServCon->Table(TableCustomer).RecordCount() > 0);
        QVERIFY(FServCon->Table(TableCustomertype).RecordCount() > 0);
        QVERIFY(!FServCon->RestCon().SessionId().isEmpty());
        QVERIFY(FServCon->RestCon().SessionId() != first);
        // Two loads, one test (the refusal dropped the session id: the test starts a new session), two
        // loads again.
        QCOMPARE(FServCon->RestCon().RequestCount() - sent, 5);
        const QString renewed = FServCon->RestCon().SessionId();
        FServCon->getTables({{TableCustomer, QStringLiteral("SELECT * FROM Customer WHERE orga_id=2"), {}},
                             {TableCustomertype, QStringLiteral("SELECT * FROM Customertype"), {}}});
        QCOMPARE(FServCon->RestCon().SessionId(), renewed);
    }

    // Loads asked for ahead and not taken, because another call came first, are waited for and left
    // unused: that call gets its own answer, and the same loads asked for later are sent anew. Loads never
    // taken may still be under way when the data module goes.
    void loadsAskedForAheadAndNotTakenAreLeftUnused()
    {
        logIn(QStringLiteral("admin@ps-nord.de"));
        const QList<TTableLoad> loads = {
            {TableCustomer, QStringLiteral("SELECT * FROM Customer WHERE orga_id=2"), {}},
            {TableCustomertype, QStringLiteral("SELECT * FROM Customertype"), {}}};
        const qint64 sent = FServCon->RestCon().RequestCount();
        FServCon->SendAhead(loads);
        FServCon->getOneTable(TableSoftwaresystem, QStringLiteral("SELECT * FROM Softwaresystem"), {});
        QVERIFY(FServCon->Table(TableSoftwaresystem).RecordCount() > 0);
        QCOMPARE(FServCon->Table(TableCustomer).RecordCount(), 0);
        FServCon->getTables(loads);
        QVERIFY(FServCon->Table(TableCustomer).RecordCount() > 0);
        QVERIFY(FServCon->Table(TableCustomertype).RecordCount() > 0);
        QCOMPARE(FServCon->RestCon().RequestCount() - sent, 2 + 1 + 2);

        FServCon->SendAhead(loads);
        FServCon->SendAhead(loads.mid(1)); // the first ones are waited for and left unused
        FServCon.reset();
    }

    // The kept connections are opened after the login, and opened again when the server closes them
    // while the user works: the next calls wait for no handshake.
    void connectionsClosedWhileIdleAreOpenedAgain()
    {
        THoldingRelay relay(FServer->RestPort());
        FServCon->RestCon().Port = relay.serverPort();
        logIn(QStringLiteral("admin@ps-nord.de"));
        QTRY_COMPARE(relay.Accepted(), TRestConnection::MaxTogether);
        relay.CloseAll();
        QTRY_COMPARE(relay.Accepted(), 2 * TRestConnection::MaxTogether);
        FServCon->getTables({{TableCustomer, QStringLiteral("SELECT * FROM Customer WHERE orga_id=2"), {}},
                             {TableCustomertype, QStringLiteral("SELECT * FROM Customertype"), {}}});
        QVERIFY(FServCon->Table(TableCustomer).RecordCount() > 0);
        QCOMPARE(relay.Accepted(), 2 * TRestConnection::MaxTogether);
    }

    void loadingWithSortOrderAndColumns()
    {
        logIn(QStringLiteral("admin@ps-nord.de"));
        TDataTable& customers = loadCustomers(QStringLiteral("city;customername:D"));
        QCOMPARE(column(customers, "customername"),
                 (QStringList{"Zahnarztpraxis Möller", "Hausarztpraxis Zander", "Praxis Dr. Berger",
                              "MVZ Ostufer", "Praxis Dr. Adler"}));
        QCOMPARE(customers.RecNo(), 0);
        QCOMPARE(FServCon->MemTableList()[2].FSQL, QStringLiteral("SELECT * FROM Customer WHERE orga_id=2"));

        // The answer decides the columns: a joined column comes, columns the answer lacks go.
        FServCon->getOneTable(
            TableConcustomeruser,
            QStringLiteral("SELECT cu.*, c.customername, c.city FROM Concustomeruser cu, Customer c "
                           "WHERE c.id=cu.customer_id"),
            QString());
        TDataTable& links = FServCon->Table(TableConcustomeruser);
        QVERIFY(links.HasField("city"));
        QVERIFY(links.Fields()[links.FieldIndex("city")].joined);
        FServCon->getOneTable(TableConcustomeruser,
                              QStringLiteral("SELECT id, customer_id FROM Concustomeruser"), QString());
        QCOMPARE(links.Fields().size(), 2);
        QVERIFY(!links.HasField("customername"));
    }

    void textsArriveUnchanged()
    {
        logIn(QStringLiteral("admin@ps-nord.de"));
        const QString probe = QStringLiteral("a/b?c%d.e f#g\\h:i^j{k|l}m`n\u00FC");
        FServCon->getOneTable(TableCustomer,
                              QStringLiteral("SELECT '%1' AS probe, id FROM Customer WHERE id=1").arg(probe),
                              QString());
        QCOMPARE(FServCon->Table(TableCustomer).Value("probe").toString(), probe);
    }

    void postedInsertGetsItsIdAndStaysCurrent()
    {
        logIn(QStringLiteral("admin@ps-nord.de"));
        QStringList refreshed;
        FServCon->OnRefreshControlActivate = true;
        FServCon->OnRefreshControls = [&](const QString& ATable, bool AFlag) {
            QVERIFY(AFlag);
            refreshed << ATable;
        };
        TDataTable& customers = loadCustomers(QStringLiteral("customername"));
        customers.Append();
        customers.SetValue("customername", "Praxis Neu");
        customers.SetValue("street", "Neuer Weg 1");
        customers.SetValue("postcode", "24103");
        customers.SetValue("city", "Kiel");
        customers.Post();

        QVERIFY(customers.Value("id").toInt() > 7);
        QCOMPARE(customers.Value("customername").toString(), QStringLiteral("Praxis Neu"));
        QCOMPARE(customers.Value("orga_id").toInt(), 2);
        QVERIFY(customers.Value("chachedupdateid").toString().startsWith(QLatin1Char('{')));
        QVERIFY(customers.ChangeLog().isEmpty());
        QVERIFY(FServCon->ChachedUpdateID.isEmpty());
        QCOMPARE(customers.RecordCount(), 6);
        QCOMPARE(refreshed, QStringList{"Customer"});

        // A change of one column reaches the server; so does a deletion.
        customers.SetValue("phone", "0431 777");
        customers.Post();
        QCOMPARE(customers.Value("phone").toString(), QStringLiteral("0431 777"));
        customers.Delete();
        QCOMPARE(customers.RecordCount(), 5);
        QVERIFY(!column(customers, "customername").contains("Praxis Neu"));
    }

    void postedRowOutsideTheQueryLeavesQuietly()
    {
        logIn(QStringLiteral("admin@ps-nord.de"));
        int refreshes = 0;
        FServCon->OnRefreshControls = [&](const QString&, bool) {
            ++refreshes;
        };
        FServCon->getOneTable(TableCustomer, QStringLiteral("SELECT * FROM Customer WHERE city='Heide'"),
                              QString());
        TDataTable& customers = FServCon->Table(TableCustomer);
        QCOMPARE(customers.RecordCount(), 1);
        customers.SetValue("city", "Husum"); // the query selects the row no more
        customers.Post();
        QCOMPARE(customers.RecordCount(), 0);
        QVERIFY(customers.ChangeLog().isEmpty());
        QCOMPARE(refreshes, 0); // callbacks are off until the main window switches them on
        FServCon->getOneTable(TableCustomer, QStringLiteral("SELECT * FROM Customer WHERE city='Husum'"),
                              QString());
        QCOMPARE(customers.RecordCount(), 1);
    }

    // A change the server refused is not dropped: the row is being edited again, a refused deletion leaves
    // the row in place, and nothing unsent waits in the change log.
    void refusedPostKeepsTheEditPending()
    {
        logIn(QStringLiteral("praxis@ps-nord.de"));
        FServCon->getOneTable(
            TableCustomer,
            QStringLiteral("SELECT c.* FROM Customer c, Concustomeruser cu  WHERE cu.customer_id=c.id "
                           "and cu.orgauser_id=7 and c.orga_id=2"),
            QString());
        TDataTable& customers = FServCon->Table(TableCustomer);
        QCOMPARE(customers.RecordCount(), 2);
        customers.Append();
        customers.SetValue("customername", "Nicht erlaubt");
        customers.SetValue("street", "x");
        customers.SetValue("postcode", "1");
        customers.SetValue("city", "y");
        const QString error = errorOf([&] { customers.Post(); });
        QVERIFY2(error.startsWith(QStringLiteral("Keine Berechtigung")), qPrintable(error));
        // In the user's words: no table's name.
        QVERIFY2(!error.contains(QStringLiteral("Tabelle")) && !error.contains(TableCustomer),
                 qPrintable(error));
        QCOMPARE(customers.State(), TDataTable::TState::Insert);
        QCOMPARE(customers.Value("customername"), QVariant("Nicht erlaubt"));
        QVERIFY(customers.ChangeLog().isEmpty());
        QCOMPARE(customers.RecordCount(), 2);
        QVERIFY(!FServCon->ChachedUpdateID.isEmpty());
        customers.Cancel();

        customers.First();
        const QVariant first = customers.Value("id");
        QVERIFY(errorOf([&] { customers.Delete(); }).startsWith(QStringLiteral("Keine Berechtigung")));
        QVERIFY(customers.ChangeLog().isEmpty());
        QCOMPARE(customers.RecordCount(), 2);
        QCOMPARE(customers.Value("id"), first);
    }

    void filtersAndReset()
    {
        logIn(QStringLiteral("admin@ps-nord.de"));
        TDataTable& customers = loadCustomers();
        QStringList refreshed;
        FServCon->OnRefreshControls = [&](const QString& ATable, bool) {
            refreshed << ATable;
        };
        FServCon->SetFilter(TableCustomer, QStringLiteral("city=kiel"));
        QCOMPARE(customers.RecordCount(), 2); // the customer table ignores case
        QVERIFY(refreshed.isEmpty());         // callbacks are off
        customers.AfterScroll = [](TDataTable&) {
        };
        FServCon->ResetFunctions();
        QCOMPARE(customers.RecordCount(), 5);
        QVERIFY(!customers.AfterScroll);
        QVERIFY(customers.Filter().isEmpty());
    }

    // A column of the table's definition keeps its flags when a later answer brings it back: the password
    // written after a load without it is sent, and the user logs in with it.
    void passwordWrittenAfterANarrowLoadIsSent()
    {
        logIn(QStringLiteral("admin@ps-nord.de"));
        FServCon->getOneTable(TableOrgauser, QStringLiteral("SELECT id, name FROM Orgauser WHERE id=6"),
                              QString());
        TDataTable& users = FServCon->Table(TableOrgauser);
        QVERIFY(!users.HasField("password"));
        // An expression column, which the server reports as not the table's own.
        FServCon->getOneTable(
            TableOrgauser,
            QStringLiteral("SELECT u.*, (SELECT '' || password FROM Orgauser WHERE id=u.id) "
                           "AS password FROM (SELECT id, email, name, active, changeddate, rights, "
                           "chachedupdateid, orga_id FROM "
                           "Orgauser) u WHERE u.id=6"),
            QString());
        QVERIFY(!users.Fields()[users.FieldIndex("password")].joined);
        users.SetValue("password", HashPassword(QStringLiteral("neues-pw")));
        users.Post();

        TFServCon other{TMyProxyConf()};
        FServer->Aim(other.RestCon());
        other.SetLoginUsername(QStringLiteral("standard@ps-nord.de"));
        other.SetLoginPassword(QStringLiteral("neues-pw"));
        QVERIFY(other.isConnected());
        other.SetLoginPassword(QLatin1String(TServerFixture::DemoPassword));
        QVERIFY(!errorOf([&] { other.isConnected(); }).startsWith(QStringLiteral("<no")));
    }

    // A post or load after the session expired goes out on the renewed session instead of being skipped.
    void callsAfterAnExpiryReachTheServer()
    {
        TFServCon servCon{TMyProxyConf()};
        FServer->Aim(servCon.RestCon());
        servCon.SetLoginUsername(QStringLiteral("admin@ps-nord.de"));
        servCon.SetLoginPassword(QLatin1String(TServerFixture::DemoPassword));
        servCon.SetSessionVariable();
        servCon.getOneTable(TableCustomer, QStringLiteral("SELECT * FROM Customer WHERE id=1"), QString());
        TDataTable& customers = servCon.Table(TableCustomer);
        customers.SetValue("city", "Husum");
        endSessionOnTheServer(servCon);
        customers.Post();
        QCOMPARE(customers.State(), TDataTable::TState::Browse);
        endSessionOnTheServer(servCon);
        servCon.getOneTable(TableCustomer, QStringLiteral("SELECT * FROM Customer WHERE id=1"), QString());
        QCOMPARE(customers.Value("city"), QVariant("Husum"));
    }

    // Staff working for another organisation keep their own account where it is; other rows they post
    // join the organisation worked for.
    void ownAccountKeepsItsOrganisation()
    {
        logIn(QStringLiteral("installer@zq-software.de"));
        FServCon->SetOrgaID(QStringLiteral("2"));
        FServCon->getOneTable(TableOrgauser, QStringLiteral("SELECT * FROM Orgauser WHERE id IN (3, 4)"),
                              QStringLiteral("id"));
        TDataTable& users = FServCon->Table(TableOrgauser);
        QCOMPARE(FServCon->ServerLoginUserID(), QStringLiteral("3"));
        users.SetValue("name", "Ines I.");
        users.Post();
        users.Locate("id", 4);
        users.SetValue("name", "Bernd B.");
        users.Post();
        QCOMPARE(column(users, "orga_id"), (QStringList{"1", "2"}));
        QCOMPARE(column(users, "name"), (QStringList{"Ines I.", "Bernd B."}));
    }

    void refreshKeepsTheCurrentRow_data()
    {
        QTest::addColumn<bool>("large");
        QTest::addRow("a few rows") << false;
        QTest::addRow("rows that make way before the new ones are decoded") << true;
    }

    void refreshKeepsTheCurrentRow()
    {
        QFETCH(bool, large);
        if (large)
            largeServer().Aim(FServCon->RestCon());
        logIn(QStringLiteral("admin@ps-nord.de"));
        TDataTable& customers = loadCustomers(QStringLiteral("customername"));
        const int rows = customers.RecordCount();
        customers.Locate("customername", "MVZ Ostufer");
        const QVariant id = customers.Value("id");
        FServCon->RefreshTable(TableCustomer);
        QCOMPARE(customers.Value("id"), id);
        QCOMPARE(customers.Value("customername"), QVariant("MVZ Ostufer"));
        QCOMPARE(customers.RecordCount(), rows);
        QCOMPARE(FServCon->MemTableList().size(), 14);
    }

    // Two users who loaded the same row: the second one's change or deletion takes effect only where the
    // first one's has not touched what the second one saw; otherwise it is refused whole, and the server
    // keeps the first one's change.
    void editsOfTwoUsersNeverOverwriteEachOther_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QByteArray>("stored");
        const QString changed = QStringLiteral(
            "Der Datensatz wurde inzwischen von einem anderen Benutzer geändert. Bitte die Ansicht "
            "aktualisieren und die Änderung erneut eingeben.");
        const QString deleted = QStringLiteral(
            "Der Datensatz wurde inzwischen von einem anderen Benutzer gelöscht oder ist für Sie nicht "
            "zugänglich. Bitte die Ansicht aktualisieren.");
        QTest::newRow("same column") << "phone"
                                     << "phone" << changed << QByteArray("phone 1|Kiel");
        QTest::newRow("other columns") << "phone"
                                       << "city" << QString() << QByteArray("phone 1|city 2");
        QTest::newRow("deleting a changed row") << "phone"
                                                << "delete" << changed << QByteArray("phone 1|Kiel");
        QTest::newRow("changing a deleted row") << "delete"
                                                << "phone" << deleted << QByteArray();
        QTest::newRow("deleting a deleted row") << "delete"
                                                << "delete" << deleted << QByteArray();
    }

    void editsOfTwoUsersNeverOverwriteEachOther()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, refusal);
        QFETCH(QByteArray, stored);
        FServer->Sql("DELETE FROM Customer WHERE customername='Praxis Zwei Nutzer';"
                     "INSERT INTO Customer (customername, street, postcode, city, phone, orga_id) "
                     "VALUES ('Praxis Zwei Nutzer', 'Weg 1', '24103', 'Kiel', '0431 1', 2)");
        const QString query =
            QStringLiteral("SELECT * FROM Customer WHERE customername='Praxis Zwei Nutzer'");
        TFServCon other{TMyProxyConf()};
        FServer->Aim(other.RestCon());
        other.SetLoginUsername(QStringLiteral("admin@ps-nord.de"));
        other.SetLoginPassword(QLatin1String(TServerFixture::DemoPassword));
        logIn(QStringLiteral("admin@ps-nord.de"));
        FServCon->getOneTable(TableCustomer, query, QString());
        other.getOneTable(TableCustomer, query, QString());

        const auto act = [](TDataTable& ATable, const QString& AAction, const QString& AValue) {
            if (AAction == QLatin1String("delete")) {
                ATable.Delete();
            } else {
                ATable.SetValue(AAction, AAction + QLatin1Char(' ') + AValue);
                ATable.Post();
            }
        };
        act(other.Table(TableCustomer), first, QStringLiteral("1"));
        TDataTable& mine = FServCon->Table(TableCustomer);
        QCOMPARE(errorOf([&] { act(mine, second, QStringLiteral("2")); }),
                 refusal.isEmpty() ? QStringLiteral("<no error>") : refusal);
        QCOMPARE(
            FServer->Sql("SELECT phone || '|' || city FROM Customer WHERE customername='Praxis Zwei Nutzer'"),
            stored);
        FServer->Sql("DELETE FROM Customer WHERE customername='Praxis Zwei Nutzer'");
    }

    void unknownTablesAreErrors()
    {
        logIn(QStringLiteral("admin@ps-nord.de"));
        QCOMPARE(errorOf([&] { FServCon->getOneTable("Nosuch", "SELECT 1", QString()); }),
                 QStringLiteral("Die Tabelle \"Nosuch\" gibt es nicht."));
        QVERIFY(FServCon->FindComponent(QStringLiteral("MTCUSTOMER")));
        QVERIFY(!FServCon->FindComponent(QStringLiteral("Customer")));
    }
};

QTEST_GUILESS_MAIN(TestServCon)
#include "tst_servcon.moc"
