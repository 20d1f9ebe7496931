#pragma once

#include <QString>

// The desktop's keyring (the Secret Service of GNOME Keyring, KWallet or KeePassXC, through QtKeychain):
// secrets under the service "ZQConnect", keyed by the e-mail address. Each call waits for the keyring in
// a local loop that takes no user input; a keyring that asks the user to unlock it is given time for that.
namespace SecretStore {

constexpr char Service[] = "ZQConnect";

enum class TOutcome
{
    Done,
    NotFound,
    // No keyring answers, or it refused: the caller keeps the secret elsewhere or goes without it.
    Unavailable
};

struct TReadResult
{
    TOutcome outcome = TOutcome::Unavailable;
    QString secret;
};

TReadResult Read(const QString& AKey);
TOutcome Write(const QString& AKey, const QString& ASecret);
// Removing a secret that is not there is Done.
TOutcome Remove(const QString& AKey);

} // namespace SecretStore
