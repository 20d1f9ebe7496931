#include "config/EnvironmentProxy.h"

#include <QTest>

// The proxy the environment names, read as programs on Debian read it, and proxy.config before it.
class TestEnvironmentProxy : public QObject
{
    Q_OBJECT

private:
    static void setEnvironment(const QStringList& AAssignments)
    {
        for (const char* name :
             {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "no_proxy", "NO_PROXY"})
            qunsetenv(name);
        for (const QString& assignment : AAssignments)
            qputenv(assignment.section('=', 0, 0).toLatin1(), assignment.section('=', 1).toLocal8Bit());
    }

private slots:
    void cleanup() { setEnvironment({}); }

    void proxyOfTheEnvironment_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("proxy"); // "user:password@host:port", or empty for none
        QTest::newRow("http") << QStringList{"http_proxy=http://proxy.example:8080"}
                              << "http://files.example/a"
                              << "@proxy.example:8080";
        QTest::newRow("https takes https_proxy")
            << QStringList{"http_proxy=http://plain:1", "https_proxy=http://secure:2"}
            << "https://zq.example/"
            << "@secure:2";
        QTest::newRow("upper case") << QStringList{"HTTPS_PROXY=secure:3"} << "https://zq.example/"
                                    << "@secure:3";
        QTest::newRow("lower case first")
            << QStringList{"https_proxy=lower:4", "HTTPS_PROXY=upper:5"} << "https://zq.example/"
            << "@lower:4";
        QTest::newRow("credentials") << QStringList{"http_proxy=http://anna:ge%40heim@proxy:3128"}
                                     << "http://files.example/"
                                     << "anna:ge@heim@proxy:3128";
        QTest::newRow("no port") << QStringList{"http_proxy=proxy"} << "http://files.example/"
                                 << "@proxy:3128";
        QTest::newRow("none set") << QStringList{} << "http://files.example/"
                                  << "";
        QTest::newRow("http only for http") << QStringList{"http_proxy=plain:1"} << "https://zq.example/"
                                            << "";
        QTest::newRow("no_proxy names the host")
            << QStringList{"http_proxy=proxy:1", "no_proxy=localhost,127.0.0.1"} << "http://127.0.0.1:8080/"
            << "";
        QTest::newRow("no_proxy names the domain")
            << QStringList{"http_proxy=proxy:1", "no_proxy=.example"} << "http://files.example/"
            << "";
        QTest::newRow("no_proxy domain without dot")
            << QStringList{"http_proxy=proxy:1", "NO_PROXY=example:80"} << "http://a.b.example/"
            << "";
        QTest::newRow("no_proxy of another domain")
            << QStringList{"http_proxy=proxy:1", "no_proxy=ample"} << "http://files.example/"
            << "@proxy:1";
        QTest::newRow("no_proxy star") << QStringList{"http_proxy=proxy:1", "no_proxy=*"} << "http://x/"
                                       << "";
    }

    void proxyOfTheEnvironment()
    {
        QFETCH(QStringList, environment);
        QFETCH(QString, url);
        QFETCH(QString, proxy);
        setEnvironment(environment);
        const TMyProxyConf found = EnvironmentProxyFor(QUrl(url));
        QCOMPARE(found.Host().isEmpty()
                     ? QString()
                     : QStringLiteral("%1%2%3@%4:%5")
                           .arg(found.Username(),
                                found.Password().isEmpty() ? QString() : QStringLiteral(":"),
                                found.Password(), found.Host())
                           .arg(found.Port()),
                 proxy);
    }

    void proxyConfigWins()
    {
        setEnvironment({"http_proxy=http://environment:1"});
        TMyProxyConf configured;
        configured.SetHost(QStringLiteral("configured"));
        configured.SetPort(2);
        QCOMPARE(EffectiveProxy(configured, QUrl("http://x/")).Host(), QStringLiteral("configured"));
        QCOMPARE(EffectiveProxy(TMyProxyConf(), QUrl("http://x/")).Host(), QStringLiteral("environment"));
    }
};

QTEST_GUILESS_MAIN(TestEnvironmentProxy)
#include "tst_environmentproxy.moc"
