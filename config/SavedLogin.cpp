/*
 * Keeps the saved login in the configuration record and puts the password in the keyring when one
 * answers, otherwise in the record. Password reads from whichever place the record's
 * PasswordInKeyring flag names. Store writes the keyring first, removes the former entry where
 * needed, then updates the record and saves it.
 */
#include "config/SavedLogin.h"

#include "config/SecretStore.h"
#include "config/ZQCConfig.h"

const QString TSavedLogin::NoKeyringNote = QStringLiteral(
    "Kein Schlüsselbund verfügbar: das Kennwort wird verschlüsselt in der Konfigurationsdatei gespeichert.");

const QString TSavedLogin::UnreadNote =
    QStringLiteral("Kennwort nicht aus dem Schlüsselbund lesbar: bitte eingeben");

TSavedLogin::TPassword TSavedLogin::Password() const
{
    const TZQCConfigFile& record = FConfig.ConfigFile();
    if (!record.PasswordInKeyring())
        return {record.Password()};
    const SecretStore::TReadResult read = SecretStore::Read(record.Username());
    // Any outcome other than Done, NotFound included, marks the password as unread, so the user is
    // asked to type it.
    return {read.secret, read.outcome != SecretStore::TOutcome::Done};
}

QString TSavedLogin::Store(bool AKeep, const QString& AEmail, const QString& APassword)
{
    TZQCConfigFile& record = FConfig.ConfigFile();
    const QString formerUser = record.Username();
    // Taken before the record changes: it says whether the file already held a password, and it
    // decides the note at the end.
    const bool keptInFileBefore = !record.PasswordInKeyring() && !record.Password().isEmpty();
    const bool inKeyring = AKeep && SecretStore::Write(AEmail, APassword) == SecretStore::TOutcome::Done;
    // A secret under another address, or one no longer kept there, does not stay behind.
    if (record.PasswordInKeyring() && (!inKeyring || formerUser != AEmail))
        SecretStore::Remove(formerUser);
    record.SetSaveLoginData(AKeep);
    record.SetUsername(AKeep ? AEmail : QString());
    record.SetPassword(AKeep && !inKeyring ? APassword : QString());
    record.SetPasswordInKeyring(inKeyring);
    FConfig.SaveConfigfile();
    const bool toldBefore = keptInFileBefore && formerUser == AEmail;
    // The note is given only once: saving again for the same address, with the password already in
    // the file, returns empty.
    return AKeep && !inKeyring && !toldBefore ? NoKeyringNote : QString();
}
