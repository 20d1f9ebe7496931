#include "standin/server/Certificates.h"
#include "standin/server/HttpBodyStream.h"
#include "standin/server/HttpListener.h"
#include "standin/server/HttpRequestParser.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr qsizetype AnswerBytes = 16 * 1024 * 1024;

enum class TAnswering
{
    AtOnce,
    Never,
    HeldBack, // as a refusal that slows down guessing
    BrokenOff // streamed, two pieces and then broken off, as a statement refused after its first rows
};

// A listener in this process, plain unless given TLS settings, with short deadlines and 16 connections,
// answering every request with AnswerBytes (at once unless a test says otherwise) and admitting large bodies
// as a test says.
class TServedListener
{
public:
    explicit TServedListener(qint64 ABudgetBytes, int ARequestMilliseconds = 1000,
                             std::optional<QSslConfiguration> ATls = std::nullopt)
        : FBudget(ABudgetBytes)
    {
        THttpLimits limits;
        limits.requestMilliseconds = ARequestMilliseconds;
        limits.idleMilliseconds = 300;
        limits.stallMilliseconds = 1000;
        FListener = std::make_unique<THttpListener>(
            std::move(ATls), limits,
            THttpHandlers{[this](quint64 AId, const THttpRequest&) { Answer(AId); },
                          [this](const THttpRequest&) {
                              return admit;
                          }},
            16, FBudget);
        FListener->listen(QHostAddress::LocalHost, 0);
    }

    quint16 Port() const { return FListener->serverPort(); }
    qint64 Held() const { return FBudget.Held(); }

    int handled = 0;
    // What the budget held as each request was handled: an answer not yet drained, a body read.
    QList<qint64> heldWhenHandled;
    bool admit = true;
    TAnswering answering = TAnswering::AtOnce;

private:
    void Answer(quint64 AId)
    {
        ++handled;
        heldWhenHandled << FBudget.Held();
        if (answering == TAnswering::Never)
            return;
        THttpResponse response;
        if (answering == TAnswering::BrokenOff) {
            response.bodyStream = std::make_shared<THttpBodyStream>();
            for (int piece = 0; piece < 2; ++piece)
                response.bodyStream->Write(QByteArray(THttpConnection::StreamPieceBytes, 'x'));
            response.bodyStream->End(false);
            FListener->Reply(AId, response);
            return;
        }
        response.body = QByteArray(AnswerBytes, 'x');
        if (answering == TAnswering::HeldBack)
            response.delayMilliseconds = 60000;
        FListener->Reply(AId, response);
    }

    THttpBudget FBudget;
    std::unique_ptr<THttpListener> FListener;
};

// A connection to the listener from a loopback address of its own.
std::unique_ptr<QTcpSocket> connectFrom(const char* AAddress, quint16 APort)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->bind(QHostAddress(QString::fromLatin1(AAddress)));
    socket->connectToHost(QHostAddress::LocalHost, APort);
    return socket;
}

qsizetype countUnconnected(const std::vector<std::unique_ptr<QTcpSocket>>& ASockets)
{
    return std::count_if(ASockets.begin(), ASockets.end(), [](const auto& ASocket) {
        return ASocket->state() == QAbstractSocket::UnconnectedState;
    });
}

// The paced client, started; the event loop keeps serving while it runs.
class TPacedClient
{
public:
    TPacedClient(quint16 APort, const QString& ARequest, int ACount, const QStringList& AOptions)
    {
        FProcess.start("python3", QStringList{QStringLiteral(PACED_CLIENT), QString::number(APort), ARequest,
                                              QString::number(ACount)} +
                                      AOptions);
    }

    // Waits until the client has sent its requests.
    void WaitUntilSent()
    {
        if (!QTest::qWaitFor([&] { return FProcess.readAllStandardError().contains("sent"); }, 20000))
            qFatal("the paced client sent nothing");
    }

    // The first status line and the bytes read, once the client ends.
    QPair<QString, qint64> Result()
    {
        if (!QTest::qWaitFor([&] { return FProcess.state() == QProcess::NotRunning; }, 60000))
            qFatal("the paced client did not end");
        const QStringList lines = QString::fromUtf8(FProcess.readAllStandardOutput()).trimmed().split('\n');
        return {lines.value(0), lines.value(1).toLongLong()};
    }

    // Whether the server answered before the client sent its body, once the client ends.
    bool BodyWithheld() { return FProcess.readAllStandardError().contains("body withheld"); }

private:
    QProcess FProcess;
};

const QString Get = QStringLiteral("GET /a HTTP/1.1\\r\\nHost: x\\r\\n\\r\\n");

} // namespace

// The HTTP layer of the stand-in under clients that read slowly, send ahead without reading, or announce
// large bodies: what the server holds, and that no answer is cut while it moves.
class TestHttpLayer : public QObject
{
    Q_OBJECT

private slots:
    // A request through a proxy names the whole address; the handlers see its path and query either way.
    void targetsBecomePathAndQuery_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("path"); // empty: refused with 400
        QTest::addRow("path") << QByteArray("/a/b?c=d") << QByteArray("/a/b?c=d");
        QTest::addRow("absolute") << QByteArray("http://news.zq.test:8080/News/x.html?q=1")
                                  << QByteArray("/News/x.html?q=1");
        QTest::addRow("absolute, scheme in capitals") << QByteArray("HTTPS://h/x") << QByteArray("/x");
        QTest::addRow("absolute without path") << QByteArray("http://h") << QByteArray("/");
        QTest::addRow("absolute, query only") << QByteArray("http://h?q") << QByteArray("/?q");
        QTest::addRow("no host") << QByteArray("http:///x") << QByteArray();
        QTest::addRow("other scheme") << QByteArray("ftp://h/x") << QByteArray();
        QTest::addRow("asterisk") << QByteArray("*") << QByteArray();
        QTest::addRow("relative") << QByteArray("a/b") << QByteArray();
    }

    void targetsBecomePathAndQuery()
    {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, path);
        THttpRequestParser parser(8192, 0);
        QByteArray bytes = "GET " + target + " HTTP/1.1\r\nHost: h\r\n\r\n";
        const THttpRequestParser::TState head = parser.Feed(bytes);
        if (path.isEmpty()) {
            QCOMPARE(head, THttpRequestParser::TState::Failed);
            QCOMPARE(parser.FailureStatus(), 400);
            return;
        }
        QCOMPARE(head, THttpRequestParser::TState::HeadComplete);
        QCOMPARE(parser.Head().target, path);
    }

    // Header values with a bare CR or a control character are refused; "Connection" is a list of options.
    void headerValues_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<int>("failure"); // 0: read
        QTest::addColumn<bool>("keepAlive");
        QTest::newRow("plain") << QByteArray("X-A: b") << 0 << true;
        QTest::newRow("bare CR in a value") << QByteArray("X-A: b\rc") << 400 << false;
        QTest::newRow("NUL in a value") << QByteArray("X-A: b\0c", 9) << 400 << false;
        QTest::newRow("tab in a value") << QByteArray("X-A: b\tc") << 0 << true;
        QTest::newRow("close") << QByteArray("Connection: close") << 0 << false;
        QTest::newRow("close among others") << QByteArray("Connection: close, x") << 0 << false;
        QTest::newRow("close after others") << QByteArray("Connection: Upgrade,  CLOSE") << 0 << false;
        QTest::newRow("keep-alive") << QByteArray("Connection: keep-alive") << 0 << true;
    }

    void headerValues()
    {
        QFETCH(QByteArray, header);
        QFETCH(int, failure);
        QFETCH(bool, keepAlive);
        THttpRequestParser parser(8192, 0);
        QByteArray bytes = "GET / HTTP/1.1\r\nHost: h\r\n" + header + "\r\n\r\n";
        const THttpRequestParser::TState head = parser.Feed(bytes);
        if (failure) {
            QCOMPARE(head, THttpRequestParser::TState::Failed);
            QCOMPARE(parser.FailureStatus(), failure);
            return;
        }
        QCOMPARE(head, THttpRequestParser::TState::HeadComplete);
        QCOMPARE(parser.KeepAlive(), keepAlive);
    }

    // A head that arrives in pieces is found wherever its end falls between them.
    void headsInPiecesAreFound_data()
    {
        QTest::addColumn<int>("pieceBytes");
        for (const int bytes : {1, 2, 3, 5, 64})
            QTest::addRow("%d bytes", bytes) << bytes;
    }

    void headsInPiecesAreFound()
    {
        QFETCH(int, pieceBytes);
        const QByteArray request =
            "GET /a/b HTTP/1.1\r\nHost: h\r\nX-A: " + QByteArray(100, 'x') + "\r\n\r\nNEXT";
        THttpRequestParser parser(8192, 0);
        QByteArray buffer;
        THttpRequestParser::TState state = THttpRequestParser::TState::Incomplete;
        for (qsizetype at = 0; at < request.size() && state == THttpRequestParser::TState::Incomplete;
             at += pieceBytes) {
            buffer += request.mid(at, pieceBytes);
            state = parser.Feed(buffer);
        }
        QCOMPARE(state, THttpRequestParser::TState::HeadComplete);
        QCOMPARE(parser.Head().target, QByteArray("/a/b"));
        QVERIFY(QByteArray("NEXT").startsWith(buffer));
    }

    // The deadline while an answer is sent measures progress: a slow reader gets all of it, a reader that
    // stops is cut.
    void answersAreCutOnlyWhenTheyStall_data()
    {
        QTest::addColumn<QStringList>("pace");
        QTest::addColumn<bool>("whole");
        QTest::addRow("64 KiB every 10 ms") << QStringList{"--piece", "65536", "--interval-ms", "10"} << true;
        QTest::addRow("silent for 2.5 s") << QStringList{"--pause-ms", "2500"} << false;
    }

    void answersAreCutOnlyWhenTheyStall()
    {
        QFETCH(QStringList, pace);
        QFETCH(bool, whole);
        TServedListener server(64 * 1024 * 1024);
        TPacedClient client(server.Port(), Get, 1, QStringList{"--rcvbuf", "65536"} + pace);
        const auto [status, bytes] = client.Result();
        QCOMPARE(status, QStringLiteral("HTTP/1.1 200 OK"));
        QCOMPARE(bytes > AnswerBytes, whole);
        QTRY_COMPARE(server.Held(), 0);
    }

    // The second piece of a broken-off answer is taken while the TLS socket reports the first one written;
    // the connection is cut there, and the server stays up to answer the next request.
    void anAnswerBrokenOffOverTlsIsCut()
    {
        QTemporaryDir folder;
        TServedListener server(64 * 1024 * 1024, 1000, Certificates::ServerTls(folder.path()));
        // curl's exit code, while this process's event loop serves it.
        const auto fetch = [&] {
            QProcess curl;
            curl.start("curl",
                       {"-s", "-o", "/dev/null", "--max-time", "20", "--cacert", folder.filePath("ca.pem"),
                        QStringLiteral("https://127.0.0.1:%1/a").arg(server.Port())});
            return QTest::qWaitFor([&] { return curl.state() == QProcess::NotRunning; }, 30000)
                       ? curl.exitCode()
                       : -1;
        };
        server.answering = TAnswering::BrokenOff;
        const int cut = fetch();
        // Cut: what was sent ends before the last chunk (18) or nothing came (52); never whole, never
        // waiting.
        QVERIFY2(cut == 18 || cut == 52, qPrintable(QString::number(cut)));
        server.answering = TAnswering::AtOnce;
        QCOMPARE(fetch(), 0);
    }

    // Requests sent ahead are handled one at a time, each when the answer before it has drained.
    void pipelinedRequestsWaitForTheAnswerBefore()
    {
        TServedListener server(64 * 1024 * 1024);
        TPacedClient client(server.Port(), Get, 3,
                            {"--rcvbuf", "65536", "--pause-ms", "800", "--total-bytes",
                             QString::number(3 * AnswerBytes + 3 * 50)});
        client.WaitUntilSent();
        // The client reads nothing for a while (shorter than the stall bound): the first answer cannot
        // drain, so the others wait.
        QTRY_COMPARE(server.handled, 1);
        QVERIFY(server.Held() > 0);
        const auto [status, bytes] = client.Result();
        QCOMPARE(status, QStringLiteral("HTTP/1.1 200 OK"));
        QVERIFY2(bytes > 3 * AnswerBytes, qPrintable(QString::number(bytes)));
        QCOMPARE(server.handled, 3);
        // Each was handled only once the answer before it had drained: only the heads waiting were held.
        QCOMPARE(server.heldWhenHandled.size(), 3);
        for (const qint64 held : std::as_const(server.heldWhenHandled))
            QVERIFY2(held < AnswerBytes, qPrintable(QString::number(held)));
        QTRY_COMPARE(server.Held(), 0);
    }

    // A large body is read only when its head's credentials pass, and only while the memory budget has
    // room; a small one always.
    void largeBodiesNeedCredentialsAndRoom_data()
    {
        QTest::addColumn<bool>("admit");
        QTest::addColumn<int>("bodyBytes");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("handled");
        QTest::addRow("small, not admitted") << false << 1000 << "HTTP/1.1 200 OK" << 1;
        QTest::addRow("large, admitted") << true << 1000000 << "HTTP/1.1 200 OK" << 1;
        QTest::addRow("large, not admitted") << false << 1000000 << "HTTP/1.1 401 Unauthorized" << 0;
        QTest::addRow("beyond the budget") << true << 9000000 << "HTTP/1.1 503 Service Unavailable" << 0;
    }

    void largeBodiesNeedCredentialsAndRoom()
    {
        QFETCH(bool, admit);
        QFETCH(int, bodyBytes);
        QFETCH(QString, status);
        QFETCH(int, handled);
        TServedListener server(8 * 1024 * 1024);
        server.admit = admit;
        // The body follows only after a pause (inside the request's 1 s bound): a refusal comes before
        // it, from the head alone.
        TPacedClient client(
            server.Port(),
            QStringLiteral("POST /a HTTP/1.1\\r\\nContent-Length: %1\\r\\n\\r\\n").arg(bodyBytes), 1,
            {"--pause-ms", "600", "--body-bytes", QString::number(bodyBytes)});
        QCOMPARE(client.Result().first, status);
        QCOMPARE(server.handled, handled);
        // A refusal comes from the head alone, before the body is sent; an admitted body is held once.
        QCOMPARE(client.BodyWithheld(), handled == 0);
        for (const qint64 held : std::as_const(server.heldWhenHandled))
            QVERIFY2(held <= bodyBytes + 100, qPrintable(QString::number(held)));
        QTRY_COMPARE(server.Held(), 0);
    }

    // One address holds at most a quarter of the connections (here eight of sixteen), so another address
    // gets in while all of the first one's are busy. Connections that hold back a refusal make room for
    // anyone.
    void oneAddressHoldsItsShareOfTheConnections_data()
    {
        QTest::addColumn<int>("answering");
        QTest::addColumn<QList<QByteArray>>("attackers"); // one connection each
        QTest::addColumn<int>("taken");                   // of them, once the listener has settled
        QTest::addColumn<bool>("othersGetIn");
        const QList<QByteArray> one(16, "127.0.0.2");
        const QList<QByteArray> two = QList<QByteArray>(8, "127.0.0.2") + QList<QByteArray>(8, "127.0.0.3");
        QTest::addRow("one address, requests in hand") << int(TAnswering::Never) << one << 8 << true;
        QTest::addRow("two addresses, requests in hand") << int(TAnswering::Never) << two << 16 << false;
        QTest::addRow("two addresses, refusals held back") << int(TAnswering::HeldBack) << two << 16 << true;
    }

    void oneAddressHoldsItsShareOfTheConnections()
    {
        QFETCH(int, answering);
        QFETCH(QList<QByteArray>, attackers);
        QFETCH(int, taken);
        QFETCH(bool, othersGetIn);
        TServedListener server(64 * 1024 * 1024);
        server.answering = TAnswering(answering);
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        for (const QByteArray& address : std::as_const(attackers)) {
            sockets.push_back(connectFrom(address.constData(), server.Port()));
            QVERIFY(sockets.back()->waitForConnected(5000));
            sockets.back()->write("GET /a HTTP/1.1\r\nHost: x\r\n\r\n");
            // Each one taken or closed before the next comes.
            QTRY_VERIFY(server.handled + countUnconnected(sockets) == qsizetype(sockets.size()));
        }
        QCOMPARE(server.handled, taken);
        QCOMPARE(countUnconnected(sockets), attackers.size() - taken);

        const auto other = connectFrom("127.0.0.1", server.Port());
        QVERIFY(other->waitForConnected(5000));
        other->write("GET /a HTTP/1.1\r\nHost: x\r\n\r\n");
        QTRY_VERIFY(server.handled == taken + 1 || other->state() == QAbstractSocket::UnconnectedState);
        QCOMPARE(server.handled == taken + 1, othersGetIn);
    }

    // An address opens connections at a bounded rate once its burst is spent; another address is not held.
    void connectionsFollowARatePerAddress()
    {
        TConnectionRate rate;
        for (int i = 0; i < int(TConnectionRate::Burst); ++i)
            QVERIFY(rate.Take("127.0.0.2"));
        QVERIFY(!rate.Take("127.0.0.2"));
        QVERIFY(rate.Take("127.0.0.3"));
        // A token comes back after 1/PerSecond s.
        bool took = false;
        QTRY_VERIFY_WITH_TIMEOUT(took || (took = rate.Take("127.0.0.2")), 2000);
        QVERIFY(!rate.Take("127.0.0.2"));
    }

    // The budget counts what has arrived, for whom it arrived: a body's announced length takes nothing
    // before its bytes come, unfinished heads count, and one address's heads fill its share of the budget,
    // not the whole.
    void theBudgetCountsWhatArrives()
    {
        TServedListener server(8 * 1024 * 1024, 30000); // 2 MiB an owner
        const auto announced = connectFrom("127.0.0.1", server.Port());
        QVERIFY(announced->waitForConnected(5000));
        const QByteArray head = "POST /a HTTP/1.1\r\nContent-Length: 2000000\r\n\r\n";
        announced->write(head + QByteArray(1000, 'x'));
        QTRY_COMPARE(server.Held(), head.size() + 1000);

        std::vector<std::unique_ptr<QTcpSocket>> heads;
        for (int i = 0; i < 3; ++i) {
            heads.push_back(connectFrom("127.0.0.2", server.Port()));
            QVERIFY(heads.back()->waitForConnected(5000));
            heads.back()->write("GET /a HTTP/1.1\r\nX-Long: " + QByteArray(900000, 'a'));
        }
        // The one that passes the address's share is refused and closed; the other two stay counted once
        // all their bytes are in (they may still be arriving when the third is refused).
        QTRY_COMPARE(countUnconnected(heads), 1);
        QTRY_COMPARE(server.Held(), head.size() + 1000 + 2 * (25 + 900000));

        const auto other = connectFrom("127.0.0.3", server.Port());
        QVERIFY(other->waitForConnected(5000));
        other->write("GET /a HTTP/1.1\r\nHost: x\r\n\r\n");
        QTRY_VERIFY(other->bytesAvailable() > 0);
        QVERIFY(other->readLine().startsWith("HTTP/1.1 200"));
    }
};

QTEST_GUILESS_MAIN(TestHttpLayer)
#include "tst_httplayer.moc"
