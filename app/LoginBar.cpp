/*
 * Builds the login bar: e-mail and password fields, the login button and the checkbox for keeping
 * the login data, above a crimson line. Its getters and setters are the window's way to the
 * fields. A login request, by button or by Enter, runs OnLogin. RequirePassword stops a login with
 * an empty password before it reaches the server.
 */
#include "app/LoginBar.h"

#include "platform/widgets/Named.h"
#include "platform/widgets/Tint.h"
#include "util/HandlerGuard.h"
#include "util/ZQError.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TLoginBar::TLoginBar(QWidget* AParent)
    : QWidget(AParent), E_EMail(Named(new QLineEdit, "E_EMail")), E_Pass(Named(new QLineEdit, "E_Pass")),
      BT_Login(Named(new QPushButton(QStringLiteral("Login")), "BT_Login")),
      CB_SaveLoginData(Named(new QCheckBox(QStringLiteral("Anmeldedaten sichern")), "CB_SaveLoginData"))
{
    setObjectName(QStringLiteral("P_Login"));
    // Fixed, so the bar keeps the same height whatever its fonts.
    setFixedHeight(Height);

    auto* title = Named(new QLabel(QStringLiteral("Loginformular:")), "Label1");
    QFont titleFont = title->font();
    titleFont.setPointSize(16);
    title->setFont(titleFont);
    Tint(title, QPalette::WindowText, QColor(QStringLiteral("crimson")));

    E_Pass->setEchoMode(QLineEdit::Password);
    connect(BT_Login, &QPushButton::clicked, this, HandlerGuard::Guarded([this] {
                // OnLogin may be unset; a click then does nothing.
                if (OnLogin)
                    OnLogin();
            }));
    // Enter in either field logs in, as a click on "Login" would.
    connect(E_EMail, &QLineEdit::returnPressed, BT_Login, &QPushButton::click);
    connect(E_Pass, &QLineEdit::returnPressed, BT_Login, &QPushButton::click);

    auto* crimsonLine = new QFrame;
    crimsonLine->setFixedHeight(2);
    Tint(crimsonLine, QPalette::Window, QColor(QStringLiteral("crimson")));
    // Without an auto-filled background the frame would not paint its Window colour, and the line
    // would not show.
    crimsonLine->setAutoFillBackground(true);

    auto* bar = new QVBoxLayout(this);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(6);
    // Stretch 1 gives the row all the height but the 2 pixels of the line below it.
    bar->addLayout(layout, 1);
    bar->addWidget(crimsonLine);
    layout->addWidget(title);
    layout->addSpacing(16);
    // Each label names its field for a screen reader.
    auto* emailLabel = Named(new QLabel(QStringLiteral("E-Mail:")), "Label2");
    emailLabel->setBuddy(E_EMail);
    auto* passwordLabel = Named(new QLabel(QStringLiteral("Passwort:")), "Label3");
    passwordLabel->setBuddy(E_Pass);
    layout->addWidget(emailLabel);
    // The e-mail field takes twice the spare width the password field takes.
    layout->addWidget(E_EMail, 2);
    layout->addWidget(passwordLabel);
    layout->addWidget(E_Pass, 1);
    layout->addWidget(BT_Login);
    layout->addWidget(CB_SaveLoginData);
    layout->addStretch(1);
}

QString TLoginBar::Email() const
{
    return E_EMail->text();
}

QString TLoginBar::Password() const
{
    return E_Pass->text();
}

bool TLoginBar::SaveLoginData() const
{
    return CB_SaveLoginData->isChecked();
}

void TLoginBar::Show(const QString& AEmail, const QString& APassword)
{
    E_EMail->setText(AEmail);
    E_Pass->setText(APassword);
}

void TLoginBar::AskForPassword(const QString& AReason)
{
    // A placeholder shows only in an empty field, so the field is cleared first.
    E_Pass->clear();
    E_Pass->setPlaceholderText(AReason);
}

void TLoginBar::RequirePassword() const
{
    if (!E_Pass->text().isEmpty())
        return;
    // Focus is set before the throw, so once the error is shown the user types straight into the
    // password field.
    E_Pass->setFocus(Qt::OtherFocusReason);
    throw EZQError(QStringLiteral("Bitte das Kennwort eingeben."));
}

void TLoginBar::SetSaveLoginData(bool ASave)
{
    CB_SaveLoginData->setChecked(ASave);
}
