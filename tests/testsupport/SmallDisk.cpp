#include "tests/testsupport/SmallDisk.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/statvfs.h>

TSmallDisk::TSmallDisk(qint64 ABytes) : FOptions("size=" + QByteArray::number(ABytes) + ",mode=0755")
{
    if (::mount("tmpfs", QFile::encodeName(Path()).constData(), "tmpfs", 0, FOptions.constData()) != 0)
        FError =
            QStringLiteral("cannot mount a small disk: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    else
        FMounted = true;
}

TSmallDisk::~TSmallDisk()
{
    if (FMounted)
        ::umount2(QFile::encodeName(Path()).constData(), MNT_DETACH);
}

bool TSmallDisk::Expected()
{
    return qEnvironmentVariableIsSet("ZQ_EXPECT_MOUNT");
}

qint64 TSmallDisk::Free() const
{
    struct statvfs status = {};
    if (::statvfs(QFile::encodeName(Path()).constData(), &status) != 0)
        return -1;
    return qint64(status.f_bavail) * qint64(status.f_frsize);
}

bool TSmallDisk::LeaveFree(qint64 AFree)
{
    const qint64 filler = Free() - AFree;
    QFile file(FilePath(QStringLiteral("filler")));
    if (filler < 0 || !file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    return file.write(QByteArray(filler, 'f')) == filler && Free() == AFree;
}

bool TSmallDisk::SetReadOnly()
{
    return ::mount("tmpfs", QFile::encodeName(Path()).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                   FOptions.constData()) == 0;
}
