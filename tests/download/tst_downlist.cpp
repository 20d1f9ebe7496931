#include "download/DownFile.h"
#include "download/DownList.h"
#include "download/DownloadUrls.h"
#include "util/ZQError.h"

#include <QTest>

// The download list "Down.json", the download entry and the addresses of files and versions.
class TestDownList : public QObject
{
    Q_OBJECT

private slots:
    void readsTheList_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("entries");   // -1: no list
        QTest::addColumn<QString>("url");   // of the first entry
        QTest::addColumn<QString>("error"); // the reader's error, empty for none
        const QString item =
            R"({"filename":"ZQConnect","version":"1_201103","releaseDate":"2026-11-03T10:00:00.000Z","%1":"http://h/x"})";
        const auto list = [](const QString& AItems, int ACount = 1) {
            return QStringLiteral(
                       R"({"lastChanged":"2026-11-04T08:30:00.000Z","downFileList":{"ownsObjects":true,"listHelper":[%1],"items":[%2]}})")
                .arg(ACount)
                .arg(AItems);
        };
        const QString noObject = QStringLiteral("Der Eingabewert ist kein gültiges Objekt");
        QTest::newRow("uRL") << list(item.arg("uRL")) << 1 << "http://h/x"
                             << "";
        QTest::newRow("URL") << list(item.arg("URL")) << 1 << "http://h/x"
                             << "";
        QTest::newRow("url") << list(item.arg("url")) << 1 << "http://h/x"
                             << "";
        QTest::newRow("keys in any case") << list(item.arg("uRL"))
                                                 .replace("downFileList", "DOWNFILELIST")
                                                 .replace("listHelper", "listhelper")
                                          << 1 << "http://h/x"
                                          << "";
        QTest::newRow("empty items") << list(QString(), 0) << 0 << ""
                                     << "";
        QTest::newRow("null slot kept") << list(QStringLiteral("null,") + item.arg("uRL"), 2) << 2 << ""
                                        << "";
        QTest::newRow("items not after listHelper")
            << QStringLiteral(
                   R"({"lastChanged":"2026-11-04T08:30:00.000Z","downFileList":{"items":[%1],"listHelper":[1]}})")
                   .arg(item.arg("uRL"))
            << 0 << ""
            << "";
        QTest::newRow("empty text") << "" << -1 << ""
                                    << "";
        QTest::newRow("blanks") << "  \n " << -1 << ""
                                << "";
        QTest::newRow("null") << "null" << -1 << ""
                              << "";
        QTest::newRow("array") << "[1,2]" << -1 << "" << noObject;
        QTest::newRow("number") << "42" << -1 << "" << noObject;
        QTest::newRow("no JSON") << "<html>404</html>" << -1 << "" << noObject;
        QTest::newRow("cut short") << list(item.arg("uRL")).left(60) << -1 << "" << noObject;
        QTest::newRow("filename a number") << list(item.arg("uRL").replace("\"ZQConnect\"", "7")) << -1 << ""
                                           << "Der Wert von \"filename\" hat nicht den erwarteten Typ.";
        QTest::newRow("items an object")
            << list(QStringLiteral("{}")).replace("\"items\":[{}]", "\"items\":{}") << -1 << ""
            << "Der Wert von \"items\" hat nicht den erwarteten Typ.";
        QTest::newRow("entry a text") << list(QStringLiteral("\"x\"")) << -1 << ""
                                      << "Der Wert von \"items\" hat nicht den erwarteten Typ.";
        QTest::newRow("date no date")
            << list(item.arg("uRL").replace("2026-11-03T10:00:00.000Z", "gestern")) << -1 << ""
            << "Der Wert von \"releaseDate\" hat nicht den erwarteten Typ.";
    }

    void readsTheList()
    {
        QFETCH(QString, text);
        QFETCH(int, entries);
        QFETCH(QString, url);
        QFETCH(QString, error);
        try {
            const std::unique_ptr<TZQDirectDownloadFileList> list =
                TZQDirectDownloadFileList::FromJsonText(text);
            QVERIFY2(error.isEmpty(), "no error raised");
            QCOMPARE(list ? int(list->DownFileList.size()) : -1, entries);
            if (!url.isEmpty())
                QCOMPARE(list->DownFileList.first()->URL, url);
            if (entries == 2)
                QVERIFY(!list->DownFileList.first().has_value());
        } catch (const EZQError& raised) {
            QCOMPARE(raised.Message(), error);
        }
    }

    // Written compact with "lastChanged" first, and read back as written: dates without a shift.
    void writesWhatItReads()
    {
        const QString text = QStringLiteral(
            R"({"lastChanged":"2026-11-04T08:30:00.123Z","downFileList":{"ownsObjects":true,"listHelper":[2],"items":[)"
            R"({"filename":"ZQConnect","version":"1_201103","releaseDate":"2026-11-03T23:59:59.000Z","uRL":"http://u:p@h/Downloads/Exedatei/ZQConnect","sha256":"ab12"},)"
            R"(null]}})");
        const auto list = TZQDirectDownloadFileList::FromJsonText(text);
        QVERIFY(list);
        QCOMPARE(list->ToJsonText(), text);
        QVERIFY(list->ToJsonText().startsWith(QLatin1String(DownListMarker)));
        QCOMPARE(list->DownFileList.first()->ReleaseDate.time(), QTime(23, 59, 59));
    }

    // A list without dates (as a producer may write it) is written with empty dates, which read back.
    void aListWithoutDatesReadsBack()
    {
        const auto list = TZQDirectDownloadFileList::FromJsonText(QStringLiteral(
            R"({"downFileList":{"listHelper":[1],"items":[{"filename":"ZQConnect","version":"1_201103"}]}})"));
        QVERIFY(list);
        const QString written = list->ToJsonText();
        QVERIFY2(written.startsWith(QLatin1String("{\"lastChanged\":\"\"")), qPrintable(written));
        const auto reread = TZQDirectDownloadFileList::FromJsonText(written);
        QVERIFY(reread);
        QCOMPARE(reread->ToJsonText(), written);
        QVERIFY(!reread->DownFileList.first()->ReleaseDate.isValid());
    }

    void entryAddressHasSlashesOnly()
    {
        TDownFile file;
        file.SetURL(QStringLiteral("http:\\\\u:p@host:8080\\Downloads\\Exedatei\\ZQUpdater"));
        QCOMPARE(file.URL(), QStringLiteral("http://u:p@host:8080/Downloads/Exedatei/ZQUpdater"));
    }

    void versionAddresses_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("name");
        QTest::newRow("Setup.exe") << "Setup.exe"
                                   << "1.20.10.27"
                                   << "Setup.1.20.10.27";
        QTest::newRow("no extension") << "Readme"
                                      << "2.0"
                                      << "Readme2.0";
        QTest::newRow("extension twice") << "a.exe.exe"
                                         << "3"
                                         << "a..3";
        QTest::newRow("extension case-sensitive") << "b.EXE.exe"
                                                  << "1"
                                                  << "b.EXE.1";
    }

    void versionAddresses()
    {
        QFETCH(QString, file);
        QFETCH(QString, version);
        QFETCH(QString, name);
        QCOMPARE(DownloadUrls::VersionFileName(file, version), name);
        const QString url = DownloadUrls::VersionURL(QStringLiteral("Praxis"), file, version);
        QVERIFY(url.startsWith(QStringLiteral("http:\\\\")));
        QVERIFY(url.endsWith(QStringLiteral("\\downloads\\Praxis\\Versionen\\") + name));
        QCOMPARE(DownloadUrls::LastElement(url), name);
    }
};

QTEST_GUILESS_MAIN(TestDownList)
#include "tst_downlist.moc"
