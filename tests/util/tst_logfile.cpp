/*
 * Tests the log file written by LogFile. initTestCase points XDG_STATE_HOME at a temporary folder
 * and starts the log once, without verbose output, so every later test appends to the same file.
 * content reads a whole file and gives an empty array if it cannot be opened. The tests then check
 * which categories and levels are written, how text from outside is escaped into a single record,
 * the file's permissions, and rotation into at most three files that LastLines reads across.
 */
#include "util/Log.h"
#include "util/LogFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// The log on disk: what goes in without "--verbose", and that it is kept to a few files of bounded size.
class TestLogFile : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FState;

    static QByteArray content(const QString& APath)
    {
        QFile file(APath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        // Must be set before LogFile::Start, because the path checked at 105 lies below this
        // folder.
        qputenv("XDG_STATE_HOME", FState.path().toUtf8());
        // The messages go to the file alone, not to the test's output as well.
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        // false means not verbose: the next test expects info and debug output to be left out.
        LogFile::Start(false);
        QCOMPARE(LogFile::Path(), FState.filePath(QStringLiteral("ZQConnect/zqconnect.log")));
    }

    void withoutVerboseOnlyWarningsAndErrorsGoIn()
    {
        qCInfo(zqRest) << "an answer";
        qCDebug(zqUpdate) << "a decision";
        qInfo() << "chatter";
        qCWarning(zqUi) << "a message the user saw";
        qWarning() << "a warning";
        const QByteArray log = content(LogFile::Path());
        QVERIFY(!log.contains("an answer"));
        QVERIFY(!log.contains("a decision"));
        QVERIFY(!log.contains("chatter"));
        // Records take the form " W category: text" with one newline each; uncategorised messages
        // use the category "default".
        QVERIFY(log.contains(" W zq.ui: a message the user saw\n"));
        QVERIFY(log.contains(" W default: a warning\n"));
        // Neither the group nor others may read the log.
        QCOMPARE(QFile::permissions(LogFile::Path()) & (QFile::ReadOther | QFile::ReadGroup), 0);
    }

    // What a server or a file says goes in as one record of one line, with no command for a terminal.
    void outsideTextIsInert_data()
    {
        QTest::addColumn<QString>("outside");
        QTest::addColumn<QString>("logged");
        // A bare newline would start a second, forged record. It is written as \x0a, so the whole
        // text stays in one line.
        QTest::newRow("a forged record") << "OK\n2026-12-16T10:00:00.000 W zq.ui: forged"
                                         << "OK\\x0a2026-12-16T10:00:00.000 W zq.ui: forged";
        QTest::newRow("a carriage return") << "Found\rdone"
                                           << "Found\\x0ddone";
        QTest::newRow("escape sequences") << "\x1b[2J\x1b]0;title\x07red"
                                          << "\\x1b[2J\\x1b]0;title\\x07red";
        QTest::newRow("C1 control and DEL") << QString::fromUtf16(u"a\u009bb\u007fc") << "a\\x9bb\\x7fc";
        QTest::newRow("a direction override") << QString::fromUtf16(u"exe.\u202Etxt") << "exe.\\u{202e}txt";
        QTest::newRow("plain umlauts stay") << "Größe über 1 MiB"
                                            << "Größe über 1 MiB";
    }

    void outsideTextIsInert()
    {
        QFETCH(QString, outside);
        QFETCH(QString, logged);
        // The file is shared by every row and test, so only what this row adds is examined.
        const qsizetype before = content(LogFile::Path()).size();
        qCWarning(zqDownload).noquote() << "reason:" << outside;
        const QString added = QString::fromUtf8(content(LogFile::Path()).mid(before));
        QCOMPARE(added.count(u'\n'), 1);
        QVERIFY2(added.endsWith(QStringLiteral(" W zq.download: reason: ") + logged + u'\n'),
                 qPrintable(added));
    }

    void aLongLogIsKeptInThreeFilesAtMost()
    {
        const QString line(1000, QLatin1Char('x'));
        // Writes 3.5 times MaxBytes of text, plus each record's prefix, so the log must rotate
        // more than twice.
        const int lines = int(3.5 * LogFile::MaxBytes / line.size());
        for (int i = 0; i < lines; ++i)
            qCWarning(zqRest).noquote() << i << line;
        QVERIFY(QFileInfo::exists(LogFile::Path() + QStringLiteral(".1")));
        QVERIFY(QFileInfo::exists(LogFile::Path() + QStringLiteral(".2")));
        // No third old file may exist: rotation keeps the current file plus .1 and .2.
        QVERIFY(!QFileInfo::exists(LogFile::Path() + QStringLiteral(".3")));
        // Each file may pass MaxBytes by at most two lines, so rotation happens close to the
        // limit.
        for (const QString& suffix : {QString(), QStringLiteral(".1"), QStringLiteral(".2")})
            QVERIFY(QFileInfo(LogFile::Path() + suffix).size() <= LogFile::MaxBytes + 2 * line.size());
        // The last lines run on across the newer file's start.
        const int asked = 1000;
        // The current file alone holds fewer than 1000 lines, so LastLines must reach back into
        // .1.
        QVERIFY(content(LogFile::Path()).count('\n') < asked);
        const QStringList last = LogFile::LastLines(asked);
        QCOMPARE(last.size(), asked);
        // The newest line is the last one written (lines - 1) and the oldest is lines - 1000, so
        // the lines are in order and none are missing.
        QVERIFY(last.last().endsWith(QStringLiteral("zq.rest: %1 ").arg(lines - 1) + line));
        QVERIFY(last.first().contains(QStringLiteral("zq.rest: %1 ").arg(lines - asked)));
    }
};

QTEST_GUILESS_MAIN(TestLogFile)
#include "tst_logfile.moc"
