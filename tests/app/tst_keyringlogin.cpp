/*
 * Tests, against a server fixture, what saving the login data does with the password. It checks
 * whether the password ends up in the keyring or in the configuration file, and whether a
 * restarted window fills it in. It also checks what the window does when a record says the keyring
 * holds the password but none is given. FKeyring, read from ZQ_EXPECT_KEYRING, chooses which
 * outcome each test expects, and FServer is made once in initTestCase and shared by all tests.
 */
#include "app/NoticeBar.h"
#include "app/PageMain.h"
#include "config/MyProxyConf.h"
#include "config/SavedLogin.h"
#include "config/SecretStore.h"
#include "config/ZQCConfig.h"
#include "platform/rest/RestConnection.h"
#include "platform/widgets/ListView.h"
#include "server/ServerConnection.h"
#include "tests/testsupport/GuiTestMain.h"
#include "tests/testsupport/ListViewDriver.h"
#include "tests/testsupport/MainWindowHarness.h"
#include "tests/testsupport/MessageBoxCatcher.h"
#include "tests/testsupport/SecretSearch.h"
#include "tests/testsupport/SettledConnector.h"
#include "update/check/ZQConnector.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Admin = QStringLiteral("admin@ps-nord.de");
// The fixture's demo password, which the Admin account logs in with.
const QString Demo = QLatin1String(TServerFixture::DemoPassword);

} // namespace

// "Anmeldedaten sichern" in the window: the password in the desktop's keyring where one answers (run by
// with_keyring.sh), in the configuration file with a note where none does.
class TestKeyringLogin : public QObject
{
    Q_OBJECT

private:
    bool FKeyring = qEnvironmentVariable("ZQ_EXPECT_KEYRING") == QLatin1String("1");
    std::unique_ptr<TServerFixture> FServer;

    // The login bar of the program started again on that configuration file.
    static QString passwordShownAtRestart(const QString& AConfigPath)
    {
        TZQCConfig config(AConfigPath);
        const QTemporaryDir programFolder;
        const std::unique_ptr<TZQConnector> connector = MakeSettledConnector(programFolder.path());
        // This connection is not aimed at the fixture's server; the result is only what the window
        // reads into the field from the configuration.
        TFServCon servCon{TMyProxyConf()};
        TFPageMain window(config, *connector, servCon);
        window.show();
        // A text no password equals, so a window that never shows fails the comparison with a
        // readable value.
        if (!QTest::qWaitForWindowExposed(&window))
            return QStringLiteral("not shown");
        return window.findChild<QLineEdit*>(QStringLiteral("E_Pass"))->text();
    }

private slots:
    void initTestCase()
    {
        FServer = std::make_unique<TServerFixture>();
        QVERIFY2(FServer->Error().isEmpty(), qPrintable(FServer->Error()));
    }

    void aSavedLoginOutlivesARestart()
    {
        TMainWindowHarness window(*FServer);
        QVERIFY(window.LogIn(Admin, Demo, true));
        const QString folder = QFileInfo(window.ConfigPath()).path();
        const QString note = window.Child<TNoticeBar>(QStringLiteral("P_Notice"))->Text();
        // With a keyring there is no note, no file in the configuration folder holds the password,
        // and the keyring returns it under the user name; without one, the note says so and the
        // configuration file is the only file holding it.
        if (FKeyring) {
            QCOMPARE(note, QString());
            QCOMPARE(FilesHoldingSecret(folder, Demo), QStringList());
            QCOMPARE(SecretStore::Read(Admin).secret, Demo);
        } else {
            QCOMPARE(note, TSavedLogin::NoKeyringNote);
            QCOMPARE(FilesHoldingSecret(folder, Demo), QStringList{QLatin1String(TZQCConfig::FileName)});
        }
        // Either way, the window of a restart fills in the saved password.
        QCOMPARE(passwordShownAtRestart(window.ConfigPath()), Demo);
    }

    // A record that keeps the password in a keyring that does not give it (none answers, or it lost the
    // secret): the password field says so, and a login is not sent without a password.
    void aPasswordTheKeyringDoesNotGiveIsAskedFor()
    {
        const QTemporaryDir folder;
        const QString path = folder.filePath(QLatin1String(TZQCConfig::FileName));
        {
            TZQCConfig config(path);
            config.ConfigFile().SetSaveLoginData(true);
            config.ConfigFile().SetUsername(QStringLiteral("nobody-kept@ps-nord.de"));
            config.ConfigFile().SetPasswordInKeyring(true);
            config.SaveConfigfile();
        }
        TZQCConfig config(path);
        const QTemporaryDir programFolder;
        const std::unique_ptr<TZQConnector> connector = MakeSettledConnector(programFolder.path());
        TFServCon servCon{TMyProxyConf()};
        // Aimed at the fixture so that a login would reach a server; the empty session id below
        // shows that none was sent.
        FServer->Aim(servCon.RestCon());
        TFPageMain window(config, *connector, servCon);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* password = window.findChild<QLineEdit*>(QStringLiteral("E_Pass"));
        QCOMPARE(password->text(), QString());
        QCOMPARE(password->placeholderText(), TSavedLogin::UnreadNote);
        {
            TMessageBoxCatcher catcher;
            QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("BT_Login")), Qt::LeftButton);
            QTRY_VERIFY(catcher.Caught());
            QCOMPARE(catcher.Text(), QStringLiteral("Bitte das Kennwort eingeben."));
        }
        QVERIFY(!window.Connected());
        QCOMPARE(servCon.RestCon().SessionId(), QString());
        // After the message, the focus is back on the empty password field.
        QCOMPARE(window.focusWidget(), password);
    }

    void theOwnPasswordChangedOnTheSettingsPageIsKept()
    {
        TMainWindowHarness window(*FServer);
        QVERIFY(window.LogIn(Admin, Demo, true));
        window.OpenPage(TFPageMain::P5_Config);
        ListViewDriver::ClickItem(window.Child<TListView>(QStringLiteral("LV_OrgaUser")),
                                  QStringLiteral("Nora Nord"));
        // The second name narrows the search to the field under FConfig.
        window.Child<QLineEdit>(QStringLiteral("E_Password"), QStringLiteral("FConfig"))
            ->setText(QStringLiteral("Winter26"));
        QTest::mouseClick(window.Child<QPushButton>(QStringLiteral("BT_SavePassword")), Qt::LeftButton);
        if (FKeyring)
            QCOMPARE(SecretStore::Read(Admin).secret, QStringLiteral("Winter26"));
        QCOMPARE(passwordShownAtRestart(window.ConfigPath()), QStringLiteral("Winter26"));
        // Without a keyring, the changed password is found only in the configuration file; with
        // one, it is in no file.
        QCOMPARE(FilesHoldingSecret(QFileInfo(window.ConfigPath()).path(), QStringLiteral("Winter26")),
                 FKeyring ? QStringList() : QStringList{QLatin1String(TZQCConfig::FileName)});
    }
};

ZQ_GUI_TEST_MAIN(TestKeyringLogin)
#include "tst_keyringlogin.moc"
