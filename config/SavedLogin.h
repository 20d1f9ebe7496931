#pragma once

#include <QString>

class TZQCConfig;

// The login the user chose to keep between runs ("Anmeldedaten sichern"): the e-mail address in the
// configuration record, the password in the desktop's keyring under that address. Where no keyring
// answers, the password stays encrypted in the record, as it always was there.
class TSavedLogin
{
public:
    explicit TSavedLogin(TZQCConfig& AConfig) : FConfig(AConfig) {}

    struct TPassword
    {
        QString text;
        bool unread = false; // the keyring holds it, but did not give it (locked, gone, not answering)
    };
    // The saved password: from the keyring when the record says it is there; empty when there is none or
    // the keyring does not give it.
    TPassword Password() const;

    // After a successful login, or a change of the user's own credentials: keeps the e-mail address and
    // password (AKeep) or forgets both, moves a password out of the file into the keyring, removes a
    // secret no longer wanted, and writes the record (throws EZQError when it cannot be written). Returns
    // NoKeyringNote when the password had to go into the file for want of a keyring and had not been kept
    // there for this address before, otherwise nothing.
    QString Store(bool AKeep, const QString& AEmail, const QString& APassword);

    static const QString NoKeyringNote;
    // What the password field says when the keyring did not give the password: the user types it.
    static const QString UnreadNote;

private:
    TZQCConfig& FConfig;
};
