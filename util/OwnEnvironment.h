#pragma once

#include <QByteArray>
#include <QProcessEnvironment>

// Settings this process gives its libraries through the environment, for itself alone: the programs it
// starts (the updater, the program of a downloaded file) get the environment as the user left it.
namespace OwnEnvironment {

// Sets the variable for this process, unless the user has given it a value.
void SetUnlessGiven(const char* AName, const QByteArray& AValue);
// The environment for a program this process starts.
QProcessEnvironment ForPrograms();

} // namespace OwnEnvironment
