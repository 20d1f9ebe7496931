#pragma once

#include "tests/testsupport/ServerFixture.h"

#include <QTemporaryDir>
#include <QWidget>
#include <memory>

class TFPageMain;
class TFServCon;
class TZQCConfig;
class TZQConnector;

// The program's main window against a test server, with its configuration in a folder of its own: logs in
// and opens pages as a user does, by clicks.
class TMainWindowHarness
{
public:
    explicit TMainWindowHarness(const TServerFixture& AServer);
    ~TMainWindowHarness();

    // Shows the window and logs in, with "Anmeldedaten sichern" ticked when ASaveLogin; true when the page
    // area is shown afterwards.
    bool LogIn(const QString& AEmail, const QString& APassword = QLatin1String(TServerFixture::DemoPassword),
               bool ASaveLogin = false);
    // The window's configuration file "PLXConfig.conf".
    QString ConfigPath() const { return FDir.filePath(QStringLiteral("PLXConfig.conf")); }
    // Opens a page through the main menu (TFPageMain::TPageIndex): opens the menu, then chooses the entry.
    void OpenPage(int AIndex);
    // A test's rows over the five pages, in the column "page" (TFPageMain::TPageIndex).
    static void AddEveryPage();
    void OpenMenu();
    void ChooseMenuEntry(int AIndex);
    // Makes the window active again, as the user's next click does after a message box was closed.
    bool ActivateWindow();
    // Opens the organisation drawer and takes the organisation of that name.
    void ChooseOrganisation(const QString& AName);

    TFPageMain& Window() { return *FWindow; }
    TFServCon& ServCon() { return *FServCon; }

    // The window's control of that name, inside the control AWithin when it is given; the test ends when
    // there is none.
    template <class T>
    T* Child(const QString& AName, const QString& AWithin = QString()) const
    {
        QWidget* scope = AWithin.isEmpty() ? WindowWidget() : Child<QWidget>(AWithin);
        T* found = scope->findChild<T*>(AName);
        if (!found)
            qFatal("no control %s", qPrintable(AName));
        return found;
    }

private:
    QWidget* WindowWidget() const;

    QTemporaryDir FDir;
    std::unique_ptr<TZQCConfig> FConfig;
    std::unique_ptr<TZQConnector> FConnector;
    std::unique_ptr<TFServCon> FServCon;
    std::unique_ptr<TFPageMain> FWindow;
};
