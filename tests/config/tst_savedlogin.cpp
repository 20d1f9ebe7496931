#include "config/SavedLogin.h"
#include "config/SecretStore.h"
#include "config/ZQCConfig.h"
#include "tests/testsupport/SecretSearch.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Anna = QStringLiteral("anna@zq.de");
const QString Bernd = QStringLiteral("bernd@zq.de");
const QString AnnasPassword = QStringLiteral("Sch\u00F6n-geheim 1");
const QString BerndsPassword = QStringLiteral("bernds");

// What a peer of the keyring reads: secret-tool, with QtKeychain's attributes.
QString lookedUp(const QString& AEmail)
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"),
               {QStringLiteral("lookup"), QStringLiteral("server"), QLatin1String(SecretStore::Service),
                QStringLiteral("user"), AEmail});
    if (!tool.waitForFinished(30000))
        qFatal("secret-tool does not end");
    return QString::fromUtf8(tool.readAllStandardOutput());
}

} // namespace

// The saved login: the password in the desktop's keyring where one answers (run by with_keyring.sh), in
// the configuration file otherwise.
class TestSavedLogin : public QObject
{
    Q_OBJECT

private:
    bool FKeyring = qEnvironmentVariable("ZQ_EXPECT_KEYRING") == QLatin1String("1");
    std::unique_ptr<QTemporaryDir> FDir;
    QString FPath;

    TZQCConfigFile savedRecord() const { return TZQCConfig(FPath).ConfigFile(); }

private slots:
    void init()
    {
        FDir = std::make_unique<QTemporaryDir>();
        FPath = FDir->filePath(QLatin1String(TZQCConfig::FileName));
        SecretStore::Remove(Anna);
        SecretStore::Remove(Bernd);
    }

    void keptLoginOutlivesARestart()
    {
        TZQCConfig config(FPath);
        const QString note = TSavedLogin(config).Store(true, Anna, AnnasPassword);
        TZQCConfig restarted(FPath);
        QCOMPARE(restarted.ConfigFile().Username(), Anna);
        QVERIFY(restarted.ConfigFile().SaveLoginData());
        QCOMPARE(TSavedLogin(restarted).Password().text, AnnasPassword);
        if (FKeyring) {
            QCOMPARE(note, QString());
            QVERIFY(restarted.ConfigFile().PasswordInKeyring());
            QCOMPARE(FilesHoldingSecret(FDir->path(), AnnasPassword), QStringList());
            QCOMPARE(lookedUp(Anna), AnnasPassword);
        } else {
            QCOMPARE(note, TSavedLogin::NoKeyringNote);
            QVERIFY(!restarted.ConfigFile().PasswordInKeyring());
            QCOMPARE(restarted.ConfigFile().Password(), AnnasPassword);
            QCOMPARE(QFile::permissions(FPath),
                     QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        }
    }

    void theNoteComesOnceForAnAddress()
    {
        TZQCConfig config(FPath);
        TSavedLogin saved(config);
        saved.Store(true, Anna, AnnasPassword);
        QCOMPARE(saved.Store(true, Anna, QStringLiteral("neu")), QString());
        QCOMPARE(saved.Password().text, QStringLiteral("neu"));
        QCOMPARE(saved.Store(true, Bernd, BerndsPassword), FKeyring ? QString() : TSavedLogin::NoKeyringNote);
    }

    void aPasswordInTheFileMovesIntoTheKeyring()
    {
        TZQCConfig config(FPath);
        config.ConfigFile().SetSaveLoginData(true);
        config.ConfigFile().SetUsername(Anna);
        config.ConfigFile().SetPassword(AnnasPassword);
        config.SaveConfigfile();
        TZQCConfig started(FPath);
        TSavedLogin saved(started);
        QCOMPARE(saved.Password().text, AnnasPassword);
        // The next successful login stores it again.
        QCOMPARE(saved.Store(true, Anna, AnnasPassword), QString());
        QCOMPARE(savedRecord().Password(), FKeyring ? QString() : AnnasPassword);
        QCOMPARE(TSavedLogin(started).Password().text, AnnasPassword);
    }

    void forgettingOrAnotherAddressLeavesNoSecretBehind_data()
    {
        QTest::addColumn<bool>("keepNext");
        QTest::newRow("not kept any more") << false;
        QTest::newRow("another address kept") << true;
    }

    void forgettingOrAnotherAddressLeavesNoSecretBehind()
    {
        QFETCH(bool, keepNext);
        TZQCConfig config(FPath);
        TSavedLogin saved(config);
        saved.Store(true, Anna, AnnasPassword);
        saved.Store(keepNext, Bernd, BerndsPassword);
        const TZQCConfigFile record = savedRecord();
        QCOMPARE(record.SaveLoginData(), keepNext);
        QCOMPARE(record.Username(), keepNext ? Bernd : QString());
        QCOMPARE(saved.Password().text, keepNext ? BerndsPassword : QString());
        QCOMPARE(FilesHoldingSecret(FDir->path(), AnnasPassword), QStringList());
        if (FKeyring) {
            QCOMPARE(lookedUp(Anna), QString());
            QCOMPARE(lookedUp(Bernd), keepNext ? BerndsPassword : QString());
        }
    }

    void aKeyringThatLostTheSecretGivesNone()
    {
        if (!FKeyring)
            QSKIP("needs a keyring");
        TZQCConfig config(FPath);
        TSavedLogin(config).Store(true, Anna, AnnasPassword);
        QCOMPARE(SecretStore::Remove(Anna), SecretStore::TOutcome::Done);
        const TSavedLogin::TPassword read = TSavedLogin(config).Password();
        QCOMPARE(read.text, QString());
        QVERIFY(read.unread);
    }
};

QTEST_GUILESS_MAIN(TestSavedLogin)
#include "tst_savedlogin.moc"
