#include "config/CryptTools.h"
#include "config/DESCrypt.h"
#include "config/MyProxyConf.h"
#include "config/ZQCConfig.h"
#include "download/DownList.h"
#include "tests/testsupport/ServerFixture.h"
#include "update/UpdaterParams.h"
#include "util/MyTools.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct TToolRun
{
    int exitCode = -1;
    QByteArray output;
    QByteArray error;
};

TToolRun runTool(const QStringList& AArguments, const QByteArray& AInput = {})
{
    QProcess process;
    process.start(QStringLiteral(ZQTOOL_PATH), AArguments);
    process.write(AInput);
    process.closeWriteChannel();
    if (!process.waitForFinished(30000))
        qFatal("zqtool did not finish");
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

QByteArray contentOf(const QString& APath)
{
    QFile file(APath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

// The administrator's command line, run as a real process.
class TestZQTool : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FDir;
    std::unique_ptr<TServerFixture> FServer;

    // The arguments of "zqtool call" for a demo user of the test server.
    QStringList callAs(const QString& AEmail)
    {
        if (!FServer)
            FServer = std::make_unique<TServerFixture>();
        return {"call",
                "--host",
                "127.0.0.1",
                "--port",
                QString::number(FServer->RestPort()),
                "--ca",
                FServer->CaFile(),
                "--user",
                AEmail,
                "--password",
                TServerFixture::DemoPassword};
    }

private slots:
    void encryptAndDecryptPassEveryByte()
    {
        QByteArray bytes;
        for (int code = 0; code < 256; ++code)
            bytes += char(code);
        const TToolRun encrypted = runTool({"encrypt"}, bytes);
        QCOMPARE(encrypted.exitCode, 0);
        QVERIFY(std::all_of(encrypted.output.begin(), encrypted.output.end(),
                            [](char ch) { return ch >= 32 && ch <= 122; }));
        QCOMPARE(CryptTools::ZQEntschluesseln(QString::fromLatin1(encrypted.output)),
                 QString::fromLatin1(bytes));
        const TToolRun decrypted = runTool({"decrypt"}, encrypted.output);
        QCOMPARE(decrypted.exitCode, 0);
        QCOMPARE(decrypted.output, bytes);
    }

    void hashPassword()
    {
        QCOMPARE(runTool({"hash-password", "Geheim123"}).output,
                 (HashPassword("Geheim123") + "\n").toLatin1());
        QCOMPARE(runTool({"hash-password", "--salt", "aa", "test"}).output, QByteArray("aaqPiZY5xR5l.\n"));
        QCOMPARE(runTool({"hash-password", "--", "--odd"}).output, (HashPassword("--odd") + "\n").toLatin1());
    }

    void configWriteAndShow()
    {
        const QString path = FDir.filePath(QStringLiteral("PLXConfig.conf"));
        QCOMPARE(runTool({"config", "write", path, "--username", "m\u00FCller@zq.de", "--password", "pw",
                          "--save-login", "true", "--last-tab", "3"})
                     .exitCode,
                 0);
        TZQCConfig config(path);
        QCOMPARE(config.ConfigFile().Username(), QStringLiteral("m\u00FCller@zq.de"));
        QCOMPARE(config.ConfigFile().LastTabIndex(), 3);

        // A write changes only what it names.
        QCOMPARE(runTool({"config", "write", path, "--last-tab", "-1"}).exitCode, 0);
        const TToolRun shown = runTool({"config", "show", path});
        QCOMPARE(shown.exitCode, 0);
        QCOMPARE(shown.output, QByteArray("{\"username\":\"m\\u00FCller@zq.de\",\"password\":\"********\","
                                          "\"pathDownloadversions\":\"\",\"saveLoginData\":true,"
                                          "\"lastTabIndex\":-1}\n"
                                          "password: in this file\n"));
        // The password itself only when asked for by name.
        QCOMPARE(runTool({"config", "show-password", path}).output, QByteArray("pw\n"));
    }

    void configShowSaysWhereThePasswordLives()
    {
        const QString path = FDir.filePath(QStringLiteral("keyring.conf"));
        TZQCConfig config(path);
        config.ConfigFile().SetUsername(QStringLiteral("anna@zq.de"));
        config.ConfigFile().SetPasswordInKeyring(true);
        config.SaveConfigfile();
        QVERIFY(runTool({"config", "show", path})
                    .output.endsWith("password: in the desktop's keyring (service \"ZQConnect\", key "
                                     "\"anna@zq.de\")\n"));
        // Tests reach no session bus: the keyring does not answer.
        const TToolRun asked = runTool({"config", "show-password", path});
        QCOMPARE(asked.exitCode, 2);
        QVERIFY2(asked.error.contains("keyring does not answer"), asked.error.constData());
    }

    void proxyWriteAndShow()
    {
        const QString path = FDir.filePath(QStringLiteral("proxy.config"));
        QCOMPARE(runTool({"proxy", "write", path, "--host", "proxy.local", "--port", "3128", "--username",
                          "u", "--password", "p"})
                     .exitCode,
                 0);
        const std::optional<TMyProxyConf> record = TMyProxyConf::ReadFile(path);
        QVERIFY(record);
        QCOMPARE(record->Host(), QStringLiteral("proxy.local"));
        QCOMPARE(record->Port(), 3128);
        QCOMPARE(runTool({"proxy", "show", path}).output,
                 QByteArray("{\"host\":\"proxy.local\",\"port\":3128,\"username\":\"u\",\"password\":\"p\"}"
                            "\n"));
    }

    void versionKeyAndSetVersion()
    {
        const QString copy = FDir.filePath(QStringLiteral("ZQConnect"));
        QVERIFY(QFile::copy(QStringLiteral(ZQTOOL_PATH), copy));
        QCOMPARE(runTool({"version-key", copy}).output,
                 (TMyToolsEXE::getVersionNR(QString(), false) + "\n").toLatin1());
        QCOMPARE(runTool({"set-version", copy, "2.3.4.5"}).exitCode, 0);
        QCOMPARE(runTool({"version-key", copy}).output, QByteArray("2_30405\n"));
        QVERIFY(QFileInfo(copy).isExecutable());
        QCOMPARE(QProcess::execute(copy, {"version-key", copy}), 0); // still a working program
    }

    // What zqtool signs, minisign verifies; zqtool verify tells a valid signature from one for another
    // program, another key or a changed file, with exit status 1 and the reason.
    void signAndVerify()
    {
        const QString copy = FDir.filePath(QStringLiteral("ZQUpdater.1_20304"));
        QFile::remove(copy);
        QVERIFY(QFile::copy(QStringLiteral(ZQTOOL_PATH), copy));
        QCOMPARE(runTool({"set-version", copy, "1.2.3.4"}).exitCode, 0);
        const TToolRun signedRun = runTool({"sign", "--key", QStringLiteral(ZQ_DEMO_KEY) + ".key", copy});
        QCOMPARE(signedRun.exitCode, 0);
        QCOMPARE(signedRun.output, (copy + ".minisig: program:ZQUpdater version:1_20304\n").toUtf8());
        QProcess minisign;
        minisign.start("minisign", {"-V", "-p", QStringLiteral(ZQ_DEMO_KEY) + ".pub", "-m", copy});
        QVERIFY(minisign.waitForFinished(30000));
        QCOMPARE(minisign.exitCode(), 0);
        QVERIFY(
            minisign.readAllStandardOutput().contains("Trusted comment: program:ZQUpdater version:1_20304"));

        QCOMPARE(runTool({"verify", copy}).output,
                 QByteArray("Signatur gültig: program:ZQUpdater version:1_20304\n"));
        const TToolRun otherProgram = runTool({"verify", "--program", "ZQConnect", copy});
        QCOMPARE(otherProgram.exitCode, 1);
        QVERIFY(otherProgram.output.startsWith("Signatur ungültig: die Signatur gilt für"));
        QCOMPARE(runTool({"set-version", copy, "1.2.3.5"}).exitCode, 0);
        const TToolRun changed = runTool({"verify", copy});
        QCOMPARE(changed.exitCode, 1);
        QCOMPARE(changed.output, QByteArray("Signatur ungültig: die Signatur passt nicht zur Datei\n"));
        QCOMPARE(runTool({"sign", "--key", copy, copy}).exitCode, 2); // no key
    }

    void callAsksTheServer()
    {
        TServerFixture server;
        QVERIFY2(server.Error().isEmpty(), qPrintable(server.Error()));
        const QStringList login = {"call",
                                   "--host",
                                   "127.0.0.1",
                                   "--port",
                                   QString::number(server.RestPort()),
                                   "--ca",
                                   server.CaFile(),
                                   "--user",
                                   "praxis@ps-nord.de",
                                   "--password"};
        const TToolRun rows =
            runTool(login + QStringList{TServerFixture::DemoPassword, "getOneTable", "Customer",
                                        "SELECT id, customername FROM Customer ORDER BY id"});
        QCOMPARE(rows.exitCode, 0);
        QCOMPARE(rows.output, QByteArray("{\"customername\":\"Praxis Dr. Berger\",\"id\":1}\n"
                                         "{\"customername\":\"MVZ Ostufer\",\"id\":3}\n"));
        QCOMPARE(runTool(login + QStringList{TServerFixture::DemoPassword, "getUserID"}).output,
                 QByteArray("7\n"));
        // Texts come out as UTF-8, beyond Latin-1 too.
        QCOMPARE(runTool(login + QStringList{TServerFixture::DemoPassword, "getOneTable", "Orga",
                                             "SELECT street || ' ' || char(8364, 128512) AS s FROM Orga"})
                     .output,
                 QByteArray("{\"s\":\"Holstenstraße 12 €😀\"}\n"));
        // Escapes, null and a name given twice come out as Qt's JSON writes them.
        QCOMPARE(runTool(login + QStringList{TServerFixture::DemoPassword, "getOneTable", "Orga",
                                             "SELECT 'x' AS a, 'q\"\\' || char(9, 1) AS a, NULL AS z"})
                     .output,
                 QByteArray("{\"a\":\"q\\\"\\\\\\t\\u0001\",\"z\":null}\n"));
        const TToolRun refused = runTool(login + QStringList{"falsch", "Connected"});
        QCOMPARE(refused.exitCode, 2);
        QCOMPARE(refused.error,
                 QByteArray("zqtool: HTTP/1.1 403 Forbidden: Benutzername oder Passwort ist falsch.\n"));
    }

    // Change logs forged by hand, as a client could send them: the server takes only what the pages may
    // write, and a refusal leaves the table as it was.
    void forgedChangeLogsMeetTheWriteRules_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<bool>("accepted");
        const QString standard = "standard@ps-nord.de", admin = "admin@ps-nord.de";
        QTest::newRow("own name") << standard << "Orgauser"
                                  << QByteArray(R"({"kind":"change","id":6,"values":{"name":"Stefan S."},)"
                                                R"("originals":{"name":"Stefan Standard"}})")
                                  << true;
        QTest::newRow("own name without its original")
            << standard << "Orgauser"
            << QByteArray(R"({"kind":"change","id":6,"values":{"name":"Stefan S."}})") << false;
        QTest::newRow("own right") << standard << "Orgauser"
                                   << QByteArray(R"({"kind":"change","id":6,"values":{"rights":"ADMIN"}})")
                                   << false;
        QTest::newRow("own organisation")
            << standard << "Orgauser" << QByteArray(R"({"kind":"change","id":6,"values":{"orga_id":3}})")
            << false;
        QTest::newRow("own row deleted")
            << standard << "Orgauser" << QByteArray(R"({"kind":"delete","id":6})") << false;
        QTest::newRow("another user's password")
            << standard << "Orgauser" << QByteArray(R"({"kind":"change","id":7,"values":{"password":""}})")
            << false;
        QTest::newRow("a user inserted")
            << standard << "Orgauser"
            << QByteArray(R"({"kind":"insert","values":{"email":"x@y.de","orga_id":2}})") << false;
        QTest::newRow("an assignment by a non-administrator")
            << "praxis@ps-nord.de"
            << "Concustomeruser"
            << QByteArray(R"({"kind":"insert","values":{"customer_id":2,"orgauser_id":7}})") << false;
        QTest::newRow("another organisation's user")
            << admin << "Orgauser" << QByteArray(R"({"kind":"change","id":8,"values":{"name":"x"}})")
            << false;
        QTest::newRow("another organisation's user deleted")
            << admin << "Orgauser" << QByteArray(R"({"kind":"delete","id":8})") << false;
        QTest::newRow("a user moved away")
            << admin << "Orgauser" << QByteArray(R"({"kind":"change","id":7,"values":{"orga_id":3}})")
            << false;
        QTest::newRow("a user inserted elsewhere")
            << admin << "Orgauser"
            << QByteArray(
                   R"({"kind":"insert","values":{"email":"neu@x.de","rights":"STANDARD","orga_id":3}})")
            << false;
        QTest::newRow("another organisation's customer")
            << admin << "Customer" << QByteArray(R"({"kind":"change","id":6,"values":{"city":"Kiel"}})")
            << false;
        QTest::newRow("a customer inserted elsewhere")
            << admin << "Customer"
            << QByteArray(R"({"kind":"insert","values":{"customername":"X","orga_id":3}})") << false;
        QTest::newRow("assignment of another organisation's customer")
            << admin << "Concustomeruser"
            << QByteArray(R"({"kind":"insert","values":{"customer_id":6,"orgauser_id":7}})") << false;
        QTest::newRow("assignment to another organisation's user")
            << admin << "Concustomeruser"
            << QByteArray(R"({"kind":"insert","values":{"customer_id":2,"orgauser_id":8}})") << false;
        QTest::newRow("an assignment moved away")
            << admin << "Concustomeruser"
            << QByteArray(R"({"kind":"change","id":1,"values":{"customer_id":6}})") << false;
        QTest::newRow("own assignment, one refused change after it")
            << admin << "Concustomeruser"
            << QByteArray("{\"kind\":\"insert\",\"values\":{\"customer_id\":2,\"orgauser_id\":7}}\n"
                          "{\"kind\":\"insert\",\"values\":{\"customer_id\":6,\"orgauser_id\":7}}\n")
            << false;
        QTest::newRow("an assignment that exists")
            << admin << "Concustomeruser"
            << QByteArray(R"({"kind":"insert","values":{"customer_id":1,"orgauser_id":7}})") << false;
        QTest::newRow("a release that exists")
            << admin << "Conupversionpraxis"
            << QByteArray(R"({"kind":"insert","values":{"updateversion_id":1,"customer_id":1}})") << false;
        // An original given twice, in two letter cases: a stale one must not hide behind a current one.
        QTest::newRow("a customer's original given twice")
            << admin << "Customer"
            << QByteArray(R"({"kind":"change","id":1,"values":{"city":"Kiel-Wik"},)"
                          R"("originals":{"CITY":"Flensburg","city":"Kiel"}})")
            << false;
        // A required field is filled: not empty, not blanks only, whatever a client sends.
        QTest::newRow("a customer's name emptied")
            << admin << "Customer"
            << QByteArray(R"({"kind":"change","id":1,"values":{"customername":""},)"
                          R"("originals":{"customername":"Praxis Dr. Berger"}})")
            << false;
        QTest::newRow("a customer's street made blanks")
            << admin << "Customer"
            << QByteArray(R"({"kind":"change","id":1,"values":{"street":" \t "},)"
                          R"("originals":{"street":"Lindenallee 4"}})")
            << false;
        QTest::newRow("a customer inserted with a blank name")
            << admin << "Customer"
            << QByteArray(R"({"kind":"insert","values":{"customername":"  ","street":"Weg 1",)"
                          R"("postcode":"24103","city":"Kiel","orga_id":2}})")
            << false;
        QTest::newRow("a customer's phone emptied, which is no required field")
            << admin << "Customer"
            << QByteArray(
                   R"({"kind":"change","id":5,"values":{"phone":""},"originals":{"phone":"0481 2121"}})")
            << true;
        QTest::newRow("own assignment")
            << admin << "Concustomeruser"
            << QByteArray(R"({"kind":"insert","values":{"customer_id":2,"orgauser_id":7}})") << true;
    }

    void forgedChangeLogsMeetTheWriteRules()
    {
        QFETCH(QString, user);
        QFETCH(QString, table);
        QFETCH(QByteArray, log);
        QFETCH(bool, accepted);
        const QStringList arguments = callAs(user);
        const QString logFile = FDir.filePath(QStringLiteral("change.jsonl"));
        QFile file(logFile);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(log);
        file.close();
        const QString dump = QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(table);
        const QByteArray before = FServer->Sql(dump);

        const TToolRun run = runTool(arguments + QStringList{"postSelecedTable", table, logFile});
        QCOMPARE(run.exitCode, accepted ? 0 : 1);
        QCOMPARE(run.output.isEmpty(), accepted);
        QVERIFY2(run.error.isEmpty(), run.error.constData());
        QCOMPARE(FServer->Sql(dump) != before, accepted);
    }

    void unreadableChangeLogsAreNotSent()
    {
        const QStringList arguments = callAs(QStringLiteral("admin@ps-nord.de"));
        const QString logFile = FDir.filePath(QStringLiteral("broken.jsonl"));
        for (const QByteArray& text : {QByteArray("{\"kind\":\"insert\"}\n{\"kind\":\"drop\"}"),
                                       QByteArray("[1]"), QByteArray(R"({"kind":"change","values":{}})"),
                                       QByteArray(R"({"kind":"insert","values":{"a":[1]}})")}) {
            QFile file(logFile);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(text);
            file.close();
            const TToolRun run = runTool(arguments + QStringList{"postSelecedTable", "Customer", logFile});
            QCOMPARE(run.exitCode, 2);
            QVERIFY2(run.error.startsWith("zqtool: line "), run.error.constData());
        }
    }

    // Every refusal is one line on standard error, exit status 2, and leaves the files as they were.
    // What a server names is printed inert: a line break or an escape sequence in a name forges no line
    // and sends the terminal no command.
    void downlistShowsHostileNamesInert()
    {
        TZQDirectDownloadFileList list;
        list.LastChanged = QDateTime::currentDateTimeUtc();
        TZQDirectDownloadFile entry;
        entry.Filename = QStringLiteral("Setup.exe\n2026-12-16T10:00:00.000 W zq.ui: forged\x1b[2J");
        entry.Version = QStringLiteral("2_00000\t0");
        entry.ReleaseDate = list.LastChanged;
        entry.URL = QStringLiteral("http://127.0.0.1:1/Setup.exe");
        list.DownFileList.append(entry);
        const QString path = FDir.filePath(QStringLiteral("Down.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(list.ToJsonText().toUtf8());
        file.close();

        const TToolRun run = runTool({"downlist", "show", path});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.output.count('\n'), 3); // the heading, the column names, the one entry
        QVERIFY(!run.output.contains('\x1b'));
        QVERIFY2(run.output.contains("Setup.exe\\x0a2026-12-16T10:00:00.000 W zq.ui: forged\\x1b[2J\t"
                                     "2_00000\\x090\t"),
                 run.output.constData());
    }

    void updaterArgsShowsBothForms()
    {
        TZQUpdaterParams params;
        params.FExeFile = QStringLiteral("ZQConnect");
        params.FPathExeFile = QStringLiteral("/opt/zq/ZQConnect");
        params.FPathUpdateFile = QStringLiteral("/opt/zq/ZQConnect.1_00001");
        params.FPathUpdate = QStringLiteral("/opt/zq/");
        const QString json =
            BuildUpdaterCommandLine(QLatin1String(UpdaterTaskUpdate), params.FPathExeFile, QString(), &params,
                                    params.FPathUpdate, params.FPathUpdateFile);
        const QByteArray fields =
            "kundenID: \nsoftwarepaket: \nexeFile: ZQConnect\npathExeFile: /opt/zq/ZQConnect\n"
            "taskKind: zqutk_udpate\npathUpdateFile: /opt/zq/ZQConnect.1_00001\npraxisID: \n"
            "pathUpdate: /opt/zq/\npathXPMLDK: \n";
        QCOMPARE(runTool({"updater-args", json}).output, "form: JSON\ntask: UPDATER_DOUPDATE\n" + fields);
        const QString legacy =
            BuildUpdaterCommandLine(QLatin1String(UpdaterTaskUpdate), params.FPathExeFile, QString(), nullptr,
                                    params.FPathUpdate, params.FPathUpdateFile);
        QCOMPARE(runTool({"updater-args", legacy}).output, "form: legacy\ntask: UPDATER_DOUPDATE\n" + fields);
    }

    void badArgumentsChangeNothing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        const QString config = FDir.filePath(QStringLiteral("kept.conf"));
        const QString text = FDir.filePath(QStringLiteral("plain.txt"));
        QTest::newRow("no command") << QStringList();
        QTest::newRow("unknown command") << QStringList{"frobnicate"};
        QTest::newRow("bad flag") << QStringList{"config", "write", config, "--save-login", "yes"};
        QTest::newRow("bad number") << QStringList{"config", "write",      config, "--username",
                                                   "x",      "--last-tab", "two"};
        QTest::newRow("unknown option") << QStringList{"config", "write", config, "--colour", "red"};
        QTest::newRow("option without value") << QStringList{"config", "write", config, "--username"};
        QTest::newRow("show with options") << QStringList{"config", "show", config, "--username", "x"};
        QTest::newRow("show of a missing file") << QStringList{"config", "show", FDir.filePath("none.conf")};
        QTest::newRow("show of a damaged file") << QStringList{"config", "show", text};
        QTest::newRow("proxy without host") << QStringList{"proxy", "write", config, "--port", "80"};
        QTest::newRow("proxy port too large")
            << QStringList{"proxy", "write", config, "--host", "h", "--port", "70000"};
        QTest::newRow("hash without password") << QStringList{"hash-password"};
        QTest::newRow("hash with bad salt") << QStringList{"hash-password", "--salt", "a!", "pw"};
        QTest::newRow("version of a missing file") << QStringList{"version-key", FDir.filePath("none")};
        QTest::newRow("set-version of a text file") << QStringList{"set-version", text, "1.2.3.4"};
        QTest::newRow("set-version with three numbers") << QStringList{"set-version", text, "1.2.3"};
        QTest::newRow("set-version beyond 16 bits") << QStringList{"set-version", text, "1.2.3.65536"};
        QTest::newRow("updater-args of no parameter text") << QStringList{"updater-args", "JSON-e30="};
        QTest::newRow("updater-args without text") << QStringList{"updater-args"};
    }

    void badArgumentsChangeNothing()
    {
        QFETCH(QStringList, arguments);
        const QString config = FDir.filePath(QStringLiteral("kept.conf"));
        const QString text = FDir.filePath(QStringLiteral("plain.txt"));
        QCOMPARE(runTool({"config", "write", config, "--username", "kept"}).exitCode, 0);
        QFile plain(text);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write("plain text\n");
        plain.close();
        const QByteArray configBefore = contentOf(config);

        const TToolRun run = runTool(arguments);
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.output.isEmpty());
        QVERIFY2(run.error.startsWith("zqtool: ") && run.error.count('\n') == 1 && run.error.endsWith('\n'),
                 run.error.constData());
        QCOMPARE(contentOf(config), configBefore);
        QCOMPARE(contentOf(text), QByteArray("plain text\n"));
    }
};

QTEST_GUILESS_MAIN(TestZQTool)
#include "tst_zqtool.moc"
