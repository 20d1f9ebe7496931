#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The programs that hold passwords forbid core dumps for themselves, however the shell that started them
// allowed them.
class TestCoreDumps : public QObject
{
    Q_OBJECT

private slots:
    void programsWriteNoCoreDump_data()
    {
        QTest::addColumn<QString>("command"); // run by sh after the core limit is raised
        QTest::addColumn<bool>("allowed");
        // The limit the test raises reaches a program that leaves it alone: the test can see it.
        QTest::newRow("sleep, for reference") << "exec sleep 30" << true;
        QTest::newRow("ZQConnect") << "exec \"" ZQCONNECT_PATH "\" -platform offscreen" << false;
        QTest::newRow("zqtool encrypt, reading its input") << "exec \"" ZQTOOL_PATH "\" encrypt" << false;
    }

    void programsWriteNoCoreDump()
    {
        QFETCH(QString, command);
        QFETCH(bool, allowed);
        QTemporaryDir folder;
        QProcess program;
        program.setWorkingDirectory(folder.path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), folder.path());
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), "ulimit -c unlimited; " + command});
        QVERIFY(program.waitForStarted(10000));
        const QString limits = QStringLiteral("/proc/%1/limits").arg(program.processId());
        const QRegularExpression forbidden(QStringLiteral("Max core file size\\s+0\\s+0\\s"));
        const QRegularExpression unlimited(QStringLiteral("Max core file size\\s+unlimited\\s"));
        const auto read = [&] {
            QFile file(limits);
            return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
        };
        // The shell raises the limit, then the program starts in its place and forbids dumps.
        QTRY_VERIFY_WITH_TIMEOUT(read().contains(allowed ? unlimited : forbidden), 20000);
        program.kill();
        QVERIFY(program.waitForFinished(10000));
    }
};

QTEST_GUILESS_MAIN(TestCoreDumps)
#include "tst_coredumps.moc"
