#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// What a build trusts is fixed when it is configured: a Release build embeds neither the stand-in's demo
// update key nor its demo certificate authority, and no build reads a file of the source tree at run time.
class TestBuildTrust : public QObject
{
    Q_OBJECT

private:
    // The generated headers of the program (not of the stand-in, which has the demo keys to sign with) in a
    // fresh configuration of the project, joined.
    static QByteArray generatedHeaders(const QString& ABuildType)
    {
        QTemporaryDir build;
        QProcess cmake;
        cmake.start(QStringLiteral(CMAKE_COMMAND), {"-S", QStringLiteral(SOURCE_DIR), "-B", build.path(),
                                                    "-DCMAKE_BUILD_TYPE=" + ABuildType});
        if (!cmake.waitForFinished(120000) || cmake.exitCode() != 0)
            qFatal("cmake failed: %s", cmake.readAllStandardError().constData());
        QByteArray headers;
        QDirIterator files(build.filePath(QStringLiteral("generated")), {"*.h"}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (path.contains(QLatin1String("/generated/standin/")))
                continue;
            QFile header(path);
            if (header.open(QIODevice::ReadOnly))
                headers += header.readAll();
        }
        return headers;
    }

    static QByteArray demoUpdateKey()
    {
        QFile key(QStringLiteral(SOURCE_DIR) + QStringLiteral("/standin/keys/demo-update.pub"));
        if (!key.open(QIODevice::ReadOnly))
            qFatal("no demo key");
        return key.readAll().split('\n').value(1).trimmed();
    }

private slots:
    void whatABuildTrusts_data()
    {
        QTest::addColumn<QString>("buildType");
        QTest::addColumn<bool>("demo");
        QTest::newRow("Release") << "Release" << false;
        QTest::newRow("RelWithDebInfo") << "RelWithDebInfo" << true;
    }

    void whatABuildTrusts()
    {
        QFETCH(QString, buildType);
        QFETCH(bool, demo);
        const QByteArray headers = generatedHeaders(buildType);
        QVERIFY(headers.contains("PublicKey"));
        QCOMPARE(headers.contains(demoUpdateKey()), demo);
        QCOMPARE(headers.contains("CaPem[] = R\"pem(-----BEGIN CERTIFICATE-----"), demo);
        QVERIFY(!headers.contains(QByteArray(SOURCE_DIR)));
    }
};

QTEST_GUILESS_MAIN(TestBuildTrust)
#include "tst_buildtrust.moc"
