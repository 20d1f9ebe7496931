#include "util/OwnEnvironment.h"

#include <QStringList>

namespace {

// The variables set for this process alone; set before the application object, read later.
QStringList& ownNames()
{
    static QStringList names;
    return names;
}

} // namespace

void OwnEnvironment::SetUnlessGiven(const char* AName, const QByteArray& AValue)
{
    if (!qEnvironmentVariableIsEmpty(AName))
        return;
    qputenv(AName, AValue);
    ownNames() << QString::fromLatin1(AName);
}

QProcessEnvironment OwnEnvironment::ForPrograms()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : std::as_const(ownNames()))
        environment.remove(name);
    return environment;
}
