#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <optional>

// The reason, in the program's words, why the operating system refused a file operation (an errno value).
QString FileErrorReason(int AErrno);

// A new file written straight to the disk: no buffer of its own holds back a write that the disk refuses,
// so a full disk fails the very write that meets it, and Finish() tells whether every byte written is
// stored. errorString() is the reason in German. Destroying it closes the file and leaves it where it is.
class TCheckedFile : public QIODevice
{
public:
    TCheckedFile() = default;
    ~TCheckedFile() override;
    TCheckedFile(const TCheckedFile&) = delete;
    TCheckedFile& operator=(const TCheckedFile&) = delete;

    // Creates APath, which must not exist yet, and opens it for writing: with the permission bits AMode
    // whatever the umask says, or without them as any new file (0666 less the umask). False with
    // errorString() set.
    bool Create(const QString& APath, std::optional<unsigned> AMode = std::nullopt);
    // Waits for the disk to hold the bytes (when ASync), closes, and checks that the file holds exactly
    // what was written; false with errorString() set.
    bool Finish(bool ASync = true);

    const QString& Path() const { return FPath; }
    // The bytes the disk took.
    qint64 Written() const { return FWritten; }

    bool isSequential() const override { return true; }
    void close() override;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* AData, qint64 ASize) override;

private:
    bool Fail(int AErrno);

    int FDescriptor = -1;
    QString FPath;
    qint64 FWritten = 0;
};

// Replaces the file at APath by AContent in one step: a temporary file beside it ("<name>.{GUID}.temp")
// written and checked, then renamed over it, so that the file is never missing, never half written and
// never emptied by a full disk. The new file has the permission bits AMode, or without them the mode of the
// file it replaces (0644 for a new one). ASync waits for the disk to hold it (a file that must survive a
// crash); without, a crash may lose the new content but never the old. Temporary files of this naming left
// by an earlier save that did not end (a kill) are removed first. Returns an empty text on success, else
// the reason in German; the file at APath is then as it was.
[[nodiscard]] QString ReplaceFileContent(const QString& APath, const QByteArray& AContent,
                                         std::optional<unsigned> AMode, bool ASync);
