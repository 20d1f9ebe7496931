#include "tests/testsupport/SettledConnector.h"

#include "update/UpdateNames.h"
#include "update/check/ZQConnector.h"

#include <QDir>
#include <QFile>

std::unique_ptr<TZQConnector> MakeSettledConnector(const QString& AFolder)
{
    const QDir folder(AFolder);
    QFile updater(folder.filePath(QLatin1String(UpdaterFileName)));
    if (!updater.open(QIODevice::WriteOnly))
        qFatal("cannot create %s", qPrintable(updater.fileName()));
    auto connector = std::make_unique<TZQConnector>(folder.filePath(QStringLiteral("ZQConnect")));
    if (!connector->IsFunctionNecessary(QStringLiteral("FUNKTION_QUICKUPDATE"), 60))
        qFatal("cannot write the update marker in %s", qPrintable(AFolder));
    return connector;
}
