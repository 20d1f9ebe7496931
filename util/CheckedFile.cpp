/*
 * Writes files through raw descriptors so that each disk error reaches the caller, and maps errno
 * values to German reasons. TCheckedFile is an unbuffered QIODevice: Create opens a new file
 * exclusively, writeData loops over write() and counts the bytes the disk took, and Finish syncs,
 * closes and compares the file's size with that count. ReplaceFileContent combines them. It clears
 * leftover temporaries, writes a temporary file with a GUID name beside the target and checks it
 * with Finish, renames it over the target and, when asked, syncs the folder.
 */
#include "util/CheckedFile.h"

#include "util/SystemTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray nativePath(const QString& APath)
{
    return QFile::encodeName(APath);
}

// The temporary files of ReplaceFileContent for the file named AName, whatever GUID they carry.
bool isTemporaryOf(const QString& AEntry, const QString& AName)
{
    // Matches only the part after the name, ".{" then 8-4-4-4-12 uppercase hex digits then
    // "}.temp", so the broad glob's hit "a.txt.backup.temp" stays and "a.txt.{…GUID…}.temp" goes.
    static const QRegularExpression guidTemp(
        QStringLiteral("^\\.\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}\\.temp$"));
    // The startsWith test comes first, so slicing at the name's length stays inside the entry.
    return AEntry.startsWith(AName) && guidTemp.match(QStringView(AEntry).sliced(AName.size())).hasMatch();
}

void removeLeftTemporaries(const QFileInfo& ATarget)
{
    const QDir folder = ATarget.absoluteDir();
    const QString name = ATarget.fileName();
    // QDir::Hidden also lists the temporaries of a target whose name starts with a dot.
    for (const QString& entry :
         folder.entryList({name + QStringLiteral(".*.temp")}, QDir::Files | QDir::Hidden))
        if (isTemporaryOf(entry, name))
            QFile::remove(folder.filePath(entry));
}

// The permission bits of the file at APath; 0644 when there is none.
unsigned modeOfExisting(const QString& APath)
{
    struct stat existing = {};
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type bits.
    return ::stat(nativePath(APath).constData(), &existing) == 0 ? unsigned(existing.st_mode & 07777) : 0644u;
}

// A rename reaches the disk with its folder's entry.
void syncFolder(const QString& AFolder)
{
    // O_DIRECTORY makes the open fail on anything but a folder; a failed open simply skips the
    // sync.
    const int descriptor = ::open(nativePath(AFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

} // namespace

QString FileErrorReason(int AErrno)
{
    switch (AErrno) {
    case ENOSPC:
        return QStringLiteral("kein Platz mehr auf dem Datenträger");
    case EDQUOT:
        return QStringLiteral("der zugeteilte Speicherplatz ist aufgebraucht");
    case EFBIG:
        return QStringLiteral("die Datei ist größer, als erlaubt ist");
    case EROFS:
        return QStringLiteral("der Datenträger ist schreibgeschützt");
    case EACCES:
    case EPERM:
        return QStringLiteral("keine Berechtigung zum Schreiben");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("den Ordner gibt es nicht");
    case EISDIR:
        return QStringLiteral("an der Stelle der Datei steht ein Ordner");
    case EEXIST:
        return QStringLiteral("die Datei gibt es bereits");
    case ENAMETOOLONG:
        return QStringLiteral("der Name ist zu lang");
    case EIO:
        return QStringLiteral("Ein-/Ausgabefehler des Datenträgers");
    default:
        return QStringLiteral("Systemfehler %1").arg(AErrno);
    }
}

TCheckedFile::~TCheckedFile()
{
    close();
}

bool TCheckedFile::Create(const QString& APath, std::optional<unsigned> AMode)
{
    close();
    FPath = APath;
    FWritten = 0;
    // O_EXCL makes the open fail with EEXIST when anything already has this name; without AMode
    // the mode 0666 is reduced by the umask.
    FDescriptor = ::open(nativePath(APath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                         mode_t(AMode.value_or(0666)));
    if (FDescriptor < 0)
        return Fail(errno);
    // The mode holds from the first byte on, whatever the umask took away.
    if (AMode && ::fchmod(FDescriptor, mode_t(*AMode)) != 0) {
        // errno is saved first, because close() and QFile::remove can change it.
        const int failure = errno;
        close();
        QFile::remove(APath);
        return Fail(failure);
    }
    // Only marks the device open; Unbuffered sends every write() straight to writeData.
    return open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 TCheckedFile::writeData(const char* AData, qint64 ASize)
{
    qint64 done = 0;
    // write() may take only part of the buffer, so the loop continues from where it stopped, and
    // an interrupted call is retried.
    while (done < ASize) {
        const ssize_t written = ::write(FDescriptor, AData + done, size_t(ASize - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write that took nothing without an error would repeat for ever: the disk is full.
            Fail(written < 0 ? errno : ENOSPC);
            return -1;
        }
        done += written;
        // FWritten counts across all writes since Create and is what Finish compares with the size
        // on disk.
        FWritten += written;
    }
    return done;
}

bool TCheckedFile::Finish(bool ASync)
{
    // After close() or a failed Create there is no descriptor, and the earlier errorString stays.
    if (FDescriptor < 0)
        return false;
    struct stat status = {};
    // EINVAL means the file cannot be synced at all, and that does not count as a failure.
    if (ASync && ::fsync(FDescriptor) != 0 && errno != EINVAL)
        return Fail(errno);
    if (::fstat(FDescriptor, &status) != 0)
        return Fail(errno);
    // The descriptor is cleared before it is closed, so that close() and the destructor never
    // close it a second time.
    const int descriptor = FDescriptor;
    FDescriptor = -1;
    QIODevice::close();
    if (::close(descriptor) != 0 && errno != EINTR)
        return Fail(errno);
    // With 100 bytes written and a file size of 0 the text reads "die Datei enthält 0 statt 100
    // Bytes".
    if (status.st_size != FWritten) {
        setErrorString(
            QStringLiteral("die Datei enthält %1 statt %2 Bytes").arg(status.st_size).arg(FWritten));
        return false;
    }
    return true;
}

void TCheckedFile::close()
{
    // Closes without checking the result; this path is for giving up, and Finish is the one that
    // checks.
    if (FDescriptor >= 0) {
        ::close(FDescriptor);
        FDescriptor = -1;
    }
    if (isOpen())
        QIODevice::close();
}

// Always false, so callers can write "return Fail(errno)".
bool TCheckedFile::Fail(int AErrno)
{
    setErrorString(FileErrorReason(AErrno));
    return false;
}

QString ReplaceFileContent(const QString& APath, const QByteArray& AContent, std::optional<unsigned> AMode,
                           bool ASync)
{
    const QFileInfo target(APath);
    // Runs before the new temporary exists, so it can never remove the temporary of this call.
    removeLeftTemporaries(target);
    TCheckedFile temporary;
    if (!temporary.Create(APath + QLatin1Char('.') + GetNewGUID() + QStringLiteral(".temp"),
                          AMode ? *AMode : modeOfExisting(APath)))
        return temporary.errorString();
    // A short write means writeData failed and already set the reason; the temporary is removed so
    // nothing is left beside the target.
    if (temporary.write(AContent) != AContent.size() || !temporary.Finish(ASync)) {
        QFile::remove(temporary.Path());
        return temporary.errorString();
    }
    // The temporary sits in the target's folder, so this is a rename within one file system and it
    // replaces the target in one step.
    if (::rename(nativePath(temporary.Path()).constData(), nativePath(APath).constData()) != 0) {
        const int failure = errno;
        QFile::remove(temporary.Path());
        return FileErrorReason(failure);
    }
    // Syncing the folder makes the renamed entry itself survive a crash.
    if (ASync)
        syncFolder(target.absolutePath());
    // An empty text means success.
    return {};
}
