/*
 * Exercises the readers and decisions behind file previews: text heads, bounded reads, binary
 * detection, file attributes, hex dumps, photo details and the plan for remote files. Local cases
 * write real files into a temporary folder and read them back, because modes, links and extended
 * attributes come from the file system. Remote cases use made-up items or an in-memory provider.
 * Many inputs sit exactly at a limit and one byte past it, so a change to a limit or to its
 * comparison shows up here.
 */
#include "Quillmast/model/preview/HexDumpTones.h"
#include "Quillmast/model/preview/ImageMetadata.h"
#include "Quillmast/model/preview/ItemAttributes.h"
#include "Quillmast/model/preview/PreviewBinaryTest.h"
#include "Quillmast/model/preview/PreviewReads.h"
#include "Quillmast/model/preview/PreviewTextHead.h"
#include "Quillmast/model/preview/RemotePreviewPlan.h"
#include "Quillmast/model/viewer/HexDump.h"
#include "TessalCore/core/FileItem.h"
#include "tests/support/FaultyMemoryProvider.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace previewReadersTest {

namespace {

// The file is closed when it goes out of scope, so its content is on disk before the caller uses
// the returned path.
QString writeFile(const QDir& dir, const QString& name, const QByteArray& content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
}

FileItem localItem(const QString& path)
{
    return FileItem::from(path);
}

// No such file exists; only the item's fields matter. The fixed date of 1,700,000,000 seconds is
// what the key test below expects to find.
FileItem remoteFile(const QString& name, qint64 size)
{
    FileItem item;
    item.setNameInFolder(QStringLiteral("/srv"), name);
    item.setSize(size);
    item.setModificationDate(QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC));
    return item;
}

TEST(PreviewTextHeadTest, LimitMarkerAndCutCharacters)
{
    const qint64 limit = PreviewTextHead::limit;
    const QByteArray exact(limit, 'a');
    // Exactly at the limit the text is whole and gets no note; one byte more cuts it and adds the
    // note.
    EXPECT_EQ(PreviewTextHead::decode(exact), QString(exact));
    const QByteArray over = exact + 'b';
    EXPECT_EQ(PreviewTextHead::decode(over), QString(exact) + PreviewTextHead::truncationNote);
    // "€" is three bytes; it starts two bytes before the limit.
    QByteArray across(limit - 2, 'a');
    across += "\xE2\x82\xAC";
    ASSERT_EQ(across.size(), limit + 1);
    // Two of the character's three bytes fit under the limit. They are dropped, leaving limit - 2
    // letters and the note, and the cut does not make the text count as undecodable.
    EXPECT_EQ(PreviewTextHead::decode(across),
              QString(QByteArray(limit - 2, 'a')) + PreviewTextHead::truncationNote);
    // The byte FF never occurs in UTF-8. Away from the cut, a bad byte means no text at all, and
    // empty input gives none either.
    EXPECT_FALSE(PreviewTextHead::decode(QByteArray("ok\xFFok")));
    EXPECT_FALSE(PreviewTextHead::decode(QByteArray()));

    test::TempDir dir;
    EXPECT_EQ(PreviewTextHead::read(writeFile(QDir(dir.path()), "over.txt", over)),
              QString(exact) + PreviewTextHead::truncationNote);
    EXPECT_FALSE(PreviewTextHead::read(writeFile(QDir(dir.path()), "empty.txt", {})));
    EXPECT_FALSE(PreviewTextHead::read(dir.path() + "/missing.txt"));
}

TEST(PreviewReadsTest, HeadsAndFailures)
{
    test::TempDir temp;
    const QDir dir(temp.path());
    const PreviewReads::Head head = PreviewReads::head(writeFile(dir, "ten", "0123456789"), 4);
    EXPECT_EQ(head.bytes, QByteArray("0123"));
    EXPECT_FALSE(head.error);
    EXPECT_EQ(PreviewReads::head(dir.filePath("ten"), 100).bytes, QByteArray("0123456789"));
    EXPECT_TRUE(PreviewReads::head(dir.filePath("missing"), 4).error);
    // A folder is an error here, not an empty file.
    const PreviewReads::Head folder = PreviewReads::head(temp.path(), 4);
    EXPECT_TRUE(folder.error);
    EXPECT_TRUE(folder.bytes.isEmpty());

    const PreviewReads::FolderCount gone = PreviewReads::countFolder(dir.filePath("missing"));
    EXPECT_FALSE(gone.visible);
    EXPECT_FALSE(gone.error.isEmpty());
    writeFile(dir, ".dot", "x");
    const PreviewReads::FolderCount count = PreviewReads::countFolder(temp.path());
    // The visible entry is "ten"; the total of 2 also counts ".dot".
    EXPECT_EQ(count.visible, 1);
    EXPECT_EQ(count.total, 2);
}

TEST(PreviewBinaryTestTest, ExtensionTypeAndSample)
{
    test::TempDir temp;
    const QDir dir(temp.path());
    // Byte 8,192 falls inside a three-byte character.
    QByteArray cut(8191, 'a');
    cut += "\xE2\x82\xAC";
    struct Case
    {
        const char* name;
        QByteArray content;
        bool binary;
    };
    // The cut files have 8,194 bytes, and the first 8,192 end after one byte of the three-byte
    // character, so both count as binary whatever their name. The length 3 for nul.txt is given
    // because a plain literal would end at its zero byte. Extensions decide even for an empty
    // file, as empty.sqlite shows, and ignore case, as Upper.DB shows.
    const Case cases[] = {
        {"plain.txt", "hello\n", false},
        {"cut.txt", cut, true},
        {"cut", cut, true},
        {"nul.txt", QByteArray("a\0b", 3), true},
        {"empty.sqlite", {}, true},
        {"empty", {}, false},
        {"Upper.DB", "text", true},
    };
    for (const Case& entry : cases) {
        const FileItem item = localItem(writeFile(dir, entry.name, entry.content));
        EXPECT_EQ(PreviewBinaryTest::isBinary(item), entry.binary) << entry.name;
    }
    // A leading dot marks a hidden name and does not begin an extension.
    EXPECT_EQ(PreviewBinaryTest::extension(".profile"), QString());
    EXPECT_EQ(PreviewBinaryTest::extension("Photo.JPG"), QStringLiteral("jpg"));
}

TEST(ItemAttributesTest, ModesLinksAndUnreadablePaths)
{
    test::TempDir temp;
    const QDir dir(temp.path());
    struct Case
    {
        const char* name;
        mode_t mode;
        bool folder;
        const char* octal;
        const char* text;
    };
    // The first octal digit holds the setuid bit. The text form does not show it: 4755 reads
    // "-rwxr-xr-x", with x where ls would print s.
    const Case cases[] = {
        {"setuid", 04755, false, "4755", "-rwxr-xr-x"},
        {"folder", 0755, true, "0755", "drwxr-xr-x"},
        {"plain", 0644, false, "0644", "-rw-r--r--"},
    };
    for (const Case& entry : cases) {
        const QString path = dir.filePath(entry.name);
        if (entry.folder)
            ASSERT_TRUE(dir.mkdir(entry.name));
        else
            writeFile(dir, entry.name, "x");
        // Modes given at creation are reduced by the umask; chmod sets them exactly.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), entry.mode), 0);
        const ItemAttributes attributes = ItemAttributes::read(path);
        EXPECT_EQ(attributes.permissionOctal, entry.octal) << entry.name;
        EXPECT_EQ(attributes.permissionString, entry.text) << entry.name;
        EXPECT_NE(attributes.owner, QStringLiteral("unknown"));
    }

    ASSERT_EQ(::symlink("../elsewhere/target", QFile::encodeName(dir.filePath("link")).constData()), 0);
    const ItemAttributes link = ItemAttributes::read(dir.filePath("link"));
    EXPECT_TRUE(link.isSymlink);
    EXPECT_TRUE(link.isAlias);
    // The target is the text stored in the link, neither resolved nor made absolute.
    EXPECT_EQ(link.symlinkTarget, QStringLiteral("../elsewhere/target"));

    const ItemAttributes hidden = ItemAttributes::read(writeFile(dir, ".hidden", "x"));
    EXPECT_TRUE(hidden.isHidden);

    // A path that cannot be read gives placeholder values instead of an error, so callers can show
    // them as they are.
    const ItemAttributes missing = ItemAttributes::read(dir.filePath("missing"));
    EXPECT_EQ(missing.permissionString, QStringLiteral("----------"));
    EXPECT_EQ(missing.permissionOctal, QStringLiteral("0000"));
    EXPECT_EQ(missing.owner, QStringLiteral("unknown"));
    EXPECT_EQ(missing.group, QStringLiteral("unknown"));
    EXPECT_FALSE(missing.isHidden || missing.isLocked || missing.isSymlink);
}

TEST(ItemAttributesTest, AttributeNamesWithoutTheirNamespace)
{
    test::TempDir temp;
    const QString path = writeFile(QDir(temp.path()), "tagged", "x");
    for (int index = 0; index < 11; ++index) {
        const QByteArray name = "user.name" + QByteArray::number(index);
        // Not every file system takes user attributes, so a refusal skips the test instead of
        // failing it.
        if (::setxattr(QFile::encodeName(path).constData(), name.constData(), "v", 1, 0) != 0)
            GTEST_SKIP() << "the file system keeps no user attributes";
    }
    const QStringList names = ItemAttributes::read(path).xattrs;
    EXPECT_EQ(names.size(), 11);
    // The "user." part is removed: "user.name0" is listed as "name0".
    EXPECT_TRUE(names.contains(QStringLiteral("name0")));
}

TEST(ItemAttributesTest, ImmutableHiddenFileIsLockedAndHidden)
{
    test::TempDir temp;
    const QString path = writeFile(QDir(temp.path()), ".locked", "x");
    const QByteArray encoded = QFile::encodeName(path);
    const int fd = ::open(encoded.constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    int flags = 0;
    // The current flags are read first so that only the immutable bit is added; the comma operator
    // sets it between the two calls. Setting it normally needs a privilege, hence the skip below.
    const bool set = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0
        && (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    if (!set) {
        ::close(fd);
        GTEST_SKIP() << "the file system or the user cannot set the immutable flag";
    }
    const ItemAttributes attributes = ItemAttributes::read(path);
    // Cleared before the checks, since an immutable file cannot be deleted and would keep the
    // temporary folder from being removed.
    flags &= ~FS_IMMUTABLE_FL;
    ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    ::close(fd);
    EXPECT_TRUE(attributes.isLocked);
    EXPECT_TRUE(attributes.isHidden);
}

TEST(HexDumpTonesTest, ThirtyBytes)
{
    QByteArray bytes("Hello, world!\nThis is a test");
    // Appended one by one because a zero inside the literal would end it early. The literal's 28
    // bytes and these two make 30.
    bytes.append('\0').append('\1');
    ASSERT_EQ(bytes.size(), 30);
    const QString dump = HexDumpTones::dump(bytes);
    EXPECT_EQ(dump,
              "00000000  48 65 6C 6C 6F 2C 20 77  6F 72 6C 64 21 0A 54 68  |Hello, world!.Th|\n"
              "00000010  69 73 20 69 73 20 61 20  74 65 73 74 00 01        |is is a test..  |\n");
    using Span = HexDumpTones::Span;
    using Tone = HexDumpTones::Tone;
    // A line has 8 offset digits, and its character column starts at 60 with 16 characters between
    // two bars, 18 in all. With the newline a line takes 79, where the second one begins. The zero
    // byte is the thirteenth there: the second group of eight starts at column 35, and four bytes
    // of three columns each lead to 47.
    const QList<Span> expected{
        {0, 8, Tone::offset},     {60, 18, Tone::characters},
        {79, 8, Tone::offset},    {79 + 60, 18, Tone::characters},
        {79 + 47, 3, Tone::zero},
    };
    EXPECT_EQ(HexDumpTones::spans(dump), expected);
}

TEST(ImageMetadataTest, ExposureAndCoordinates)
{
    EXPECT_EQ(ImageMetadata::exposureText(0.008), QStringLiteral("1/125 sec"));
    // 1 / 0.0166667 is 59.9999, and the fraction is cut off, not rounded, so this gives 59 and not
    // 60.
    EXPECT_EQ(ImageMetadata::exposureText(0.0166667), QStringLiteral("1/59 sec"));
    EXPECT_EQ(ImageMetadata::exposureText(2), QStringLiteral("2.0 sec"));
    EXPECT_FALSE(ImageMetadata::exposureText(0));
    ImageMetadata::Position position;
    position.latitude = 48.8583;
    position.longitude = 2.2945;
    EXPECT_EQ(ImageMetadata::coordinatesText(position), QStringLiteral("48.8583\u00B0 N, 2.2945\u00B0 E"));
    // Without a reference the letters are N and E. The reference alone sets the letter, and the
    // number stays as it is.
    position.latitudeRef = QStringLiteral("S");
    position.longitudeRef = QStringLiteral("W");
    EXPECT_EQ(ImageMetadata::coordinatesText(position), QStringLiteral("48.8583\u00B0 S, 2.2945\u00B0 W"));
}

TEST(RemotePreviewPlanTest, DecisionBySizeAndExtension)
{
    using Outcome = RemotePreviewPlan::Outcome;
    struct Case
    {
        const char* name;
        qint64 size;
        Outcome outcome;
    };
    // Both limits are inclusive: 262,144 bytes is 256 KiB for text, and 26,214,400 is 25 MiB for
    // files shown by quickLook. A known extension such as .txt is not held to the smaller limit,
    // so notes.txt passes with 1,000,000 bytes where data.xyz does not.
    const Case cases[] = {
        {"notes.txt", 1'000'000, Outcome::quickLook},
        {"data.xyz", 1'000'000, Outcome::wrongKind},
        {"data.xyz", 2048, Outcome::text},
        {"README", 262'144, Outcome::text},
        {"README", 262'145, Outcome::wrongKind},
        {"film.mp4", 26'214'400, Outcome::quickLook},
        {"film.mp4", 26'214'401, Outcome::tooLarge},
        {"empty", 0, Outcome::text},
    };
    for (const Case& entry : cases)
        EXPECT_EQ(RemotePreviewPlan::decide(remoteFile(entry.name, entry.size), true), entry.outcome)
            << entry.name << " " << entry.size;
    // With false as the second argument, even a tiny text file gets information only.
    EXPECT_EQ(RemotePreviewPlan::decide(remoteFile("a.txt", 10), false), Outcome::informationOnly);
    FileItem folder = remoteFile("dir", 0);
    folder.setDirectory(true);
    EXPECT_EQ(RemotePreviewPlan::decide(folder, true), Outcome::informationOnly);
    EXPECT_EQ(RemotePreviewPlan::decide(FileItem::parentDirectoryEntry("/"), true), Outcome::informationOnly);
}

TEST(RemotePreviewPlanTest, KeyAndCopyName)
{
    // The key joins path, size and modification time in seconds, so a change in any of them gives
    // a new key. Whole seconds end in ".0", and 250 ms more gives ".25".
    EXPECT_EQ(RemotePreviewPlan::key(remoteFile("a.txt", 12)), QStringLiteral("/srv/a.txt|12|1700000000.0"));
    FileItem fraction = remoteFile("a.txt", 12);
    fraction.setModificationDate(QDateTime::fromMSecsSinceEpoch(1'700'000'000'250, Qt::UTC));
    EXPECT_EQ(RemotePreviewPlan::key(fraction), QStringLiteral("/srv/a.txt|12|1700000000.25"));
    // These cannot serve as a plain file name: nothing, the two dot entries, a name with a
    // separator and one with a control character.
    for (const char* unusable : {"", ".", "..", "a/b", "tab\there"})
        EXPECT_EQ(RemotePreviewPlan::copyName(QString::fromUtf8(unusable)), QStringLiteral("file"))
            << unusable;
    EXPECT_EQ(RemotePreviewPlan::copyName(QStringLiteral("report.pdf")), QStringLiteral("report.pdf"));
}

TEST(RemotePreviewPlanTest, ReadStopsAtTheLimitWhateverTheListingSays)
{
    test::FaultyMemoryProvider provider;
    provider.addFile(QStringLiteral("/big"), QByteArray(4 * 1024 * 1024, 'x'));
    // With a wrong size in the listing, only counting the bytes that arrive can stop the read.
    provider.reportWrongSize(QStringLiteral("/big"), -4 * 1024 * 1024);
    provider.setPieceBytes(64 * 1024);
    int pieces = 0;
    provider.setPieceHook([&] { ++pieces; });
    const QByteArray bytes = RemotePreviewPlan::boundedRead(provider, QStringLiteral("/big"), 262'144);
    // One byte past the limit is kept, which lets a caller tell a longer file from one that ends
    // exactly there.
    EXPECT_EQ(bytes.size(), 262'145);
    // Four pieces of 64 KiB reach the limit and a fifth brings the extra byte; reading the whole
    // file would take 64.
    EXPECT_LE(pieces, 5);
    provider.addFile(QStringLiteral("/small"), "abc");
    EXPECT_EQ(RemotePreviewPlan::boundedRead(provider, QStringLiteral("/small"), 262'144), QByteArray("abc"));
}

}  // namespace

}  // namespace previewReadersTest
