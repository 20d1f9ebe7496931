#pragma once

#include <QString>
#include <QStringList>

// The names of the files below AFolder that hold ASecret, as written or once decrypted with the settings
// files' encryption.
QStringList FilesHoldingSecret(const QString& AFolder, const QString& ASecret);
