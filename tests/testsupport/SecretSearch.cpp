#include "tests/testsupport/SecretSearch.h"

#include "config/CryptTools.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

QStringList FilesHoldingSecret(const QString& AFolder, const QString& ASecret)
{
    QStringList holding;
    QDirIterator files(AFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray content = file.readAll();
        if (content.contains(ASecret.toUtf8()) ||
            CryptTools::ZQEntschluesseln(QString::fromLatin1(content)).contains(ASecret))
            holding << QFileInfo(file).fileName();
    }
    return holding;
}
