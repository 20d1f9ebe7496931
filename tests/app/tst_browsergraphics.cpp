/*
 * Checks NewsBrowserRendersWithGl against a table of cases: each row gives the program's
 * arguments, some environment variables, the device files present and the value the function must
 * return. The test creates the devices as empty files in a temporary folder passed in place of
 * /dev. It also builds an environment holding only the row's variables, so the machine running the
 * test changes no outcome.
 */
#include "app/BrowserGraphics.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Whether the start sets up GL for the news browser, from the arguments, the environment and the devices
// present (a folder standing in for /dev).
class TestBrowserGraphics : public QObject
{
    Q_OBJECT

private slots:
    void glOnlyWhereTheBrowserRendersWithIt_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("environment"); // NAME=value
        QTest::addColumn<QStringList>("devices");
        QTest::addColumn<bool>("gl");
        const QStringList program = {QStringLiteral("ZQConnect")};
        // A render node under dri counts as a graphics device, as does nvidiactl in the next row;
        // a lone dri/card0-only file does not.
        const QStringList renderNode = {QStringLiteral("dri/renderD128")};
        QTest::addRow("graphics device") << program << QStringList() << renderNode << true;
        QTest::addRow("NVIDIA's device") << program << QStringList() << QStringList{"nvidiactl"} << true;
        QTest::addRow("no device") << program << QStringList() << QStringList{"dri/card0-only"} << false;
        QTest::addRow("offscreen by argument")
            << QStringList{"ZQConnect", "-platform", "offscreen"} << QStringList() << renderNode << false;
        QTest::addRow("offscreen by the environment")
            << program << QStringList{"QT_QPA_PLATFORM=offscreen"} << renderNode << false;
        // A -platform argument overrides QT_QPA_PLATFORM: xcb on the command line means GL even
        // though the environment says offscreen.
        QTest::addRow("the argument before the environment")
            << QStringList{"ZQConnect", "-platform", "xcb"} << QStringList{"QT_QPA_PLATFORM=offscreen"}
            << renderNode << true;
        // Only the platform name counts: the first entry of a semicolon list, and the part before
        // a colon.
        QTest::addRow("a list of platforms, the first counts")
            << program << QStringList{"QT_QPA_PLATFORM=minimal;xcb"} << renderNode << false;
        QTest::addRow("platform with options")
            << program << QStringList{"QT_QPA_PLATFORM=vnc:size=800x600"} << renderNode << false;
        QTest::addRow("software GL asked for")
            << program << QStringList{"LIBGL_ALWAYS_SOFTWARE=1"} << renderNode << false;
        QTest::addRow("software GL switched off")
            << program << QStringList{"LIBGL_ALWAYS_SOFTWARE=0"} << renderNode << true;
        QTest::addRow("software scene graph")
            << program << QStringList{"QT_QUICK_BACKEND=software"} << renderNode << false;
        QTest::addRow("the engine without GPU")
            << program << QStringList{"QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox --disable-gpu"} << renderNode
            << false;
        // --disable-gpu must match a whole flag: --disable-gpu-vsync leaves GL on.
        QTest::addRow("other engine flags")
            << program << QStringList{"QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu-vsync"} << renderNode << true;
    }

    void glOnlyWhereTheBrowserRendersWithIt()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, environment);
        QFETCH(QStringList, devices);
        QFETCH(bool, gl);
        const QTemporaryDir dev;
        for (const QString& device : std::as_const(devices)) {
            // mkpath creates the parent folder first, such as dri for dri/renderD128; opening the
            // file for writing then creates it empty.
            QVERIFY(QDir(dev.path()).mkpath(QFileInfo(dev.filePath(device)).path()));
            QFile file(dev.filePath(device));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // Starts empty rather than from the system environment, so only the row's variables reach
        // the function.
        QProcessEnvironment variables;
        for (const QString& variable : std::as_const(environment))
            variables.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
        QCOMPARE(NewsBrowserRendersWithGl(arguments, variables, dev.path()), gl);
    }
};

QTEST_GUILESS_MAIN(TestBrowserGraphics)
#include "tst_browsergraphics.moc"
