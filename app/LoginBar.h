#pragma once

#include <QWidget>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

// The login bar above the page area: e-mail, password, "Login" and "Anmeldedaten sichern". A click on
// "Login", or Enter in either field, asks the window to log in.
class TLoginBar : public QWidget
{
public:
    static constexpr int Height = 49;

    explicit TLoginBar(QWidget* AParent = nullptr);

    QString Email() const;
    QString Password() const;
    bool SaveLoginData() const;
    void Show(const QString& AEmail, const QString& APassword);
    void SetSaveLoginData(bool ASave);
    // The password field, empty, says AReason until the user types the password.
    void AskForPassword(const QString& AReason);
    // Throws EZQError asking for the password, with the keyboard in its field, when none is typed: a login
    // without one could only fail and count against the server's limit of guesses.
    void RequirePassword() const;

    // Called, inside the handler guard, when the user asks to log in.
    std::function<void()> OnLogin;

private:
    QLineEdit* E_EMail;
    QLineEdit* E_Pass;
    QPushButton* BT_Login;
    QCheckBox* CB_SaveLoginData;
};
