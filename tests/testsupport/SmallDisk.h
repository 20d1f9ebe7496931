#pragma once

#include <QString>
#include <QTemporaryDir>

// A file system of a few KiB (tmpfs) mounted on a folder of its own for as long as it lives: a disk that
// fills up or turns read-only on demand. Mounting needs a mount namespace of the test's own: the test runs
// through with_mount_namespace.sh, which also sets ZQ_EXPECT_MOUNT so that a failed mount is an error there
// instead of a reason to skip.
class TSmallDisk
{
public:
    explicit TSmallDisk(qint64 ABytes);
    ~TSmallDisk();
    TSmallDisk(const TSmallDisk&) = delete;
    TSmallDisk& operator=(const TSmallDisk&) = delete;

    // Empty when the disk is mounted; else why not.
    const QString& Error() const { return FError; }
    // Whether a failed mount fails the test rather than skipping it.
    static bool Expected();
    QString Path() const { return FFolder.path(); }
    QString FilePath(const QString& AName) const { return FFolder.filePath(AName); }

    // Fills the disk with a file of its own until only AFree bytes (a multiple of 4 KiB) stay free.
    bool LeaveFree(qint64 AFree);
    qint64 Free() const;
    // Mounts it again read-only; what it holds stays.
    bool SetReadOnly();

private:
    QTemporaryDir FFolder;
    QString FError;
    QByteArray FOptions;
    bool FMounted = false;
};
