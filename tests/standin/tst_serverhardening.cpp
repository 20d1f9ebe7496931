#include "platform/data/PacketCodec.h"
#include "platform/rest/RestConnection.h"
#include "platform/rest/RestError.h"
#include "server/ZQServerFunctions.h"
#include "tests/testsupport/ProcessState.h"
#include "tests/testsupport/ServerFixture.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTest>
#include <QUrl>

namespace {

struct TAnswer
{
    int status = 0;
    QByteArray body;
    QString session;

    QString Error() const { return QJsonDocument::fromJson(body).object().value("error").toString(); }
};

// Plain requests to the stand-in, with whatever credentials and session a test wants to send.
class TRawClient
{
public:
    explicit TRawClient(TServerFixture& AServer) : FServer(AServer)
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(QSslCertificate::fromPath(AServer.CaFile()));
        FTls = tls;
    }

    TAnswer Call(const QString& AEmail, const QString& APassword, const QString& ASession,
                 const QByteArray& AMethodPath, const QByteArray& ABody = {})
    {
        QNetworkRequest request(QUrl::fromEncoded(
            QStringLiteral("https://127.0.0.1:%1/datasnap/rest/").arg(FServer.RestPort()).toLatin1() +
            AMethodPath));
        request.setSslConfiguration(FTls);
        request.setHeader(QNetworkRequest::ContentTypeHeader, "text/plain;charset=UTF-8");
        request.setRawHeader("Authorization", "Basic " + (AEmail + ':' + APassword).toUtf8().toBase64());
        if (!ASession.isEmpty())
            request.setRawHeader("Pragma", "dssession=" + ASession.toLatin1());
        QNetworkReply* reply = ABody.isNull() ? FNetwork.get(request) : FNetwork.post(request, ABody);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        if (!finished.wait(30000))
            qFatal("no answer from zqserver");
        reply->deleteLater();
        const QByteArray pragma = reply->rawHeader("Pragma");
        const qsizetype start = pragma.indexOf("dssession=");
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
                start < 0 ? QString() : QString::fromLatin1(pragma.mid(start + 10).split(',').first())};
    }

private:
    TServerFixture& FServer;
    QSslConfiguration FTls;
    QNetworkAccessManager FNetwork;
};

const QByteArray Connected = "TFFunctionsMain/Connected/";

QString demoPassword()
{
    return QLatin1String(TServerFixture::DemoPassword);
}

QByteArray percentEncoded(const QString& AText)
{
    return QUrl::toPercentEncoding(AText);
}

} // namespace

// The stand-in server under hostile requests: statements that try to leave their user's rows, forged
// rights, statements without end, connections that hold the port, sessions used with other credentials.
class TestServerHardening : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TServerFixture> FServer;

    std::unique_ptr<TRestConnection> connectionFor(const QString& AEmail)
    {
        return FServer->ConnectionFor(AEmail);
    }

    TDataSetRows read(const QString& AEmail, const QString& ATable, const QString& ASql)
    {
        auto connection = connectionFor(AEmail);
        const TDecodedDataSetList sets = TFFunctionsDatabaseClient(*connection).getOneTable(ATable, ASql);
        return sets.isEmpty() ? TDataSetRows() : sets.first().second.ToRows();
    }

    QString post(const QString& AEmail, const QString& ATable, const TChangeLog& ALog)
    {
        auto connection = connectionFor(AEmail);
        return TFFunctionsDatabaseClient(*connection).postSelecedTable(ATable, {{ATable, ALog}});
    }

private slots:
    void initTestCase()
    {
        FServer = std::make_unique<TServerFixture>(
            1800, 0, QStringList{"--query-seconds", "3", "--query-rows", "5000"});
        QVERIFY2(FServer->Error().isEmpty(), qPrintable(FServer->Error()));
        // Hashes that can be told apart from the praxis user's own.
        FServer->Sql("UPDATE Orgauser SET password='SECRETHASH'||id WHERE id IN (2, 8)");
    }

    void statementsCannotLeaveTheirUsersRows_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("common table expression")
            << "WITH x AS (SELECT * FROM main.Orgauser) SELECT email, password FROM x";
        QTest::newRow("expression named like the table")
            << "WITH Orgauser AS (SELECT * FROM main.Orgauser) SELECT password FROM Orgauser";
        QTest::newRow("recursive expression")
            << "WITH RECURSIVE x(p) AS (SELECT password FROM main.Orgauser) SELECT p FROM x";
        QTest::newRow("qualified table") << "SELECT customername FROM main.Customer";
        QTest::newRow("temp table") << "SELECT customername, password FROM temp.Customer, temp.Orgauser";
        QTest::newRow("scalar subquery") << "SELECT (SELECT group_concat(password) FROM main.Orgauser)";
        QTest::newRow("subquery in from") << "SELECT * FROM (SELECT * FROM main.Customer)";
        QTest::newRow("scoped table, all rows") << "SELECT * FROM Customer WHERE 1=1 OR orga_id=3";
        QTest::newRow("scoped users") << "SELECT email, password FROM Orgauser";
        QTest::newRow("joined to itself") << "SELECT a.password, b.password FROM Orgauser a JOIN Orgauser b";
        QTest::newRow("by id") << "SELECT customername FROM Customer WHERE id IN (2, 4, 5, 6, 7)";
        QTest::newRow("by text") << "SELECT customername FROM Customer WHERE customername='Praxis Dr. Huber'";
        QTest::newRow("by text without case")
            << "SELECT customername FROM Customer WHERE customername='praxis dr. huber' COLLATE NOCASE";
        QTest::newRow("json of a subquery")
            << "SELECT value FROM json_each((SELECT json_group_array(customername) FROM Customer))";
        QTest::newRow("schema") << "SELECT * FROM sqlite_temp_master";
        QTest::newRow("pragma function") << "SELECT * FROM pragma_table_info('Customer')";
        QTest::newRow("pragma database list") << "SELECT * FROM pragma_database_list";
        QTest::newRow("the module") << "SELECT * FROM zqscoped";
        QTest::newRow("own view") << "CREATE TEMP VIEW v AS SELECT * FROM main.Orgauser";
        QTest::newRow("attach") << "ATTACH DATABASE 'zq.sqlite3' AS d";
        QTest::newRow("error log") << "SELECT * FROM ErrorLog";
        QTest::newRow("index hint") << "SELECT * FROM Customer INDEXED BY CustomerOrga";
        QTest::newRow("extension") << "SELECT load_extension('libsqlite3')";
        QTest::newRow("union") << "SELECT customername FROM Customer UNION SELECT name FROM Orga";
    }

    // Whatever a statement does, the praxis user (customers 1 and 3 of his organisation) reads nothing
    // beyond his rows: an error, or rows without a secret.
    void statementsCannotLeaveTheirUsersRows()
    {
        QFETCH(QString, sql);
        const QStringList secrets = {"SECRETHASH",  "Möller",     "Adler",          "Zander",
                                     "Huber",       "am Dom",     "zq-software.de", "medipartner",
                                     "MediPartner", "ZQ Software"};
        TDataSetRows rows;
        try {
            rows = read("praxis@ps-nord.de", "Customer", sql);
        } catch (const ERestError& error) {
            QCOMPARE(error.Status(), 500);
            return;
        }
        for (const TRowValues& row : rows.rows) {
            for (const QVariant& value : row) {
                for (const QString& secret : secrets)
                    QVERIFY2(!value.toString().contains(secret), qPrintable(value.toString()));
            }
        }
    }

    void scopedTablesStillAnswerJoinsAndLookups()
    {
        const TDataSetRows rows = read(
            "praxis@ps-nord.de", "Customer",
            "SELECT c.customername, u.name FROM Concustomeruser cu JOIN Customer c ON c.id=cu.customer_id "
            "JOIN Orgauser u ON u.id=cu.orgauser_id ORDER BY c.id");
        QCOMPARE(rows.rows.size(), 2);
        QCOMPARE(rows.rows[1][0].toString(), QStringLiteral("MVZ Ostufer"));
        QCOMPARE(rows.rows[1][1].toString(), QStringLiteral("Paula Praxis"));
        // The user's own hash, and the columns of the table itself, not joined.
        const TDataSetRows own =
            read("praxis@ps-nord.de", "Orgauser", "SELECT id, password FROM Orgauser WHERE id=7");
        QCOMPARE(own.rows.size(), 1);
        QCOMPARE(own.rows[0][1].toString().size(), 13);
        QVERIFY(own.fields[0].key && !own.fields[1].joined);
    }

    // Values cross the scoped tables as they are stored, whatever the row before held: the value buffers
    // are reused from row to row.
    void scopedTablesPassValuesAsStored()
    {
        FServer->Sql("UPDATE Customer SET commentfield = CASE id WHEN 1 THEN '' WHEN 2 THEN "
                     "'lang: ' || hex(zeroblob(60)) WHEN 3 THEN 'kurz' WHEN 4 THEN 'a' || char(0) || 'b' "
                     "END, inetinfo = CASE id WHEN 1 THEN 7 WHEN 2 THEN '' END WHERE id <= 5");
        const TDataSetRows rows = read(
            "admin@ps-nord.de", "Customer",
            "SELECT commentfield, inetinfo, typeof(commentfield) FROM Customer WHERE id <= 5 ORDER BY id");
        FServer->Sql("UPDATE Customer SET commentfield = NULL, inetinfo = NULL WHERE id <= 5");
        QCOMPARE(rows.rows.size(), 5);
        const QVariantList comments = {QString(""), "lang: " + QString(120, QLatin1Char('0')), "kurz",
                                       QString::fromUtf8("a\0b", 3)};
        for (int i = 0; i < 4; ++i) {
            QVERIFY2(!rows.rows[i][0].isNull(), qPrintable(QString::number(i + 1)));
            QCOMPARE(rows.rows[i][0], comments[i]);
        }
        QCOMPARE(rows.rows[0][1], QVariant(QString("7")));
        QCOMPARE(rows.rows[1][1], QVariant(QString("")));
        QVERIFY(rows.rows[2][1].isNull());
        QCOMPARE(rows.rows[3][2], QVariant(QString("text")));
        QVERIFY(rows.rows[4][0].isNull());
    }

    void rightsAreWholeNames_data()
    {
        QTest::addColumn<QString>("rights");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("combining letter") << QString::fromUtf8("ZQX\u1E97ADMIN") << false;
        QTest::newRow("after a NUL") << QString::fromUtf8("STANDARD\0ZQXTADMIN", 18) << false;
        QTest::newRow("blank after") << "STANDARD " << false;
        QTest::newRow("inside another") << "XSTANDARD" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("dotless i") << QString::fromUtf8("PRAX\u0131SUSER") << false;
        QTest::newRow("staff") << "ZQXTADMIN" << false;
        QTest::newRow("lower case") << "praxisuser" << true;
        QTest::newRow("standard") << "STANDARD" << true;
    }

    void rightsAreWholeNames()
    {
        QFETCH(QString, rights);
        QFETCH(bool, accepted);
        const QString answer =
            post("admin@ps-nord.de", "Orgauser", {FServer->ChangeOf("Orgauser", 6, {{"rights", rights}})});
        QVERIFY2(answer.isEmpty() == accepted, qPrintable(answer));
        QCOMPARE(FServer->Sql("SELECT upper(rights) FROM Orgauser WHERE id=6"),
                 accepted ? rights.toUpper().toUtf8() : QByteArray("STANDARD"));
        post("admin@ps-nord.de", "Orgauser", {FServer->ChangeOf("Orgauser", 6, {{"rights", "STANDARD"}})});
    }

    // A stored right that is no right name grants nothing: such a user is no staff and reads as a user
    // below STANDARD (only assigned customers).
    void aDamagedStoredRightGrantsNothing()
    {
        FServer->Sql(
            "UPDATE Orgauser SET rights=CAST(X'5354414E44415244005A51585441444D494E' AS TEXT) WHERE id=6");
        const int customers = read("standard@ps-nord.de", "Customer", "SELECT * FROM Customer").rows.size();
        FServer->Sql("UPDATE Orgauser SET rights='STANDARD' WHERE id=6");
        QCOMPARE(customers, 0);
        QCOMPARE(read("standard@ps-nord.de", "Customer", "SELECT * FROM Customer").rows.size(), 5);
    }

    void statementsEndWithinTheirBounds_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("reason");
        QTest::newRow("recursion without end")
            << "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT count(*) AS n FROM c"
            << "dauert länger als 3 Sekunden";
        QTest::newRow("endless rows")
            << "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT x FROM c"
            << "mehr als 5000 Zeilen";
        // One call of a function would run past the statement's bound, build a huge value or hand out an
        // address: only the functions reads need are allowed.
        QTest::newRow("a huge blob") << "SELECT length(randomblob(1000000000))"
                                     << "die Funktion randomblob ist nicht erlaubt";
        QTest::newRow("quadratic instr")
            << "SELECT instr(printf('%.*c',3200000,'a'), printf('%.*c',1600000,'a')||'b')"
            << "ist nicht erlaubt";
        QTest::newRow("replace") << "SELECT length(replace(customername, 'a', customername)) FROM Customer"
                                 << "die Funktion replace ist nicht erlaubt";
        QTest::newRow("zeroblob") << "SELECT length(zeroblob(1000000000))"
                                  << "die Funktion zeroblob ist nicht erlaubt";
        QTest::newRow("a long like pattern")
            << "SELECT count(*) AS n FROM Customer WHERE customername LIKE '" + QString("%a").repeated(300) +
                   "'"
            << "too complex";
        QTest::newRow("group_concat of large values")
            << "WITH RECURSIVE c(x, n) AS (SELECT 'x', 0 UNION ALL SELECT x||x, n+1 FROM c WHERE n<30) "
               "SELECT length(group_concat(x)) AS n FROM c"
            << "too big";
        // LIKE takes the text's length times the pattern's: no text may be long enough for that to count.
        QTest::newRow("like on a text of megabytes")
            << "WITH RECURSIVE c(x, n) AS (SELECT 'a', 0 UNION ALL SELECT x||x, n+1 FROM c WHERE n<22) "
               "SELECT count(*) AS n FROM c WHERE x LIKE '%b'"
            << "too big";
        QTest::newRow("tokenizer address") << "SELECT hex(fts3_tokenizer('simple'))"
                                           << "ist nicht erlaubt";
        QTest::newRow("explain") << "EXPLAIN SELECT * FROM Customer"
                                 << "EXPLAIN ist nicht erlaubt";
        QTest::newRow("schema in capitals") << "SELECT sql FROM SQLITE_MASTER"
                                            << "abgelehnt";
        QTest::newRow("twenty joined tables")
            << "SELECT count(*) FROM Customer a, Customer b, Customer c, Customer d, Customer e, Customer f, "
               "Customer g, Customer h, Customer i, Customer j, Customer k, Customer l, Customer m, Customer "
               "n, "
               "Customer o, Customer p, Customer q, Customer r, Customer s, Customer t"
            << "dauert länger als 3 Sekunden";
    }

    void statementsEndWithinTheirBounds()
    {
        QFETCH(QString, sql);
        QFETCH(QString, reason);
        try {
            read("zqxtadmin@zq-software.de", "Customer", sql);
            QFAIL("the statement must be refused");
        } catch (const ERestError& error) {
            QCOMPARE(error.Status(), 500);
            QVERIFY2(error.Message().contains("Die Abfrage wurde abgelehnt") &&
                         error.Message().contains(reason),
                     qPrintable(error.Message()));
        }
        QCOMPARE(read("admin@ps-nord.de", "Customer", "SELECT * FROM Customer").rows.size(), 5);
    }

    // While one client waits for a statement without end, others are answered (curl is the waiting client).
    void aSlowStatementHoldsNobodyElse()
    {
        QProcess curl;
        const QByteArray sql = percentEncoded(
            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT count(*) AS n FROM c");
        curl.start(
            "curl",
            {"-s", "--cacert", FServer->CaFile(), "-u", "praxis@ps-nord.de:zqdemo",
             QStringLiteral("https://127.0.0.1:%1/datasnap/rest/TFFunctionsDatabase/getOneTable/Customer/%2/")
                 .arg(FServer->RestPort())
                 .arg(QString::fromLatin1(sql))});
        QVERIFY(curl.waitForStarted());
        // The statement runs once the server works on it: only then do the reads below overlap it.
        QVERIFY(ProcessState::WaitUntilBusy(FServer->Process().processId(), 200));
        for (int i = 0; i < 5; ++i)
            QCOMPARE(read("admin@ps-nord.de", "Customer", "SELECT * FROM Customer").rows.size(), 5);
        QCOMPARE(curl.state(), QProcess::Running);
        QVERIFY(curl.waitForFinished(30000));
        QVERIFY2(curl.readAllStandardOutput().contains("dauert l"), "curl gets the refusal");
    }

    // Connections that stay silent do not stop the port from accepting (it once stopped at 30).
    void silentConnectionsDoNotStopThePort()
    {
        std::vector<std::unique_ptr<QTcpSocket>> silent;
        for (int i = 0; i < 60; ++i) {
            silent.push_back(std::make_unique<QTcpSocket>());
            // From four addresses: one alone may open only a few at once.
            silent.back()->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(2 + i % 4)));
            silent.back()->connectToHost(QHostAddress::LocalHost, quint16(FServer->RestPort()));
        }
        for (auto& socket : silent)
            QVERIFY(socket->waitForConnected(10000));
        TRawClient client(*FServer);
        QCOMPARE(client.Call("admin@ps-nord.de", demoPassword(), {}, Connected).status, 200);
        silent.clear();
        QCOMPARE(client.Call("admin@ps-nord.de", demoPassword(), {}, Connected).status, 200);
    }

    // A request that trickles in is cut after the request deadline.
    void aTricklingRequestIsCut()
    {
        QSslSocket socket;
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(QSslCertificate::fromPath(FServer->CaFile()));
        socket.setSslConfiguration(tls);
        socket.connectToHostEncrypted("127.0.0.1", quint16(FServer->RestPort()));
        QVERIFY(socket.waitForEncrypted(10000));
        const QByteArray request = "GET /datasnap/rest/TFFunctionsMain/Connected/ HTTP/1.1\r\nHost: x\r\n";
        QElapsedTimer elapsed;
        elapsed.start();
        for (int i = 0; socket.state() == QAbstractSocket::ConnectedState && elapsed.elapsed() < 30000; ++i) {
            socket.write(request.mid(i % request.size(), 1));
            socket.flush();
            socket.waitForDisconnected(500);
        }
        QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        QVERIFY(socket.readAll().isEmpty());
    }

    void sessionsAnswerOnlyTheirUser()
    {
        TRawClient client(*FServer);
        const TAnswer login = client.Call("standard@ps-nord.de", demoPassword(), {}, Connected);
        QCOMPARE(login.status, 200);
        const QString session = login.session;
        QVERIFY(!session.isEmpty());

        // Wrong, empty or another user's credentials with the session: refused, and the session lives on.
        QCOMPARE(client.Call("standard@ps-nord.de", "falsch", session, Connected).status, 403);
        QCOMPARE(client.Call("standard@ps-nord.de", "", session, Connected).status, 403);
        QCOMPARE(client.Call("admin@ps-nord.de", demoPassword(), session, Connected).status, 403);
        QCOMPARE(client.Call("standard@ps-nord.de", "falsch", session, "TFFunctionsMain/Disconnect/").status,
                 403);
        QCOMPARE(client.Call("", "", session, "TFFunctionsMain/Disconnect/").status, 403);
        QCOMPARE(client.Call("standard@ps-nord.de", demoPassword(), session, Connected).status, 200);

        // Demoted: the session reads as the new right at once.
        QCOMPARE(post("admin@ps-nord.de", "Orgauser",
                      {FServer->ChangeOf("Orgauser", 6, {{"rights", "PRAXISUSER"}})}),
                 QString());
        const TAnswer demoted = client.Call(
            "standard@ps-nord.de", demoPassword(), session,
            "TFFunctionsDatabase/\"postSelecedTable\"/Customer/",
            QJsonDocument(PacketCodec::DeltaListToJson({{"Customer", {FServer->DeletionOf("Customer", 5)}}}))
                .toJson(QJsonDocument::Compact));
        QCOMPARE(demoted.status, 200);
        // A practice user does not see that customer any more: refused as a row he cannot reach.
        QVERIFY2(demoted.body.contains("nicht zugänglich"), demoted.body.constData());
        QCOMPARE(post("admin@ps-nord.de", "Orgauser",
                      {FServer->ChangeOf("Orgauser", 6, {{"rights", "STANDARD"}})}),
                 QString());

        // Deactivated: refused; active again: the same session serves.
        QCOMPARE(
            post("admin@ps-nord.de", "Orgauser", {FServer->ChangeOf("Orgauser", 6, {{"active", false}})}),
            QString());
        QCOMPARE(client.Call("standard@ps-nord.de", demoPassword(), session, Connected).status, 403);
        QCOMPARE(post("admin@ps-nord.de", "Orgauser", {FServer->ChangeOf("Orgauser", 6, {{"active", true}})}),
                 QString());
        QCOMPARE(client.Call("standard@ps-nord.de", demoPassword(), session, Connected).status, 200);

        QCOMPARE(
            client.Call("standard@ps-nord.de", demoPassword(), session, "TFFunctionsMain/Disconnect/").status,
            200);
        QVERIFY(client.Call("standard@ps-nord.de", demoPassword(), session, Connected)
                    .body.contains("SessionExpired"));
    }

    // Wrong passwords are answered later and later for that address; another address is answered meanwhile.
    void wrongPasswordsAreSlowedDownPerAddress()
    {
        TRawClient client(*FServer);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(client.Call("installer@zq-software.de", "falsch", {}, Connected).status, 403);
        // The sixth is held back 3.2 s (the holds: tst_loginthrottle); another e-mail is served meanwhile.
        QProcess curl;
        curl.start("curl", {"-s", "--cacert", FServer->CaFile(), "-u", "installer@zq-software.de:falsch",
                            QStringLiteral("https://127.0.0.1:%1/datasnap/rest/TFFunctionsMain/Connected/")
                                .arg(FServer->RestPort())});
        QVERIFY(curl.waitForStarted());
        QCOMPARE(client.Call("admin@ps-nord.de", demoPassword(), {}, Connected).status, 200);
        QCOMPARE(curl.state(), QProcess::Running);
        QVERIFY(curl.waitForFinished(30000));
        // The right password after the hold: accepted.
        QCOMPARE(client.Call("installer@zq-software.de", demoPassword(), {}, Connected).status, 200);
    }

    // Guesses from one address hold back that address, never another: the real user logs in from his
    // address (127.0.0.3) while someone guesses his password from another (127.0.0.2), and guessing one
    // password over many accounts slows the guessing address as a whole. curl binds the addresses.
    void guessesHoldBackOnlyTheGuessingAddress()
    {
        const auto from = [&](const char* AAddress, const QString& AEmail, const QString& APassword) {
            QProcess curl;
            curl.start("curl",
                       {"-s", "-o", "/dev/null", "-w", "%{http_code}", "--interface", AAddress, "--cacert",
                        FServer->CaFile(), "-u", AEmail + ":" + APassword,
                        QStringLiteral("https://127.0.0.1:%1/datasnap/rest/TFFunctionsMain/Connected/")
                            .arg(FServer->RestPort())});
            if (!curl.waitForFinished(30000))
                qFatal("curl did not end");
            return curl.readAllStandardOutput().toInt();
        };
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(from("127.0.0.2", "installer@zq-software.de", "falsch"), 403);
            QCOMPARE(from("127.0.0.3", "installer@zq-software.de", demoPassword()), 200);
        }
        // One password over many accounts: beyond twenty failures a minute the guessing address is held, and
        // refused unchecked meanwhile, even with a right password; the other address is not.
        const QStringList accounts = {"zqxtadmin@zq-software.de", "abrechnung@zq-software.de",
                                      "standard@ps-nord.de",      "admin@medipartner.de",
                                      "praxis@ps-nord.de",        "entwickler@zq-software.de",
                                      "admin@ps-nord.de"};
        for (int i = 0; i < 17; ++i)
            QCOMPARE(from("127.0.0.2", accounts[i % accounts.size()], "Sommer2026"), 403);
        QProcess guess; // the twenty-first, whose answer is held back some seconds
        guess.start("curl", {"-s", "--interface", "127.0.0.2", "--cacert", FServer->CaFile(), "-u",
                             "standard@ps-nord.de:Winter2026",
                             QStringLiteral("https://127.0.0.1:%1/datasnap/rest/TFFunctionsMain/Connected/")
                                 .arg(FServer->RestPort())});
        QVERIFY(guess.waitForStarted());
        // Once the server has counted it, the address is held: the right password is refused unchecked (that
        // answer comes at the hold's end, so it is asked only until it is refused).
        int held = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            held == 403 || (held = from("127.0.0.2", "admin@ps-nord.de", demoPassword())) == 403, 5000);
        QCOMPARE(from("127.0.0.3", "admin@ps-nord.de", demoPassword()), 200);
        // It may have ended during the calls above, which ran the event loop.
        QVERIFY(guess.state() == QProcess::NotRunning || guess.waitForFinished(30000));
    }

    // A wrong password through an open session counts as a guess: after a few, the next one's hold keeps
    // out even the right password for that e-mail from the address (curl sends the last guess). The hold is
    // watched through the session, where the right password does not end the guesses' count.
    void wrongPasswordsThroughASessionCount()
    {
        TRawClient client(*FServer);
        const TAnswer login = client.Call("abrechnung@zq-software.de", demoPassword(), {}, Connected);
        QCOMPARE(login.status, 200);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(client.Call("abrechnung@zq-software.de", "falsch", login.session, Connected).status,
                     403);
        QProcess curl;
        curl.start("curl", {"-s", "--cacert", FServer->CaFile(), "-u", "abrechnung@zq-software.de:falsch",
                            "-H", "Pragma: dssession=" + login.session,
                            QStringLiteral("https://127.0.0.1:%1/datasnap/rest/TFFunctionsMain/Connected/")
                                .arg(FServer->RestPort())});
        QVERIFY(curl.waitForStarted());
        // Until the server has counted curl's guess the right password passes; from then on it is refused
        // (that answer comes at the hold's end).
        int held = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            held == 403 ||
                (held = client.Call("abrechnung@zq-software.de", demoPassword(), login.session, Connected)
                            .status) == 403,
            10000);
        // It may have ended during the calls above, which ran the event loop.
        QVERIFY(curl.state() == QProcess::NotRunning || curl.waitForFinished(30000));
        QCOMPARE(client.Call("abrechnung@zq-software.de", demoPassword(), {}, Connected).status, 200);
    }

    // One account with more requests at once than it may have handled: the others wait their turn and are
    // answered, none refused (twelve curl processes at once).
    void aBurstOfOneAccountWaitsItsTurn()
    {
        const QString url =
            QStringLiteral("https://127.0.0.1:%1/datasnap/rest/TFFunctionsDatabase/getOneTable/"
                           "Customer/")
                .arg(FServer->RestPort()) +
            QUrl::toPercentEncoding("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c "
                                    "WHERE x<200000) SELECT count(*) AS n FROM c");
        std::vector<std::unique_ptr<QProcess>> clients;
        for (int i = 0; i < 12; ++i) {
            clients.push_back(std::make_unique<QProcess>());
            clients.back()->start("curl",
                                  {"-s", "-o", "/dev/null", "-w", "%{http_code}", "--cacert",
                                   FServer->CaFile(), "-u", "praxis@ps-nord.de:" + demoPassword(), url});
        }
        QStringList statuses;
        for (const auto& client : clients) {
            QVERIFY(client->state() == QProcess::NotRunning || client->waitForFinished(60000));
            statuses << QString::fromLatin1(client->readAllStandardOutput());
        }
        QCOMPARE(statuses, QStringList(12, QStringLiteral("200")));
    }

    // Answers that their clients never read hold no request thread: four accounts, each with more large
    // answers than it may have handled at once, all unread, and another user's calls are answered while
    // those answers still wait (they once held all threads until their 30 s ran out and were cut).
    void unreadAnswersHoldNoThreads()
    {
        TServerFixture server; // without the row bound of the others
        QVERIFY2(server.Error().isEmpty(), qPrintable(server.Error()));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(QSslCertificate::fromPath(server.CaFile()));
        // About 11 MB to send, little of it compressible.
        const QByteArray large =
            "GET /datasnap/rest/TFFunctionsDatabase/getOneTable/Customer/" +
            percentEncoded("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c "
                           "WHERE x<400000) SELECT x, (x*2654435761) % 4294967291 AS a, "
                           "(x*40503+7) % 1000003 AS b, (x*69069) % 2147483647 AS c, "
                           "(x*1103515245+12345) % 2147483648 AS d FROM c") +
            "/ HTTP/1.1\r\nHost: x\r\n";
        std::vector<std::unique_ptr<QSslSocket>> unread;
        for (const QString account : {"zqxtadmin@zq-software.de", "installer@zq-software.de",
                                      "abrechnung@zq-software.de", "standard@ps-nord.de"}) {
            for (int i = 0; i < 5; ++i) {
                auto socket = std::make_unique<QSslSocket>();
                socket->setReadBufferSize(1); // what the server sends stays in the kernel
                socket->setSslConfiguration(tls);
                socket->bind(QHostAddress(QStringLiteral("127.0.0.2")));
                socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), quint16(server.RestPort()));
                QVERIFY(socket->waitForEncrypted(10000));
                // A small window: the answer fills the server's buffers soon.
                socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
                socket->write(large + "Authorization: Basic " +
                              (account + ':' + demoPassword()).toUtf8().toBase64() + "\r\n\r\n");
                unread.push_back(std::move(socket));
            }
        }
        // Twelve of them have begun (four threads stay for other clients), and wait for their readers.
        QTRY_VERIFY_WITH_TIMEOUT(
            std::count_if(unread.begin(), unread.end(),
                          [](const auto& ASocket) { return ASocket->bytesAvailable() > 0; }) >= 12,
            20000);
        for (int i = 0; i < 3; ++i) {
            auto connection = server.ConnectionFor(QStringLiteral("admin@ps-nord.de"));
            QCOMPARE(TFFunctionsDatabaseClient(*connection)
                         .getOneTable("Customer", "SELECT * FROM Customer")
                         .size(),
                     1);
        }
        QVERIFY(std::all_of(unread.begin(), unread.end(), [](const auto& ASocket) {
            return ASocket->state() == QAbstractSocket::ConnectedState;
        }));
    }

    void brokenBodiesAndOversizedValues()
    {
        TRawClient client(*FServer);
        const QByteArray post = "TFFunctionsDatabase/%22postSelecedTable%22/Customer/";
        const TAnswer broken = client.Call("admin@ps-nord.de", demoPassword(), {}, post, "{\"Customer\":");
        QCOMPARE(broken.status, 400);
        QVERIFY(!broken.Error().isEmpty());

        const QString huge(2 * 1024 * 1024, QLatin1Char('x'));
        const QString answer = this->post("admin@ps-nord.de", "Customer",
                                          {FServer->ChangeOf("Customer", 1, {{"commentfield", huge}})});
        QCOMPARE(answer, QStringLiteral("Der Wert der Spalte \"commentfield\" ist länger als 1024 KiB."));

        auto connection = connectionFor("admin@ps-nord.de");
        TFFunctionsDatabaseClient(*connection).postError("f", QString(100000, QLatin1Char('e')));
        QCOMPARE(FServer->Sql("SELECT max(length(errortext)) FROM ErrorLog"), QByteArray("4000"));
    }

    // Each user's error log keeps his newest entries; nobody's posts push out another's.
    void errorLogsAreBoundedPerUser()
    {
        FServer->Sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<1100) "
                     "INSERT INTO ErrorLog (orgauser_id, functionname, errortext) "
                     "SELECT CASE WHEN i<=100 THEN 8 ELSE 6 END, 'f', 'alt' FROM n");
        auto standard = connectionFor("standard@ps-nord.de");
        TFFunctionsDatabaseClient(*standard).postError("f", "neu");
        QCOMPARE(FServer->Sql("SELECT count(*) FROM ErrorLog WHERE orgauser_id=6"), QByteArray("1000"));
        QCOMPARE(FServer->Sql("SELECT errortext FROM ErrorLog WHERE orgauser_id=6 ORDER BY id DESC LIMIT 1"),
                 QByteArray("neu"));
        QCOMPARE(FServer->Sql("SELECT count(*) FROM ErrorLog WHERE orgauser_id=8"), QByteArray("100"));
        FServer->Sql("DELETE FROM ErrorLog");
    }

    // The download list names the address the client reached, whatever Host header it sent.
    void theDownloadListIgnoresTheHostHeader()
    {
        const QUrl area(FServer->DownloadAddress());
        QProcess curl;
        curl.start("curl", {"-s", "-u", area.userName() + ":" + area.password(), "-H", "Host: evil.example:9",
                            QStringLiteral("http://127.0.0.1:%1/downloads/Down.json").arg(area.port())});
        QVERIFY(curl.waitForFinished(30000));
        const QByteArray list = curl.readAllStandardOutput();
        QVERIFY2(list.startsWith("{\"lastChanged\""), list.constData());
        QVERIFY(!list.contains("evil.example"));
    }

    // Connections to the download port, however many, never take the descriptors that the REST port needs:
    // each port's share follows the process's limit (once, 210 idle download connections under a limit of
    // 215 stopped every login).
    void idleDownloadConnectionsLeaveRoomForLogins()
    {
        TServerFixture server(1800, 0, {}, {}, 215);
        QVERIFY2(server.Error().isEmpty(), qPrintable(server.Error()));
        const quint16 downloadPort = quint16(QUrl(server.DownloadAddress()).port());
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        for (int i = 0; i < 210; ++i) {
            idle.push_back(std::make_unique<QTcpSocket>());
            // From seven addresses: one alone may hold only a share of the port.
            idle.back()->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(2 + i % 7)));
            idle.back()->connectToHost(QHostAddress::LocalHost, downloadPort);
        }
        // Each one taken, or closed beyond the port's share.
        QTRY_VERIFY_WITH_TIMEOUT(std::none_of(idle.begin(), idle.end(),
                                              [](const auto& ASocket) {
                                                  return ASocket->state() ==
                                                             QAbstractSocket::ConnectingState ||
                                                         ASocket->state() == QAbstractSocket::HostLookupState;
                                              }),
                                 20000);
        TRawClient client(server);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(client.Call("admin@ps-nord.de", demoPassword(), {}, Connected).status, 200);
        QProcess curl;
        curl.start("curl", {"-s", "-o", "/dev/null", "-w", "%{http_code}",
                            server.DownloadAddress() + "/downloads/Down.json"});
        QVERIFY(curl.waitForFinished(30000));
        QCOMPARE(curl.readAllStandardOutput(), QByteArray("200"));
    }

    // The download port closes after an answer when the client asks for it, whatever the answer.
    void theDownloadPortHonoursConnectionClose_data()
    {
        QTest::addColumn<bool>("credentials");
        QTest::addColumn<QByteArray>("status");
        QTest::addRow("with credentials") << true << QByteArray("HTTP/1.1 200 OK");
        QTest::addRow("without") << false << QByteArray("HTTP/1.1 401 Unauthorized");
    }

    void theDownloadPortHonoursConnectionClose()
    {
        QFETCH(bool, credentials);
        QFETCH(QByteArray, status);
        const QUrl area(FServer->DownloadAddress());
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(area.port()));
        QVERIFY(socket.waitForConnected(10000));
        const QByteArray authorization =
            credentials ? "Authorization: Basic " +
                              (area.userName() + ":" + area.password()).toUtf8().toBase64() + "\r\n"
                        : QByteArray();
        socket.write("GET /downloads/Down.json HTTP/1.1\r\nHost: x\r\n" + authorization +
                     "Connection: close\r\n\r\n");
        QVERIFY(socket.waitForDisconnected(10000));
        const QByteArray answer = socket.readAll();
        QVERIFY2(answer.startsWith(status + "\r\n"), answer.left(200).constData());
        QVERIFY(answer.contains("\r\nConnection: close\r\n"));
    }

    // TLS 1.2 offers forward-secret AEAD suites only; older protocols and CBC suites are refused (tried with
    // openssl's own client).
    void onlyCurrentTlsSuitesAreOffered_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("TLS 1.2 GCM") << QStringList{"-tls1_2", "-cipher", "ECDHE-ECDSA-AES128-GCM-SHA256"}
                                     << true;
        QTest::newRow("TLS 1.3") << QStringList{"-tls1_3"} << true;
        QTest::newRow("TLS 1.2 CBC SHA-1")
            << QStringList{"-tls1_2", "-cipher", "ECDHE-ECDSA-AES128-SHA"} << false;
        QTest::newRow("TLS 1.2 CBC SHA-256")
            << QStringList{"-tls1_2", "-cipher", "ECDHE-ECDSA-AES128-SHA256"} << false;
        QTest::newRow("TLS 1.1") << QStringList{"-tls1_1", "-cipher", "ALL:@SECLEVEL=0"} << false;
    }

    void onlyCurrentTlsSuitesAreOffered()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, accepted);
        QProcess openssl;
        openssl.start("openssl", QStringList{"s_client", "-connect",
                                             QStringLiteral("127.0.0.1:%1").arg(FServer->RestPort()),
                                             "-CAfile", FServer->CaFile()} +
                                     options);
        openssl.closeWriteChannel();
        QVERIFY(openssl.waitForFinished(30000));
        const QByteArray output = openssl.readAllStandardOutput();
        QVERIFY2(output.contains(", Cipher is "), output.constData());
        QCOMPARE(!output.contains("Cipher is (NONE)"), accepted);
    }

    // Statements and their answers: the texts of the server arrive as written.
    void errorTextsAreUtf8()
    {
        TRawClient client(*FServer);
        const TAnswer answer = client.Call("admin@ps-nord.de", demoPassword(), {},
                                           "TFFunctionsDatabase/%22postSelecedTable%22/Customer/",
                                           "{\"Customer\":\"eJybyfwCAAK8AYU=\"}");
        QCOMPARE(answer.status, 400);
        // A change log claiming 1,000 entries in three bytes.
        QCOMPARE(answer.Error(), QStringLiteral("Das Datenpaket des Servers ist beschädigt (Länge)."));
    }

    void endsWithinASecondOfTerminate()
    {
        QProcess curl;
        curl.start(
            "curl",
            {"-s", "--cacert", FServer->CaFile(), "-u", "praxis@ps-nord.de:zqdemo",
             QStringLiteral("https://127.0.0.1:%1/datasnap/rest/TFFunctionsDatabase/getOneTable/Customer/%2/")
                 .arg(FServer->RestPort())
                 .arg(QString::fromLatin1(percentEncoded("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT "
                                                         "x+1 FROM c) SELECT count(*) FROM c")))});
        QVERIFY(curl.waitForStarted());
        QVERIFY(ProcessState::WaitUntilBusy(FServer->Process().processId(), 200));
        FServer->Process().terminate();
        QVERIFY(FServer->Process().waitForFinished(2000));
        QVERIFY(curl.waitForFinished(10000));
    }
};

QTEST_GUILESS_MAIN(TestServerHardening)
#include "tst_serverhardening.moc"
