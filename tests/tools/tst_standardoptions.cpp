#include <QProcess>
#include <QRegularExpression>
#include <QTest>

// Every program of the project answers --version and --help on standard output with status 0, and an
// option it does not know with one line on standard error and status 2, all on a machine without a display.
class TestStandardOptions : public QObject
{
    Q_OBJECT

private slots:
    void programsAnswerTheStandardOptions_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("output"); // a pattern of standard output, or of standard error for 2
        const QList<std::pair<const char*, QString>> programs = {
            {"ZQConnect", QStringLiteral(ZQCONNECT_PATH)},
            {"zqtool", QStringLiteral(ZQTOOL_PATH)},
            {"zqserver", QStringLiteral(ZQSERVER_PATH)},
            {"ZQUpdater", QStringLiteral(ZQUPDATER_PATH)}};
        for (const auto& [name, path] : programs) {
            const QString program = QString::fromLatin1(name);
            // The file version stamped into the program, never the null one of an unstamped file.
            QTest::addRow("%s --version", name)
                << path << QStringList{"--version"} << 0
                << "^" + program + " (?!0\\.0\\.0\\.0)\\d+\\.\\d+\\.\\d+\\.\\d+\n$";
            QTest::addRow("%s --help", name)
                << path << QStringList{"--help"} << 0 << "^usage: " + program + " ";
            QTest::addRow("%s --bogus", name)
                << path << QStringList{"--bogus"}
                << 2
                // Its own line at the end, whatever Qt said of the environment before it.
                << "(^|\n)" + program + ": unknown option \"--bogus\"; --help lists the options\n$";
        }
        // The window program takes Qt's own options, with their values, and still refuses the others.
        QTest::addRow("ZQConnect -platform offscreen -style=Fusion --bogus")
            << QStringLiteral(ZQCONNECT_PATH)
            << QStringList{"-platform", "offscreen", "-style=Fusion", "--bogus"} << 2
            << "(^|\n)ZQConnect: unknown option \"--bogus\"; --help lists the options\n$";
        QTest::addRow("ZQConnect --platform offscreen --version")
            << QStringLiteral(ZQCONNECT_PATH) << QStringList{"--platform", "offscreen", "--version"} << 0
            << "^ZQConnect \\d";
    }

    void programsAnswerTheStandardOptions()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, output);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* display : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QLatin1String(display));
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), status);
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2((status == 0 ? out : err).contains(QRegularExpression(output)), qPrintable(out + err));
        QVERIFY2(status == 0 ? err.isEmpty() : out.isEmpty(), qPrintable(out + err));
    }
};

QTEST_GUILESS_MAIN(TestStandardOptions)
#include "tst_standardoptions.moc"
