/*
 * Checks both forms of the text the program hands its updater and the parser that reads that text
 * back. BuildUpdaterCommandLine writes either a legacy line of quoted fields joined by '|' or
 * 'JSON-' followed by the Base64 of a JSON record. The updater file's version decides which, and
 * so does whether a record is given at all. ParseUpdaterCommandLine turns either form back into a
 * TUpdaterTask, records which form it read, and gives nothing for text it cannot read. Every test
 * builds its record through updateParams and its text through commandLineFor, so the expected
 * strings below rest on the values those two set.
 */
#include "tests/testsupport/VersionedFiles.h"
#include "update/UpdaterParams.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

// The parameter text the program gives the updater, and how the updater reads it back.
class TestUpdaterParams : public QObject
{
    Q_OBJECT

private:
    // One folder for the whole test object; every row of theUpdaterVersionChoosesTheForm writes
    // its updater under the same name in it.
    QTemporaryDir FDir;

    // The paths hold a space, which the legacy form keeps inside its quotes; fields left unset
    // come out as empty strings in the JSON record.
    TZQUpdaterParams updateParams() const
    {
        TZQUpdaterParams params;
        params.FExeFile = QStringLiteral("ZQConnect");
        params.FPathExeFile = QStringLiteral("/opt/zq connect/ZQConnect");
        params.FPathUpdateFile = QStringLiteral("/opt/zq connect/ZQConnect.1_201103");
        params.FPathUpdate = QStringLiteral("/opt/zq connect/");
        return params;
    }

    // Only the updater path and the record vary between tests; the task, program, update folder
    // and newer file are fixed, so the expected texts below can spell them out.
    QString commandLineFor(const QString& AUpdaterPath, const TZQUpdaterParams* AParams) const
    {
        return BuildUpdaterCommandLine(QLatin1String(UpdaterTaskUpdate),
                                       QStringLiteral("/opt/zq connect/ZQConnect"), AUpdaterPath, AParams,
                                       QStringLiteral("/opt/zq connect/"),
                                       QStringLiteral("/opt/zq connect/ZQConnect.1_201103"));
    }

private slots:
    // The row names give the version key each version becomes. As text, '1_00000' sorts before
    // '1_190130' because '0' < '1', so it gets the legacy form. '2_00000' sorts after '1_190131'
    // and gets JSON.
    void theUpdaterVersionChoosesTheForm_data()
    {
        QTest::addColumn<QString>("updaterVersion"); // empty: no updater file
        QTest::addColumn<bool>("json");
        QTest::newRow("1_190130, the last legacy updater") << "1.19.1.30" << false;
        QTest::newRow("1_190131") << "1.19.1.31" << true;
        QTest::newRow("1_210000") << "1.21.0.0" << true;
        QTest::newRow("1_00000 is below 1_190130 as text") << "1.0.0.0" << false;
        QTest::newRow("2_00000") << "2.0.0.0" << true;
        QTest::newRow("updater without version") << "" << false;
    }

    void theUpdaterVersionChoosesTheForm()
    {
        QFETCH(QString, updaterVersion);
        QFETCH(bool, json);
        const QString updater = FDir.filePath(QStringLiteral("ZQUpdater"));
        // An updater without a version is a plain text file; the versioned ones are copies of this
        // test binary stamped with the row's version.
        if (updaterVersion.isEmpty())
            WriteTextFile(updater);
        else
            WriteVersionedCopy(QCoreApplication::applicationFilePath(), updater, updaterVersion);
        const TZQUpdaterParams params = updateParams();
        const QString text = commandLineFor(updater, &params);
        QCOMPARE(text.startsWith(QLatin1String("JSON-")), json);
        // The legacy line's seven fields are the task, the program, the newer file, three empty
        // fields and the update folder, each in double quotes.
        if (!json)
            QCOMPARE(text,
                     QStringLiteral("\"UPDATER_DOUPDATE\"|\"/opt/zq connect/ZQConnect\"|\"/opt/zq "
                                    "connect/ZQConnect.1_201103\"|\"\"|\"\"|\"\"|\"/opt/zq connect/\""));
    }

    void theJsonTextIsTheRecordInBase64()
    {
        const TZQUpdaterParams params = updateParams();
        // With no updater path but with a record, the JSON form is written.
        const QString text = commandLineFor(QString(), &params);
        QVERIFY(text.startsWith(QLatin1String("JSON-")));
        // mid(5) drops the five characters of 'JSON-'.
        const QByteArray base64 = text.mid(5).toLatin1();
        QVERIFY(!base64.contains('\n'));
        const QByteArray json = QByteArray::fromBase64(base64);
        // Any stray character or missing padding would make the round trip differ from the text
        // that was read.
        QCOMPARE(json.toBase64(), base64); // standard alphabet with its padding
        // The record is compact JSON in a fixed key order, so a change of order or spacing in the
        // writer breaks this comparison.
        QCOMPARE(
            json,
            QByteArray("{\"kundenID\":\"\",\"softwarepaket\":\"\",\"exeFile\":\"ZQConnect\",\"pathExeFile\":"
                       "\"/opt/zq connect/ZQConnect\",\"taskKind\":\"zqutk_udpate\",\"pathUpdateFile\":"
                       "\"/opt/zq connect/ZQConnect.1_201103\",\"praxisID\":\"\",\"pathUpdate\":"
                       "\"/opt/zq connect/\",\"pathXPMLDK\":\"\"}"));
        const QJsonObject object = QJsonDocument::fromJson(json).object();
        QCOMPARE(object.value(QLatin1String("taskKind")).toString(), QStringLiteral("zqutk_udpate"));
        QCOMPARE(object.value(QLatin1String("pathUpdateFile")).toString(), params.FPathUpdateFile);
    }

    void withoutARecordTheTextIsLegacy()
    {
        QVERIFY(commandLineFor(QString(), nullptr).startsWith(QLatin1String("\"UPDATER_DOUPDATE\"|")));
    }

    // The JSON row carries a non-ASCII path with a character outside the Basic Multilingual Plane,
    // which the record must bring back unchanged.
    void bothFormsReadBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("json");
        TZQUpdaterParams params = updateParams();
        params.FPathExeFile = QStringLiteral("/opt/Z\u00FCrich \U0001F600/ZQConnect");
        QTest::newRow("JSON, non-ASCII path") << commandLineFor(QString(), &params) << true;
        QTest::newRow("legacy") << commandLineFor(QString(), nullptr) << false;
        // A command line's quoting takes the quotes off the legacy fields.
        QTest::newRow("legacy without quotes")
            << QStringLiteral("UPDATER_DOUPDATE|/opt/zq connect/ZQConnect|/opt/zq "
                              "connect/ZQConnect.1_201103||||/opt/zq connect/")
            << false;
    }

    void bothFormsReadBack()
    {
        QFETCH(QString, text);
        QFETCH(bool, json);
        const std::optional<TUpdaterTask> task = ParseUpdaterCommandLine(text);
        QVERIFY(task);
        QCOMPARE(task->json, json);
        QCOMPARE(task->task, QStringLiteral("UPDATER_DOUPDATE"));
        // Only the ending is checked here because the JSON row's path differs; the exact path is
        // compared at the end for JSON.
        QVERIFY(task->params.FPathExeFile.endsWith(QLatin1String("/ZQConnect")));
        // No legacy field holds the name alone, so for legacy text the parser must take it from
        // the program path.
        QCOMPARE(task->params.FExeFile, QStringLiteral("ZQConnect"));
        QCOMPARE(task->params.FPathUpdateFile, QStringLiteral("/opt/zq connect/ZQConnect.1_201103"));
        QCOMPARE(task->params.FPathUpdate, QStringLiteral("/opt/zq connect/"));
        if (json)
            QCOMPARE(task->params.FPathExeFile, QStringLiteral("/opt/Z\u00FCrich \U0001F600/ZQConnect"));
    }

    // Each row fails a different check: the Base64, the record's shape, a field's type, the task
    // kind, a missing newer file, the field count (six instead of seven) or an empty program path.
    void unreadableTextsGiveNoTask_data()
    {
        const auto json = [](const QByteArray& AText) {
            return QString::fromLatin1("JSON-" + AText.toBase64());
        };
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("not Base64") << "JSON-{{{";
        QTest::newRow("not an object") << json("[1,2]");
        QTest::newRow("path as number") << json("{\"pathExeFile\":5,\"pathUpdateFile\":\"/a\"}");
        QTest::newRow("unknown task kind")
            << json("{\"pathExeFile\":\"/a\",\"pathUpdateFile\":\"/b\",\"taskKind\":\"zqutk_other\"}");
        QTest::newRow("no newer file") << json("{\"pathExeFile\":\"/a\"}");
        QTest::newRow("six legacy fields") << "\"UPDATER_DOUPDATE\"|\"/a\"|\"/b\"|\"\"|\"\"|\"\"";
        QTest::newRow("legacy without program") << "\"UPDATER_DOUPDATE\"|\"\"|\"/b\"|\"\"|\"\"|\"\"|\"/\"";
    }

    void unreadableTextsGiveNoTask()
    {
        QFETCH(QString, text);
        QVERIFY(!ParseUpdaterCommandLine(text));
    }
};

QTEST_GUILESS_MAIN(TestUpdaterParams)
#include "tst_updaterparams.moc"
