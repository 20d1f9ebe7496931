/*
 * Exercises the REST client against two kinds of peer. TRequestRecorder is a local socket server
 * that records raw requests and replies with whatever bytes a test sets. TServerFixture is a
 * running server with demo data and per-user rights. Recorder tests check the bytes the client
 * sends, how it parses each HTTP/1.1 answer form, and how session ids and failures become
 * ERestError kinds; fixture tests check what the server refuses and what each user may read or
 * write. The fixture is created once and shared, so data written by one test remains for the later
 * ones, which run in declaration order.
 */
#include "platform/data/PacketCodec.h"
#include "platform/rest/RestConnection.h"
#include "platform/rest/RestError.h"
#include "server/ZQServerFunctions.h"
#include "tests/testsupport/ServerFixture.h"
#include "tests/testsupport/Tinyproxy.h"
#include "util/ZQError.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A loopback HTTP endpoint that keeps the raw requests it gets and answers each with a fixed answer.
class TRequestRecorder : public QObject
{
public:
    QByteArray answer =
        Answer("200 OK", "Pragma: dssession=REC-1,dssessionexpires=1\r\n", "{\"result\":[\"\"]}");
    // When set, each socket is closed right after its answer, so the client must open a new
    // connection for its next call.
    bool closeAfterAnswer = false;
    // Each complete request, headers and body, in arrival order.
    QList<QByteArray> requests;
    // Counts accepted sockets, which shows whether the client reused a connection or opened a new
    // one.
    int connections = 0;

    TRequestRecorder()
    {
        // Listens on a free port chosen by the system; Aim reads it back.
        FServer.listen(QHostAddress::LocalHost);
        connect(&FServer, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = FServer.nextPendingConnection();
            ++connections;
            // Every socket feeds the same buffer, and an answer goes out only once a whole request
            // is in it.
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
        });
    }

    // Points a connection at this endpoint, over plain HTTP.
    void Aim(TRestConnection& AConnection) const
    {
        AConnection.Protocol = QStringLiteral("http");
        AConnection.Host = QStringLiteral("127.0.0.1");
        AConnection.Port = FServer.serverPort();
    }

    // Builds a full response whose Content-Length is the body's size, e.g. the 15-byte body
    // {"result":[""]} gives "Content-Length: 15".
    static QByteArray Answer(const QByteArray& AStatus, const QByteArray& AHeaders, const QByteArray& ABody)
    {
        return "HTTP/1.1 " + AStatus + "\r\n" + AHeaders +
               "Content-Length: " + QByteArray::number(ABody.size()) + "\r\n\r\n" + ABody;
    }

private:
    // Collects bytes until the blank line ending the headers is in, takes the body length from a
    // Content-Length header (0 when there is none), then waits until the body is complete too.
    // With the headers ending at index 100 and Content-Length 10, the request is the first 100 + 4
    // + 10 = 114 bytes; those are stored, cut from the buffer, and one answer is written.
    void Read(QTcpSocket* ASocket)
    {
        FBuffer += ASocket->readAll();
        const qsizetype headerEnd = FBuffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        qsizetype length = 0;
        for (const QByteArray& line : FBuffer.left(headerEnd).split('\n')) {
            // Header names match in any letter case; 15 is the length of "content-length:", so
            // what follows is the value.
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        if (FBuffer.size() < headerEnd + 4 + length)
            return;
        requests << FBuffer.left(headerEnd + 4 + length);
        FBuffer.remove(0, headerEnd + 4 + length);
        ASocket->write(answer);
        if (closeAfterAnswer)
            ASocket->disconnectFromHost();
    }

    QTcpServer FServer;
    QByteArray FBuffer;
};

// Returns the trimmed value of the first line whose name matches AName in any letter case, or an
// empty array when none does; trimming also drops the carriage return left by splitting at line
// feeds.
QByteArray headerOf(const QByteArray& ARequest, const QByteArray& AName)
{
    for (const QByteArray& line : ARequest.split('\n')) {
        if (line.toLower().startsWith(AName.toLower() + ':'))
            return line.mid(AName.size() + 1).trimmed();
    }
    return {};
}

} // namespace

// The REST protocol on the wire, and the rules the stand-in server enforces.
class TestRestProtocol : public QObject
{
    Q_OBJECT

private:
    // Created once for the whole test case; every connection and every direct SQL statement in
    // these tests goes to this one server.
    std::unique_ptr<TServerFixture> FServer;

    // A connection logged in as AEmail.
    std::unique_ptr<TRestConnection> connectionFor(const QString& AEmail)
    {
        return FServer->ConnectionFor(AEmail);
    }

    // Runs one SELECT through getOneTable and returns the rows of the answer's first data set, or
    // no rows when the answer holds no data set.
    TDataSetRows read(TRestConnection& AConnection, const QString& ATable, const QString& ASql)
    {
        TFFunctionsDatabaseClient functions(AConnection);
        const TDecodedDataSetList sets = functions.getOneTable(ATable, ASql);
        return sets.isEmpty() ? TDataSetRows() : sets.first().second.ToRows();
    }

    // Sends one change log for one table; the tests take an empty answer as accepted and any text
    // as the server's refusal.
    QString post(TRestConnection& AConnection, const QString& ATable, const TChangeLog& ALog)
    {
        return TFFunctionsDatabaseClient(AConnection).postSelecedTable(ATable, {{ATable, ALog}});
    }

    // Reads a single value through a fresh staff connection, which sees every customer, so checks
    // are not narrowed by the rights of the user under test; yields a null QVariant when no row
    // comes back.
    QVariant valueOf(const QString& ASql)
    {
        auto staff = connectionFor(QStringLiteral("zqxtadmin@zq-software.de"));
        const TDataSetRows rows = read(*staff, QStringLiteral("Customer"), ASql);
        return rows.rows.isEmpty() ? QVariant() : rows.rows.first().first();
    }

private slots:
    void initTestCase()
    {
        FServer = std::make_unique<TServerFixture>();
        // A failure here stops the whole case with the fixture's message, since every test that
        // uses the server would fail anyway.
        QVERIFY2(FServer->Error().isEmpty(), qPrintable(FServer->Error()));
    }

    // Checks the bytes sent for a POST and a GET, and how the session id is taken from, kept
    // across and dropped after answers.
    void requestsOnTheWire()
    {
        TRequestRecorder recorder;
        TRestConnection connection;
        recorder.Aim(connection);
        connection.SetUserName(QStringLiteral("anna@zq.de"));
        connection.SetPassword(QStringLiteral("g:heim"));
        TFFunctionsDatabaseClient functions(connection);

        QCOMPARE(functions.postSelecedTable(QStringLiteral("Customer"), {{"Customer", {}}}), QString());
        QCOMPARE(connection.SessionId(), QStringLiteral("REC-1"));
        recorder.answer = TRequestRecorder::Answer("200 OK", {}, "{\"result\":[\"\"]}");
        functions.postError(QStringLiteral("a b/c?d%e.f"), QStringLiteral("x"));
        QCOMPARE(connection.SessionId(), QStringLiteral("REC-1")); // no Pragma: the id stays
        // Calls to two methods prepared two commands; a second postError call with another
        // argument reuses its prepared command, so the count stays 2.
        QCOMPARE(functions.PreparedCommands(), 2);
        functions.postError(QStringLiteral("again"), QStringLiteral("x"));
        QCOMPARE(functions.PreparedCommands(), 2);

        // The post and the two postError calls, in that order.
        QCOMPARE(recorder.requests.size(), 3);
        const QByteArray post = recorder.requests[0];
        QVERIFY2(post.startsWith(
                     "POST /datasnap/rest/TFFunctionsDatabase/%22postSelecedTable%22/Customer/ HTTP/1.1\r\n"),
                 post.constData());
        // Basic authentication over user name, colon and password, base64-encoded; the colon
        // inside the password goes in as it is.
        QCOMPARE(headerOf(post, "Authorization"), "Basic " + QByteArray("anna@zq.de:g:heim").toBase64());
        QCOMPARE(headerOf(post, "Accept"), QByteArray("application/JSON"));
        QCOMPARE(headerOf(post, "Content-Type"), QByteArray("text/plain;charset=UTF-8"));
        QCOMPARE(headerOf(post, "If-Modified-Since"), QByteArray("Mon, 1 Oct 1990 05:00:00 GMT"));
        QCOMPARE(headerOf(post, "Pragma"), QByteArray());
        // The body is a JSON object keyed by the table name.
        QVERIFY(post.endsWith("}") && post.contains("\r\n\r\n{\"Customer\":\""));

        const QByteArray get = recorder.requests[1];
        // Each argument becomes one path segment ending in a slash, percent-encoded down to the
        // dot, so a space, slash, question mark, percent sign or dot cannot change the path.
        QVERIFY2(
            get.startsWith(
                "GET /datasnap/rest/TFFunctionsDatabase/postError/a%20b%2Fc%3Fd%25e%2Ef/x/ HTTP/1.1\r\n"),
            get.constData());
        // Later requests name the session taken from the first answer.
        QCOMPARE(headerOf(get, "Pragma"), QByteArray("dssession=REC-1"));

        // A failure status drops the session id and carries the status line and the server's text.
        recorder.answer = TRequestRecorder::Answer("403 Forbidden", {}, "{\"error\":\"Nicht hier.\"}");
        try {
            functions.postError(QStringLiteral("x"), QStringLiteral("y"));
            QFAIL("a 403 answer is an error");
        } catch (const ERestError& error) {
            QCOMPARE(error.Message(), QStringLiteral("HTTP/1.1 403 Forbidden:\r\nNicht hier."));
            QCOMPARE(error.Status(), 403);
        }
        QVERIFY(connection.SessionId().isEmpty());
    }

    void argumentsArriveUnchanged_data()
    {
        // Texts a URL would otherwise normalise or split: dot segments, an already encoded dot,
        // both slashes, a space, a non-ASCII letter and a character outside the Basic Multilingual
        // Plane.
        QTest::addColumn<QString>("text");
        for (const char* text :
             {".", "..", "a.b", "%2E", "/", "\\", " ", "ü", "\U0001F600", "../getUserID", "..."})
            QTest::newRow(text) << QString::fromUtf8(text);
    }

    // Each text argument is one path segment that the server reads back exactly: dot segments are neither
    // collapsed nor taken for a path.
    void argumentsArriveUnchanged()
    {
        // The name of the answer's single data set shows what the server received as the table
        // argument, and it must equal the text sent.
        QFETCH(QString, text);
        auto connection = connectionFor(QStringLiteral("admin@ps-nord.de"));
        const TDecodedDataSetList sets =
            TFFunctionsDatabaseClient(*connection).getOneTable(text, QStringLiteral("SELECT 1 AS x"));
        QCOMPARE(sets.size(), 1);
        QCOMPARE(sets.first().first, text);
    }

    // The first data set of an answer is the first in its text, not the first key in sorted order.
    void firstDataSetIsFirstInTheText()
    {
        TRequestRecorder recorder;
        TRestConnection connection;
        recorder.Aim(connection);
        TDataSetRows zeta;
        zeta.fields = {{"id", TFieldType::Integer, true}};
        zeta.rows = {{7}};
        // Zeta holds one row with id 7, and Alpha is empty; reading the answer as a key-sorted
        // JSON object would put Alpha first.
        const QByteArray packet = PacketCodec::EncodeDataSet(zeta);
        const QByteArray empty = PacketCodec::EncodeDataSet({});
        recorder.answer = TRequestRecorder::Answer(
            "200 OK", {}, "{\"result\":[{\"Zeta\":\"" + packet + "\",\"Alpha\":\"" + empty + "\"}]}");
        const TDecodedDataSetList sets =
            TFFunctionsDatabaseClient(connection).getOneTable(QStringLiteral("Zeta"), QStringLiteral("x"));
        // Both data sets come back, with Zeta first and its row decoded as it was encoded.
        QCOMPARE(sets.size(), 2);
        QCOMPARE(sets.first().first, QStringLiteral("Zeta"));
        QCOMPARE(sets.first().second.ToRows(), zeta);
    }

    void answersOfEveryForm_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("close");
        QTest::addColumn<QString>("result"); // or the start of the error
        QTest::addColumn<QString>("kind");   // of the failure: transport, status, refusal, expired
        // Each row's answer is sent for both calls of the test; a transport error is matched by
        // the start of its message, any other error by its whole message.
        const QByteArray ok = "{\"result\":[\"fine\"]}";
        QTest::newRow("length") << TRequestRecorder::Answer("200 OK", {}, ok) << false << "fine"
                                << "";
        // Chunks of 5 and 0xe = 14 bytes, the first with an extension, join to the same body as in
        // "length"; the trailer after the zero-sized chunk must be read and passed over.
        QTest::newRow("chunked with trailer")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;x=1\r\n{\"res\r\ne\r\n"
                          "ult\":[\"fine\"]}\r\n0\r\nX-Trailer: 1\r\n\r\n")
            << false << "fine"
            << "";
        QTest::newRow("closed after the answer")
            << TRequestRecorder::Answer("200 OK", {}, ok) << true << "fine"
            << "";
        // Neither a length nor chunks: the body ends when the server closes the connection.
        QTest::newRow("until the end of the connection")
            << QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n") + ok << true << "fine"
            << "";
        // An empty answer writes nothing, so the client waits out its 1000 ms timeout.
        QTest::newRow("no answer at all")
            << QByteArray() << false << "Error in request execution: Operation timed out"
            << "transport";
        QTest::newRow("not HTTP") << QByteArray("garbage\r\n\r\n") << false
                                  << "Error in request execution: The server's answer is damaged"
                                  << "transport";
        // The connection closes after 2 of the 99 announced bytes; only the common start of the
        // message is checked.
        QTest::newRow("a length beyond the body, then the end")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 99\r\n\r\n{}") << true
            << "Error in request execution: "
            << "transport";
        // More than the client holds: refused at once in German, without reading it.
        const QString tooLarge = QStringLiteral("Error in request execution: Die Antwort des Servers ist "
                                                "größer als 256 MiB und wird nicht angenommen.");
        // 268435457 is one byte more than 256 MiB, which is 268435456 bytes.
        QTest::newRow("a length beyond the bound")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 268435457\r\n\r\n{}") << true << tooLarge
            << "transport";
        // The chunk size is hexadecimal, so 10000001 means the same 268435457 bytes.
        QTest::newRow("a chunk beyond the bound")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10000001\r\n{}") << true
            << tooLarge << "transport";
        // 5000 digits with no line end: the size line is taken as damaged rather than waited for.
        QTest::newRow("a chunk size line without end")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n") + QByteArray(5000, '1')
            << true << "Error in request execution: The server's answer is damaged"
            << "transport";
        // Failure statuses, by what the answer says.
        QTest::newRow("a proxy's bare status")
            << TRequestRecorder::Answer("502 Bad Gateway", "Content-Type: text/html\r\n", "<html>down</html>")
            << false << "HTTP/1.1 502 Bad Gateway"
            << "status";
        // A JSON body with an error text makes the message the status line, a colon, a line break
        // and that text; the 502 above has no such text, so its message is the status line alone.
        QTest::newRow("a refusal in the server's words")
            << TRequestRecorder::Answer("500 Internal Server Error", {}, "{\"error\":\"Nein.\"}") << false
            << "HTTP/1.1 500 Internal Server Error:\r\nNein."
            << "refusal";
        // A SessionExpired member instead of error marks the failure as an expired session, with
        // the same message layout.
        QTest::newRow("an expired session")
            << TRequestRecorder::Answer("403 Forbidden", {}, "{\"SessionExpired\":\"Session S expired\"}")
            << false << "HTTP/1.1 403 Forbidden:\r\nSession S expired"
            << "expired";
    }

    // The client reads every answer form of HTTP/1.1, calls twice over a kept (or renewed) connection, and
    // reports a broken or missing answer as a request without answer.
    void answersOfEveryForm()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, close);
        QFETCH(QString, result);
        QFETCH(QString, kind);
        TRequestRecorder recorder;
        recorder.answer = answer;
        recorder.closeAfterAnswer = close;
        TRestConnection connection;
        recorder.Aim(connection);
        // A short timeout keeps the rows that must time out at about one second per call.
        connection.TimeoutMilliseconds = 1000;
        TFFunctionsDatabaseClient functions(connection);
        // The second call shows that the connection, whether kept or closed by the recorder, still
        // serves the next request.
        for (int call = 0; call < 2; ++call) {
            try {
                QCOMPARE(functions.getUserID(), result);
                // Reached only on success, which only rows with an empty failure kind expect.
                QVERIFY(kind.isEmpty());
            } catch (const ERestTransportError& error) {
                QVERIFY2(error.Message().startsWith(result), qPrintable(error.Message()));
                QCOMPARE(kind, QStringLiteral("transport"));
            } catch (const ERestError& error) {
                QCOMPARE(error.Message(), result);
                // The transport kind is not in this map, so a transport row that throws a plain
                // ERestError fails here.
                static const QMap<QString, ERestError::TKind> kinds = {
                    {"status", ERestError::TKind::Status},
                    {"refusal", ERestError::TKind::Refusal},
                    {"expired", ERestError::TKind::SessionExpired}};
                QVERIFY(kinds.contains(kind));
                QCOMPARE(error.Kind(), kinds.value(kind));
            }
        }
    }

    // A connection given up in the middle of an answer is not used again: its rest is no answer to the next.
    void aTimedOutConnectionIsDropped()
    {
        TRequestRecorder recorder;
        // Announces 40 body bytes but sends only one and keeps the socket open, so the client
        // times out in the middle of the answer.
        recorder.answer = "HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n{";
        TRestConnection connection;
        recorder.Aim(connection);
        connection.TimeoutMilliseconds = 500;
        TFFunctionsDatabaseClient functions(connection);
        QVERIFY_THROWS_EXCEPTION(EZQError, functions.getUserID());
        recorder.answer = TRequestRecorder::Answer("200 OK", {}, "{\"result\":[\"fine\"]}");
        QCOMPARE(functions.getUserID(), QStringLiteral("fine"));
        // Two sockets: the second call opened a new connection, whereas on the old one the new
        // answer would have been read as the rest of the first body.
        QCOMPARE(recorder.connections, 2);
    }

    void certificatesAreChecked()
    {
        TRestConnection connection;
        connection.Host = QStringLiteral("127.0.0.1");
        connection.Port = FServer->RestPort(); // without the stand-in's certificate authority
        connection.SetUserName(QStringLiteral("admin@ps-nord.de"));
        connection.SetPassword(QLatin1String(TServerFixture::DemoPassword));
        try {
            TFFunctionsMainClient(connection).Connected();
            QFAIL("an unknown certificate authority is refused");
        } catch (const EZQError& error) {
            // The refusal must come from the request itself, reported with the transport prefix,
            // not as an HTTP status from the server.
            QVERIFY2(error.Message().startsWith(QStringLiteral("Error in request execution: ")),
                     qPrintable(error.Message()));
        }
    }

    // Through a real HTTP proxy (tinyproxy) with its credentials; wrong ones are a request without answer.
    void callsGoThroughAnHttpProxy()
    {
        // Starts a proxy that forwards to the fixture's REST port; its user and password are the
        // ones the connection is given below.
        const TTinyproxy proxy(FServer->RestPort());
        QVERIFY2(proxy.Error().isEmpty(), qPrintable(proxy.Error()));
        auto connection = connectionFor(QStringLiteral("admin@ps-nord.de"));
        connection->SetProxy(QStringLiteral("127.0.0.1"), proxy.Port(), QLatin1String(TTinyproxy::User),
                             QLatin1String(TTinyproxy::Password));
        QVERIFY(TFFunctionsMainClient(*connection).Connected());
        // Five customers, the same count this user reads directly in
        // usersReadOnlyWhatTheirRightAllows.
        QCOMPARE(read(*connection, QStringLiteral("Customer"), QStringLiteral("SELECT * FROM Customer"))
                     .rows.size(),
                 5);
        // The proxy's log must show a CONNECT tunnel to the server's port, so the calls did not go
        // around it.
        QVERIFY2(proxy.Log().contains(QStringLiteral("CONNECT 127.0.0.1:%1").arg(FServer->RestPort())),
                 qPrintable(proxy.Log()));
        connection->SetProxy(QStringLiteral("127.0.0.1"), proxy.Port(), QLatin1String(TTinyproxy::User),
                             QStringLiteral("falsch"));
        // With a wrong proxy password the call fails with EZQError.
        QVERIFY_THROWS_EXCEPTION(EZQError, TFFunctionsMainClient(*connection).Connected());
    }

    // A wrong password is a refusal; a session ended by Disconnect is reported as expired, its id
    // is dropped, and the next call logs in again with the stored credentials.
    void refusedLoginsAndExpiredSessions()
    {
        auto connection = connectionFor(QStringLiteral("admin@ps-nord.de"));
        connection->SetPassword(QStringLiteral("falsch"));
        try {
            TFFunctionsMainClient(*connection).Connected();
            QFAIL("a wrong password is refused");
        } catch (const ERestError& error) {
            QCOMPARE(error.Message(),
                     QStringLiteral("HTTP/1.1 403 Forbidden:\r\nBenutzername oder Passwort ist falsch."));
            QCOMPARE(error.Kind(), ERestError::TKind::Refusal);
        }

        connection->SetPassword(QLatin1String(TServerFixture::DemoPassword));
        QVERIFY(TFFunctionsMainClient(*connection).Connected());
        QVERIFY(!connection->SessionId().isEmpty());
        // Ends the session on the server while the connection keeps its id.
        TFFunctionsMainClient(*connection).Disconnect();
        // An ended session is reported as expired, which clients answer with a new one.
        try {
            TFFunctionsMainClient(*connection).Connected();
            QFAIL("an ended session is refused");
        } catch (const ERestError& error) {
            QCOMPARE(error.Status(), 403);
            QCOMPARE(error.Kind(), ERestError::TKind::SessionExpired);
            QVERIFY2(error.Message().contains(QStringLiteral("Session")) &&
                         error.Message().contains(QStringLiteral("expired")),
                     qPrintable(error.Message()));
        }
        // The expired answer cleared the id, so the following call starts a new session.
        QVERIFY(connection->SessionId().isEmpty());
        QVERIFY(TFFunctionsMainClient(*connection).Connected());
    }

    // Every statement here must be refused: a second statement, anything but SELECT, the table
    // behind the view, the schema, the error log, empty text and text that is not SQL.
    void onlySingleReadOnlySelectsRun_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("second statement") << "SELECT * FROM Customer; DELETE FROM Customer";
        QTest::newRow("second select") << "SELECT 1; SELECT 2";
        QTest::newRow("delete") << "DELETE FROM Customer";
        QTest::newRow("update") << "UPDATE Customer SET city='x'";
        QTest::newRow("insert") << "INSERT INTO Customer (customername) VALUES ('x')";
        QTest::newRow("pragma") << "PRAGMA table_info(Customer)";
        QTest::newRow("attach") << "ATTACH DATABASE '/tmp/x.db' AS x";
        QTest::newRow("the table behind the view") << "SELECT * FROM main.Customer";
        QTest::newRow("schema") << "SELECT sql FROM sqlite_master";
        QTest::newRow("error log") << "SELECT * FROM ErrorLog";
        QTest::newRow("empty") << "";
        QTest::newRow("not SQL") << "hello";
    }

    void onlySingleReadOnlySelectsRun()
    {
        QFETCH(QString, sql);
        auto connection = connectionFor(QStringLiteral("zqxtadmin@zq-software.de"));
        // Counted before and after through valueOf, so a DELETE that ran despite the error would
        // show.
        const qint64 customers = valueOf(QStringLiteral("SELECT count(*) FROM Customer")).toLongLong();
        try {
            read(*connection, QStringLiteral("Customer"), sql);
            QFAIL("the statement must be refused");
        } catch (const ERestError& error) {
            QCOMPARE(error.Status(), 500);
        }
        QCOMPARE(valueOf(QStringLiteral("SELECT count(*) FROM Customer")).toLongLong(), customers);
        // Customer 1's city must still be set, which an UPDATE of the city would have broken.
        QVERIFY(!valueOf(QStringLiteral("SELECT city FROM Customer WHERE id=1")).toString().isEmpty());
    }

    // Row counts per user show the rights applied to their SELECTs, whatever the SQL asks for; a
    // subquery over Customer still sees only the partner's own organisation.
    void usersReadOnlyWhatTheirRightAllows_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("rows");
        QTest::newRow("partner admin: own customers") << "admin@ps-nord.de"
                                                      << "SELECT * FROM Customer" << 5;
        QTest::newRow("partner: no other organisation's customer")
            << "standard@ps-nord.de"
            << "SELECT * FROM Customer WHERE orga_id=3" << 0;
        QTest::newRow("practice user: assigned customers") << "praxis@ps-nord.de"
                                                           << "SELECT * FROM Customer" << 2;
        QTest::newRow("practice user: own assignments") << "praxis@ps-nord.de"
                                                        << "SELECT * FROM Concustomeruser" << 2;
        QTest::newRow("partner: own organisation") << "admin@medipartner.de"
                                                   << "SELECT * FROM Orga" << 1;
        QTest::newRow("partner: own releases") << "admin@medipartner.de"
                                               << "SELECT * FROM Conupversionpraxis" << 0;
        QTest::newRow("partner: subquery cannot escape")
            << "admin@medipartner.de"
            << "SELECT * FROM Orga WHERE id IN (SELECT orga_id FROM Customer)" << 1;
        QTest::newRow("staff: everything") << "abrechnung@zq-software.de"
                                           << "SELECT * FROM Customer" << 7;
        QTest::newRow("catalogues for all") << "praxis@ps-nord.de"
                                            << "SELECT * FROM Software" << 3;
    }

    void usersReadOnlyWhatTheirRightAllows()
    {
        QFETCH(QString, email);
        QFETCH(QString, sql);
        QFETCH(int, rows);
        auto connection = connectionFor(email);
        // The table name passed is Customer for every row, so the SQL and the user's rights alone
        // decide what is read.
        QCOMPARE(read(*connection, QStringLiteral("Customer"), sql).rows.size(), rows);
    }

    void passwordHashesStayOnTheServer()
    {
        auto connection = connectionFor(QStringLiteral("zqxtadmin@zq-software.de"));
        const TDataSetRows users = read(*connection, QStringLiteral("Orgauser"),
                                        QStringLiteral("SELECT id, password FROM Orgauser"));
        // Eight users; only the row with id 1 returns a 13-character password value, and every
        // other row returns an empty one.
        QCOMPARE(users.rows.size(), 8);
        for (const TRowValues& row : users.rows)
            QCOMPARE(row[1].toString().size(), row[0].toInt() == 1 ? 13 : 0);
    }

    void writesFollowTheRights()
    {
        auto partner = connectionFor(QStringLiteral("admin@ps-nord.de"));
        const QString before = valueOf(QStringLiteral("SELECT city FROM Customer WHERE id=6")).toString();
        // Another organisation's customer, a table clients only read, a column that does not exist. Another
        // organisation's row and a row that does not exist get the same answer: no id is given away.
        const QString foreign =
            post(*partner, "Customer", {FServer->ChangeOf("Customer", 6, {{"city", "Kiel"}})});
        // The refusal of another organisation's row contains "nicht zugänglich"; the next three
        // calls must return exactly this text.
        QVERIFY2(foreign.contains("nicht zugänglich"), qPrintable(foreign));
        QCOMPARE(post(*partner, "Customer", {FServer->ChangeOf("Customer", 99999, {{"city", "Kiel"}})}),
                 foreign);
        QCOMPARE(post(*partner, "Customer", {FServer->DeletionOf("Customer", 6)}), foreign);
        QCOMPARE(post(*partner, "Customer", {FServer->DeletionOf("Customer", 99999)}), foreign);
        // An e-mail address another organisation uses: refused in the user's words, naming no table.
        QCOMPARE(
            post(*partner, "Orgauser",
                 {{TDelta::TKind::Insert, {}, {{"email", "ADMIN@medipartner.de"}, {"name", "Doppelt"}}, {}}}),
            QStringLiteral("Diese E-Mail-Adresse kann nicht verwendet werden. Bitte eine andere eingeben."));
        // Orga is a table clients only read, so changing organisation 2 is refused.
        QVERIFY(
            post(*partner, "Orga", {FServer->ChangeOf("Orga", 2, {{"name", "x"}})}).contains("kann nicht"));
        // The unknown column is named in the answer.
        QVERIFY(post(*partner, "Customer", {FServer->ChangeOf("Customer", 1, {{"nosuch", "x"}})})
                    .contains("nosuch"));
        // None of the refused posts changed customer 6.
        QCOMPARE(valueOf(QStringLiteral("SELECT city FROM Customer WHERE id=6")).toString(), before);

        // Moving a customer out of the organisation, and granting a staff right, are refused.
        QVERIFY(!post(*partner, "Customer", {FServer->ChangeOf("Customer", 2, {{"orga_id", 3}})}).isEmpty());
        // A partner admin must not give a user a staff right.
        QVERIFY(!post(*partner, "Orgauser", {FServer->ChangeOf("Orgauser", 6, {{"rights", "ZQXTADMIN"}})})
                     .isEmpty());
        auto standard = connectionFor(QStringLiteral("standard@ps-nord.de"));
        // Nor may a standard user raise a right.
        QVERIFY(!post(*standard, "Orgauser", {FServer->ChangeOf("Orgauser", 6, {{"rights", "ADMIN"}})})
                     .isEmpty());
        // From the same user, a change of the name alone is accepted.
        QCOMPARE(post(*standard, "Orgauser", {FServer->ChangeOf("Orgauser", 6, {{"name", "Stefan S."}})}),
                 QString());
        // The rights column still holds STANDARD after all three attempts.
        QCOMPARE(valueOf(QStringLiteral("SELECT rights FROM Orgauser WHERE id=6")).toString(),
                 QStringLiteral("STANDARD"));
    }

    // Sends an insert together with a change of customer 7 that is refused, and the insert must
    // not remain. The same insert sent alone is then accepted, leaving one more customer for the
    // later tests.
    void aChangeLogTakesEffectWholeOrNotAtAll()
    {
        auto partner = connectionFor(QStringLiteral("admin@ps-nord.de"));
        const qint64 customers = valueOf(QStringLiteral("SELECT count(*) FROM Customer")).toLongLong();
        const TDelta insert{
            TDelta::TKind::Insert,
            {},
            {{"customername", "Neu"}, {"street", "s"}, {"postcode", "1"}, {"city", "c"}, {"orga_id", 2}},
            {}};
        QVERIFY(
            !post(*partner, "Customer", {insert, {TDelta::TKind::Modify, 7, {{"city", "x"}}, {}}}).isEmpty());
        QCOMPARE(valueOf(QStringLiteral("SELECT count(*) FROM Customer")).toLongLong(), customers);
        QCOMPARE(post(*partner, "Customer", {insert}), QString());
        QCOMPARE(valueOf(QStringLiteral("SELECT count(*) FROM Customer")).toLongLong(), customers + 1);
    }

    // A change writes only the columns it names, so what another user changed meanwhile stays.
    void changesWriteOnlyTheirColumns()
    {
        auto first = connectionFor(QStringLiteral("admin@ps-nord.de"));
        auto second = connectionFor(QStringLiteral("standard@ps-nord.de"));
        // The first change names phone with its original; the second, from another user, names
        // only email.
        QCOMPARE(post(*first, "Customer",
                      {{TDelta::TKind::Modify, 4, {{"phone", "111"}}, {{"phone", "0451 3030"}}}}),
                 QString());
        QCOMPARE(post(*second, "Customer", {FServer->ChangeOf("Customer", 4, {{"email", "neu@adler.de"}})}),
                 QString());
        // Both values are present, so the second change did not write phone back.
        QCOMPARE(valueOf(QStringLiteral("SELECT phone || ' ' || email FROM Customer WHERE id=4")).toString(),
                 QStringLiteral("111 neu@adler.de"));
    }

    // The server does not rely on its callers: a change must carry the original of every column it changes
    // and a deletion the originals of every column, or another user's newer value would be lost.
    void nothingIsLostByLeavingOriginalsOut_data()
    {
        // Customer 4's name is changed before each row; a change needs the original of
        // customername equal to the current value, its key matched in any letter case, and a
        // deletion needs the originals of all columns.
        QTest::addColumn<int>("kind"); // TDelta::TKind
        QTest::addColumn<QVariantMap>("originals");
        QTest::addColumn<bool>("accepted");
        const QVariantMap current = {{"customername", "Praxis Dr. Adler (neu)"}};
        QTest::newRow("change without originals") << int(TDelta::TKind::Modify) << QVariantMap() << false;
        QTest::newRow("change with another column's original")
            << int(TDelta::TKind::Modify) << QVariantMap{{"phone", "0451 3030"}} << false;
        QTest::newRow("change with the original in another letter case")
            << int(TDelta::TKind::Modify) << QVariantMap{{"CustomerName", "Praxis Dr. Adler"}} << false;
        // The one accepted row: its original equals the current value.
        QTest::newRow("change from the current value, key in another letter case")
            << int(TDelta::TKind::Modify) << QVariantMap{{"CUSTOMERNAME", "Praxis Dr. Adler (neu)"}} << true;
        QTest::newRow("deletion without originals") << int(TDelta::TKind::Delete) << QVariantMap() << false;
        QTest::newRow("deletion with some originals")
            << int(TDelta::TKind::Delete) << QVariantMap{{"phone", "0451 3030"}, {"city", "Lübeck"}} << false;
    }

    void nothingIsLostByLeavingOriginalsOut()
    {
        QFETCH(int, kind);
        QFETCH(QVariantMap, originals);
        QFETCH(bool, accepted);
        // Makes the stored name differ from the original the demo data started with.
        FServer->Sql("UPDATE Customer SET customername='Praxis Dr. Adler (neu)' WHERE id=4");
        // Puts the name back whenever the function leaves, also after a failed check, so each row
        // starts from the same data.
        const auto restore = qScopeGuard(
            [&] { FServer->Sql("UPDATE Customer SET customername='Praxis Dr. Adler' WHERE id=4"); });
        auto partner = connectionFor(QStringLiteral("admin@ps-nord.de"));
        TDelta delta{TDelta::TKind(kind), 4, {}, originals};
        // Only a change carries new values; a deletion sends its originals alone.
        if (delta.kind == TDelta::TKind::Modify)
            delta.values = {{"customername", "Praxis Adler"}};
        const QString answer = post(*partner, "Customer", {delta});
        QCOMPARE(answer.isEmpty(), accepted);
        if (!accepted)
            QVERIFY2(answer.startsWith(
                         QStringLiteral("Der Datensatz wurde inzwischen von einem anderen Benutzer")),
                     qPrintable(answer));
        // A refused delta leaves the name as set above; the accepted change writes the new name.
        const QString expected =
            !accepted ? QStringLiteral("Praxis Dr. Adler (neu)") : QStringLiteral("Praxis Adler");
        QCOMPARE(valueOf(QStringLiteral("SELECT customername FROM Customer WHERE id=4")).toString(),
                 expected);
    }
};

QTEST_GUILESS_MAIN(TestRestProtocol)
#include "tst_restprotocol.moc"
