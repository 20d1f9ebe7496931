/*
 * Tests version keys and version notes in ELF files. A key is the major number, "_", the minor
 * number, then release and build as two digits each. ParseDottedVersion, FormatDottedVersion,
 * FormatVersionKey and ParseVersionKey are checked against each other and for ordering.
 * getVersionNR reads the running binary, copies stamped by ElfVersionNote::write, and broken or
 * crafted files. ElfFixture builds a small ELF image whose sizes and offsets can be made to lie,
 * and fileWith writes such images into FDir. Every unreadable or lying file is expected to give
 * "0_00000" rather than fail.
 */
#include "util/ElfVersionNote.h"
#include "util/FileVersion.h"
#include "util/MyTools.h"
#include "util/MyToolsPlatform.h"
#include "util/SystemTools.h"
#include "util/ZQError.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// An ELF file with one note section holding version 7.8.9.10, laid out by hand.
struct ElfFixture
{
    // Selects the ELF class, which sets the header to 64 or 52 bytes and each section entry to 64
    // or 40 bytes.
    bool is64 = true;
    bool bigEndian = false;
    quint64 sectionTable = 0; // 0: right after the note
    quint16 sectionCount = 1;
    // 12 bytes of note header, the 10-byte owner padded to 12, and 8 bytes of descriptor make 32.
    quint64 noteSize = 32;
    // The nine characters of "ZQConnect" plus the terminating null.
    quint32 ownerSize = 10;
    // Four 16-bit numbers.
    quint32 descSize = 8;
    const char* owner = "ZQConnect";

    QByteArray image() const
    {
        const int headerSize = is64 ? 64 : 52;
        const int sectionEntrySize = is64 ? 64 : 40;
        const quint64 table = sectionTable ? sectionTable : quint64(headerSize + 32);
        // Header, note and one section entry. With a larger sectionCount, the further entries lie
        // past the end of the image.
        QByteArray data(headerSize + 32 + sectionEntrySize, '\0');
        // Writes the low ABytes bytes of AValue at AOffset, low byte first, or mirrored for big
        // endian. For example, put(0, 0x0102, 2) gives 02 01 or 01 02.
        const auto put = [&](int AOffset, quint64 AValue, int ABytes) {
            for (int i = 0; i < ABytes; ++i)
                data[AOffset + (bigEndian ? ABytes - 1 - i : i)] = char((AValue >> (8 * i)) & 0xFF);
        };
        data.replace(0, 4,
                     "\x7F"
                     "ELF");
        // The ELF identification bytes: class 1 for 32-bit or 2 for 64-bit, then data encoding 1
        // for little endian or 2 for big endian.
        data[4] = is64 ? 2 : 1;
        data[5] = bigEndian ? 2 : 1;
        // These are e_shoff, e_shentsize and e_shnum, at their offsets for the chosen class.
        put(is64 ? 0x28 : 0x20, table, is64 ? 8 : 4);
        put(is64 ? 0x3A : 0x2E, sectionEntrySize, 2);
        put(is64 ? 0x3C : 0x30, sectionCount, 2);
        const int note = headerSize;
        put(note, ownerSize, 4);
        put(note + 4, descSize, 4);
        put(note + 8, 1, 4);
        // Copies ten bytes, so the null after the nine-character owner is included, also for
        // "ZQConnecx".
        data.replace(note + 12, 10, QByteArray(owner, 10));
        // Stores 7, 8, 9 and 10 as 16-bit values in the descriptor, which gives the key 7_80910.
        for (int i = 0; i < 4; ++i)
            put(note + 24 + 2 * i, 7 + i, 2);
        const int section = headerSize + 32;
        // Section type 7 is SHT_NOTE. The next two writes set the section's offset and size.
        put(section + 4, 7, 4);
        put(section + (is64 ? 0x18 : 0x10), note, is64 ? 8 : 4);
        put(section + (is64 ? 0x20 : 0x14), noteSize, is64 ? 8 : 4);
        return data;
    }
};
// Lets ElfFixture be a QTest data column.
Q_DECLARE_METATYPE(ElfFixture)

// Version keys, and reading and writing the version note of real executables.
class TestVersionKey : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FDir;

    QString copyOfSelf(const QString& AName)
    {
        const QString path = FDir.filePath(AName);
        // QFile::copy does not overwrite an existing file, so an earlier copy is removed first.
        QFile::remove(path);
        if (!QFile::copy(SystemTools::GetExePath(), path))
            qFatal("cannot copy the test executable");
        return path;
    }

    QString fileWith(const QString& AName, const QByteArray& AContent)
    {
        QFile file(FDir.filePath(AName));
        // Opening WriteOnly truncates, so one name can be reused across rows. A short write stops
        // the whole test run.
        if (!file.open(QIODevice::WriteOnly) || file.write(AContent) != AContent.size())
            qFatal("cannot write a fixture");
        return file.fileName();
    }

private slots:
    void keyOfVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("key");
        QTest::newRow("two-digit release and build") << "1.20.10.27"
                                                     << "1_201027";
        QTest::newRow("single digits get a zero") << "2.3.4.5"
                                                  << "2_30405";
        QTest::newRow("mixed") << "1.19.1.30"
                               << "1_190130";
        // Only release and build are cut to two digits: 123 becomes 23. The minor number is kept
        // whole, as the 65535 row shows.
        QTest::newRow("release above 99 keeps its last two digits") << "1.0.123.0"
                                                                    << "1_02300";
        QTest::newRow("all zero but major") << "3.0.0.0"
                                            << "3_00000";
        QTest::newRow("build above 99") << "10.5.7.100"
                                        << "10_50700";
        QTest::newRow("largest numbers") << "65535.65535.65535.65535"
                                         << "65535_655353535";
    }

    void keyOfVersion()
    {
        QFETCH(QString, version);
        QFETCH(QString, key);
        TFileVersion parsed;
        QVERIFY(ParseDottedVersion(version, parsed));
        QCOMPARE(FormatVersionKey(parsed), key);
        QCOMPARE(FormatDottedVersion(parsed), version);
        // Digits dropped from the key cannot return, so the parsed key must equal the version
        // reduced the same way by AsInVersionKey.
        QCOMPARE(ParseVersionKey(key), std::optional<TFileVersion>(AsInVersionKey(parsed)));
    }

    // What is newer is decided on the four numbers, for versions and for their keys alike.
    void versionsCompareAsNumbers_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<int>("order"); // -1: left is older, 0: the same, 1: left is newer
        QTest::newRow("1.9 before 1.10") << "1.9.0.0"
                                         << "1.10.0.0" << -1;
        QTest::newRow("9.x before 10.x") << "9.5.3.2"
                                         << "10.0.0.0" << -1;
        QTest::newRow("release") << "1.20.11.3"
                                 << "1.20.10.27" << 1;
        QTest::newRow("build") << "1.20.10.9"
                               << "1.20.10.10" << -1;
        QTest::newRow("equal") << "2.0.0.0"
                               << "2.0.0.0" << 0;
    }

    void versionsCompareAsNumbers()
    {
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(int, order);
        TFileVersion leftVersion;
        TFileVersion rightVersion;
        QVERIFY(ParseDottedVersion(left, leftVersion) && ParseDottedVersion(right, rightVersion));
        // Turns std::strong_ordering into -1, 0 or 1 so that it can be compared with the row's
        // order.
        const auto sign = [](std::strong_ordering AOrder) {
            return AOrder < 0 ? -1 : AOrder > 0 ? 1 : 0;
        };
        QCOMPARE(sign(leftVersion <=> rightVersion), order);
        // All rows keep release and build at 99 or below, so their keys must compare in the same
        // order as the versions.
        const std::optional<TFileVersion> leftKey = ParseVersionKey(FormatVersionKey(leftVersion));
        const std::optional<TFileVersion> rightKey = ParseVersionKey(FormatVersionKey(rightVersion));
        QVERIFY(leftKey && rightKey);
        QCOMPARE(sign(*leftKey <=> *rightKey), order);
    }

    void versionKeyParseRejectsOtherTexts_data()
    {
        QTest::addColumn<QString>("text");
        // Among others, "1_000" has too few digits for a minor number plus two two-digit fields.
        // "70000_00000" exceeds 16 bits, and "../1_00000" carries path text.
        for (const char* text : {"", "1", "1_", "1_000", "_00000", "a_00000", "1_0000x", "1_-0000",
                                 "1_2_00000", "70000_00000", "1.0.0.0", "../1_00000"})
            QTest::newRow(text) << QString::fromLatin1(text);
    }

    void versionKeyParseRejectsOtherTexts()
    {
        QFETCH(QString, text);
        QCOMPARE(ParseVersionKey(text), std::nullopt);
    }

    void parseRejectsMalformedVersions_data()
    {
        QTest::addColumn<QString>("text");
        // Wrong number of parts, a value above 65535, a sign, an empty part or letters each make
        // parsing fail.
        for (const char* text :
             {"", "1.2.3", "1.2.3.4.5", "1.2.3.65536", "1.-2.3.4", "a.b.c.d", "1..3.4", "+1.2.3.4"})
            QTest::newRow(text) << QString::fromLatin1(text);
    }

    void parseRejectsMalformedVersions()
    {
        QFETCH(QString, text);
        TFileVersion version;
        QVERIFY(!ParseDottedVersion(text, version));
    }

    void runningExecutableCarriesTheProjectVersion()
    {
        // Built from the PROJECT_VERSION macros, with patch and tweak padded to two digits to
        // match the key format.
        const QString expected = QStringLiteral("%1_%2%3%4")
                                     .arg(PROJECT_VERSION_MAJOR)
                                     .arg(PROJECT_VERSION_MINOR)
                                     .arg(PROJECT_VERSION_PATCH, 2, 10, QLatin1Char('0'))
                                     .arg(PROJECT_VERSION_TWEAK, 2, 10, QLatin1Char('0'));
        // An empty path stands for the running executable and must give the same key as its
        // explicit path.
        QCOMPARE(TMyToolsEXE::getVersionNR(QString(), false), expected);
        QCOMPARE(TMyToolsEXE::getVersionNR(SystemTools::GetExePath(), false), expected);
    }

    void writtenVersionIsReadBack()
    {
        const QString path = copyOfSelf(QStringLiteral("stamped"));
        ElfVersionNote::write(path, {1, 20, 10, 27});
        QCOMPARE(TMyToolsEXE::getVersionNR(path, false), QStringLiteral("1_201027"));
        // true leaves out the underscore.
        QCOMPARE(TMyToolsEXE::getVersionNR(path, true), QStringLiteral("1201027"));
        quint16 major, minor, release, build;
        // Returns the dotted form and fills the four numbers.
        QCOMPARE(MyToolsPlatform::getVersionNR(path, major, minor, release, build),
                 QStringLiteral("1.20.10.27"));
        QCOMPARE((QList<int>{major, minor, release, build}), (QList<int>{1, 20, 10, 27}));
        // Writing the note must not lose the file's executable bit.
        QVERIFY(QFileInfo(path).isExecutable());
    }

    void filesWithoutVersionGiveZeroKey_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        QTest::newRow("missing file") << FDir.filePath("missing") << "Datei existiert nicht";
        QTest::newRow("text file") << fileWith("text.txt", "just some text\n")
                                   << "Keine Versions-Information.";
        QTest::newRow("empty file") << fileWith("empty", "") << "Keine Versions-Information.";
        QTest::newRow("a folder") << FDir.path() << "Datei existiert nicht";
        QTest::newRow("ELF without the note") << QStringLiteral("/bin/sh") << "Keine Versions-Information.";
        // An empty path gives empty text and zeros; TMyToolsEXE is skipped for it at 624, because
        // there it means the running executable.
        QTest::newRow("empty path") << QString() << "";
    }

    void filesWithoutVersionGiveZeroKey()
    {
        QFETCH(QString, path);
        QFETCH(QString, text);
        // Set to 9 so that the test proves each number is reset to zero.
        quint16 major = 9, minor = 9, release = 9, build = 9;
        QCOMPARE(MyToolsPlatform::getVersionNR(path, major, minor, release, build), text);
        QCOMPARE(major + minor + release + build, 0);
        if (!path.isEmpty())
            QCOMPARE(TMyToolsEXE::getVersionNR(path, false), QStringLiteral("0_00000"));
    }

    // Every cut of a real executable is read without harm.
    void truncatedExecutablesGiveZeroKey()
    {
        QFile self(SystemTools::GetExePath());
        QVERIFY(self.open(QIODevice::ReadOnly));
        const QByteArray image = self.readAll();
        // Steps of size/97 + 1 give about 97 lengths from 0 up, each written over the same "cut"
        // file.
        for (qsizetype cut = 0; cut < image.size(); cut += image.size() / 97 + 1) {
            const QString path = fileWith(QStringLiteral("cut"), image.left(cut));
            QCOMPARE(TMyToolsEXE::getVersionNR(path, false), QStringLiteral("0_00000"));
        }
    }

    // A minimal ELF file with one note section, and the same with sizes and offsets that lie.
    void craftedElfFiles_data()
    {
        QTest::addColumn<ElfFixture>("fixture");
        QTest::addColumn<QString>("key");
        QTest::newRow("little endian") << ElfFixture{} << "7_80910";
        QTest::newRow("big endian") << ElfFixture{.bigEndian = true} << "7_80910";
        QTest::newRow("32-bit") << ElfFixture{.is64 = false} << "7_80910";
        // Each row from here keeps the image otherwise intact. This one puts the section table far
        // beyond the end of the file.
        QTest::newRow("section table past the end") << ElfFixture{.sectionTable = 1u << 30} << "0_00000";
        // A table offset so close to 2^64 that adding an entry's size wraps around.
        QTest::newRow("section table at the top") << ElfFixture{.sectionTable = ~0ull - 8} << "0_00000";
        QTest::newRow("note longer than the file") << ElfFixture{.noteSize = 4096} << "0_00000";
        // Sizes near 2^32 that wrap when padded or added to the offset.
        QTest::newRow("huge owner size") << ElfFixture{.ownerSize = 0xFFFFFFF0u} << "0_00000";
        QTest::newRow("huge descriptor size") << ElfFixture{.descSize = 0xFFFFFFFFu} << "0_00000";
        // The first entry still points at a valid note, so the version is found although the count
        // is far too large.
        QTest::newRow("many sections") << ElfFixture{.sectionCount = 0xFFFF} << "7_80910";
        QTest::newRow("no sections") << ElfFixture{.sectionCount = 0} << "0_00000";
        // Same length as the real owner but one character different, so the note is not accepted.
        QTest::newRow("other owner") << ElfFixture{.owner = "ZQConnecx"} << "0_00000";
    }

    void craftedElfFiles()
    {
        QFETCH(ElfFixture, fixture);
        QFETCH(QString, key);
        QCOMPARE(TMyToolsEXE::getVersionNR(fileWith(QStringLiteral("crafted"), fixture.image()), false), key);
    }

    void writingRefusesFilesWithoutNote()
    {
        const QString path = fileWith(QStringLiteral("plain.txt"), "not an executable");
        // A file without a version note makes write throw, and 671 shows that the file's content
        // is left unchanged.
        QVERIFY_THROWS_EXCEPTION(EZQError, ElfVersionNote::write(path, {1, 2, 3, 4}));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("not an executable"));
    }
};

QTEST_GUILESS_MAIN(TestVersionKey)
#include "tst_versionkey.moc"
