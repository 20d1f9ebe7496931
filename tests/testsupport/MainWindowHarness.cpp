#include "tests/testsupport/MainWindowHarness.h"

#include "app/PageMain.h"
#include "config/MyProxyConf.h"
#include "config/ZQCConfig.h"
#include "platform/widgets/ListView.h"
#include "server/ServerConnection.h"
#include "tests/testsupport/SettledConnector.h"
#include "update/check/ZQConnector.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

TMainWindowHarness::TMainWindowHarness(const TServerFixture& AServer)
    : FConfig(std::make_unique<TZQCConfig>(ConfigPath())), FConnector(MakeSettledConnector(FDir.path())),
      FServCon(std::make_unique<TFServCon>(TMyProxyConf()))
{
    AServer.Aim(FServCon->RestCon());
    FWindow = std::make_unique<TFPageMain>(*FConfig, *FConnector, *FServCon);
}

TMainWindowHarness::~TMainWindowHarness() = default;

QWidget* TMainWindowHarness::WindowWidget() const
{
    return FWindow.get();
}

bool TMainWindowHarness::LogIn(const QString& AEmail, const QString& APassword, bool ASaveLogin)
{
    FWindow->show();
    if (!QTest::qWaitForWindowExposed(FWindow.get()))
        return false;
    Child<QCheckBox>(QStringLiteral("CB_SaveLoginData"))->setChecked(ASaveLogin);
    Child<QLineEdit>(QStringLiteral("E_EMail"))->setText(AEmail);
    Child<QLineEdit>(QStringLiteral("E_Pass"))->setText(APassword);
    QTest::mouseClick(Child<QPushButton>(QStringLiteral("BT_Login")), Qt::LeftButton);
    return Child<QWidget>(QStringLiteral("L_Main"))->isVisible();
}

void TMainWindowHarness::AddEveryPage()
{
    QTest::addColumn<int>("page");
    QTest::newRow("Home") << int(TFPageMain::P1_Home);
    QTest::newRow("Downloads") << int(TFPageMain::P2_Downloads);
    QTest::newRow("Kunden") << int(TFPageMain::P3_Costumers);
    QTest::newRow("Updates") << int(TFPageMain::P4_Updates);
    QTest::newRow("Einstellungen") << int(TFPageMain::P5_Config);
}

void TMainWindowHarness::OpenPage(int AIndex)
{
    OpenMenu();
    ChooseMenuEntry(AIndex);
}

void TMainWindowHarness::OpenMenu()
{
    QTest::mouseClick(Child<QToolButton>(QStringLiteral("MasterButton")), Qt::LeftButton);
}

void TMainWindowHarness::ChooseMenuEntry(int AIndex)
{
    auto* list = Child<QListWidget>(QStringLiteral("ListBox1"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(AIndex)).center());
}

bool TMainWindowHarness::ActivateWindow()
{
    FWindow->activateWindow();
    return QTest::qWaitForWindowActive(FWindow.get());
}

void TMainWindowHarness::ChooseOrganisation(const QString& AName)
{
    QTest::mouseClick(Child<QToolButton>(QStringLiteral("BT_OrgaChange")), Qt::LeftButton);
    auto* list = Child<TListView>(QStringLiteral("ListView1"));
    const QModelIndexList found =
        list->View()->model()->match(list->View()->model()->index(0, 0), Qt::DisplayRole, AName);
    if (found.size() != 1)
        qFatal("no organisation %s", qPrintable(AName));
    QTest::mouseClick(list->View()->viewport(), Qt::LeftButton, {},
                      list->View()->visualRect(found[0]).center());
    QTest::mouseClick(Child<QPushButton>(QStringLiteral("Button1")), Qt::LeftButton);
}
