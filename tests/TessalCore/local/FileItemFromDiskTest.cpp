/*
 * Compares the records FileItem makes from disk, and the MIME types found by name, with
 * independent answers. Records come in two kinds: the full one from from(), which throws for a
 * missing item and also reads type, tags and last-opened date, and the light one from fromStat(),
 * which gives nothing instead and leaves those unset. The status tests take the expected values
 * from lstat() on the same path. The MIME tests ask a caching lookup and QMimeDatabase for the
 * same names, from one thread and from several, and want equal answers.
 */
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/MimeTypeByName.h"
#include "TessalCore/platform/PlatformError.h"
#include "tests/support/TempDir.h"

#include <QMimeDatabase>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

QByteArray encoded(const QString& path)
{
    return PathCodec::encode(path);
}

// Reads the status of a link itself, not of what it points to, which the link tests below depend
// on.
struct stat linkStatus(const QString& path)
{
    struct stat status;
    EXPECT_EQ(::lstat(encoded(path).constData(), &status), 0);
    return status;
}

// Drops what is below a millisecond: 1700000000 s and 500000000 ns give 1700000000500.
qint64 msecs(const struct timespec& time)
{
    return qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

class FileItemFromDiskTest : public ::testing::Test
{
protected:
    test::TempDir dir;
};

TEST_F(FileItemFromDiskTest, FileRecordCarriesItsStatus)
{
    const QString path = dir.file(QStringLiteral("notes.txt"), "hello");
    // The low 12 bits, set-user-id included.
    ASSERT_EQ(::chmod(encoded(path).constData(), 04751), 0);
    // Read after the mode was changed, so it describes the file as the record will find it.
    const struct stat status = linkStatus(path);

    const FileItem item = FileItem::from(path);

    EXPECT_EQ(item.name(), QStringLiteral("notes.txt"));
    EXPECT_EQ(item.path(), path);
    EXPECT_FALSE(item.isDirectory());
    EXPECT_EQ(item.size(), 5);
    EXPECT_EQ(item.posixPermissions(), 04751);
    EXPECT_EQ(item.ownerUID(), status.st_uid);
    EXPECT_EQ(item.ownerGID(), status.st_gid);
    EXPECT_EQ(item.modificationDate().toMSecsSinceEpoch(), msecs(status.st_mtim));
    EXPECT_TRUE(item.creationDate().isValid());
    EXPECT_EQ(item.uniformType(), QStringLiteral("text/plain"));
    EXPECT_FALSE(item.isSymlink());
    EXPECT_FALSE(item.isHidden());
    EXPECT_FALSE(item.isPackage());
    EXPECT_FALSE(item.dateAdded().has_value());
    // An empty list and no list differ: the full record looked for tags and found none, while the
    // light record below has no value because it did not look.
    ASSERT_TRUE(item.tags().has_value());
    EXPECT_TRUE(item.tags()->isEmpty());
    EXPECT_FALSE(item.extendedAttributes().has_value());
    EXPECT_FALSE(item.relativePath().has_value());
    EXPECT_FALSE(item.id().isNull());
    // The id belongs to the record and not to the path, so reading the same file twice gives two
    // ids. It cannot serve to recognise a file.
    EXPECT_NE(item.id(), FileItem::from(path).id());
}

TEST_F(FileItemFromDiskTest, LightRecordReadsTheLinkStatusAlone)
{
    const QString path = dir.file(QStringLiteral("notes.txt"), "hello");
    const struct stat status = linkStatus(path);

    const std::optional<FileItem> item = FileItem::fromStat(path);

    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->name(), QStringLiteral("notes.txt"));
    EXPECT_EQ(item->size(), 5);
    EXPECT_EQ(item->posixPermissions(), status.st_mode & 07777);
    // The light record keeps whole seconds only, so the expected value leaves out the nanoseconds
    // that the full record turns into milliseconds.
    EXPECT_EQ(item->modificationDate().toMSecsSinceEpoch(), qint64(status.st_mtim.tv_sec) * 1000);
    EXPECT_EQ(item->creationDate().toMSecsSinceEpoch() % 1000, 0);
    EXPECT_FALSE(item->uniformType().has_value());
    EXPECT_FALSE(item->tags().has_value());
    EXPECT_FALSE(item->dateLastOpened().has_value());
}

// The two records differ on purpose here: the full one reports 0 for a folder, the light one the
// size lstat() gives for the directory entry. Code that compares sizes must know which kind it
// holds.
TEST_F(FileItemFromDiskTest, FolderHasNoSizeInTheFullRecordOnly)
{
    const QString path = dir.mkdir(QStringLiteral("sub"));

    // The trailing slash must not leave the name empty.
    const FileItem full = FileItem::from(path + QLatin1Char('/'));
    const std::optional<FileItem> light = FileItem::fromStat(path);

    EXPECT_EQ(full.name(), QStringLiteral("sub"));
    EXPECT_TRUE(full.isDirectory());
    EXPECT_EQ(full.size(), 0);
    EXPECT_EQ(full.uniformType(), QStringLiteral("inode/directory"));
    ASSERT_TRUE(light.has_value());
    EXPECT_TRUE(light->isDirectory());
    EXPECT_EQ(light->size(), linkStatus(path).st_size);
}

// Whether it is a folder, and its type, come from the target; permissions and owner come from the
// link. Both kinds of record must mix the two sources in the same way.
TEST_F(FileItemFromDiskTest, LinkToFolderIsAFolderWithTheLinksOwnStatus)
{
    const QString target = dir.mkdir(QStringLiteral("target"));
    const QString link = dir.symlink(target, QStringLiteral("link"));
    const struct stat status = linkStatus(link);

    for (const FileItem& item : {FileItem::from(link), *FileItem::fromStat(link)}) {
        EXPECT_TRUE(item.isDirectory());
        EXPECT_TRUE(item.isSymlink());
        EXPECT_EQ(item.posixPermissions(), status.st_mode & 07777);
        EXPECT_EQ(item.ownerUID(), status.st_uid);
    }
    EXPECT_EQ(FileItem::from(link).uniformType(), QStringLiteral("inode/directory"));
}

// With no target to ask, the item counts as a file but is still marked as a link, and neither call
// treats it as missing.
TEST_F(FileItemFromDiskTest, BrokenLinkIsAFile)
{
    const QString link = dir.symlink(dir(QStringLiteral("missing")), QStringLiteral("dangling"));

    for (const FileItem& item : {FileItem::from(link), *FileItem::fromStat(link)}) {
        EXPECT_FALSE(item.isDirectory());
        EXPECT_TRUE(item.isSymlink());
    }
}

TEST_F(FileItemFromDiskTest, HiddenMeansALeadingDot)
{
    EXPECT_TRUE(FileItem::from(dir.file(QStringLiteral(".profile"))).isHidden());
    EXPECT_TRUE(FileItem::fromStat(dir.mkdir(QStringLiteral(".config")))->isHidden());
    // A dot further inside the name does not hide the item.
    EXPECT_FALSE(FileItem::from(dir.file(QStringLiteral("visible.profile"))).isHidden());
}

// Callers of the light record have to test for a value, callers of the full one have to catch. The
// exception carries the system's error code and the path as it was passed in.
TEST_F(FileItemFromDiskTest, MissingItemThrowsOrGivesNothing)
{
    const QString path = dir(QStringLiteral("missing"));

    EXPECT_FALSE(FileItem::fromStat(path).has_value());
    try {
        FileItem::from(path);
        FAIL() << "no error for a missing item";
    } catch (const PlatformException& failure) {
        EXPECT_EQ(failure.error().code, ENOENT);
        EXPECT_EQ(failure.error().path, path);
    }
}

TEST_F(FileItemFromDiskTest, FullRecordReadsTheLastOpenedDate)
{
    const QString path = dir.file(QStringLiteral("opened.txt"));
    // The attribute is two 64-bit numbers in the machine's byte order, seconds and then
    // nanoseconds. Half a second in the second one gives the 500 at the end of the expected
    // milliseconds.
    const qint64 stamp[2] = {1700000000, 500000000};
    // Some file systems refuse user attributes. That says nothing about the code under test, so
    // the test is skipped there.
    if (::setxattr(encoded(path).constData(), "user.com.apple.lastuseddate#PS", stamp, sizeof stamp, 0) != 0)
        GTEST_SKIP() << "the temp folder's file system keeps no user attributes: " << std::strerror(errno);

    const FileItem item = FileItem::from(path);

    ASSERT_TRUE(item.dateLastOpened().has_value());
    EXPECT_EQ(item.dateLastOpened()->toMSecsSinceEpoch(), 1700000000500);
    EXPECT_FALSE(FileItem::fromStat(path)->dateLastOpened().has_value());
}

// Each name is looked up after a name with the same last suffix has filled
// the cache, so a result kept per suffix would show through.
struct MimeCase
{
    // Looked up first, to fill the cache.
    const char* primer;
    const char* name;
};

void PrintTo(const MimeCase& mimeCase, std::ostream* os)
{
    *os << mimeCase.primer << " then " << mimeCase.name;
}

class MimeTypeByNameTest : public ::testing::TestWithParam<MimeCase>
{
};

TEST_P(MimeTypeByNameTest, AgreesWithTheDatabaseWhateverWasCachedBefore)
{
    const QMimeDatabase database;
    // The reference answer, by name alone; the files do not have to exist.
    const auto direct = [&](const QString& name) {
        return database.mimeTypeForFile(name, QMimeDatabase::MatchExtension).name();
    };
    // New for each case, so nothing but the primer is cached before the name is asked.
    MimeTypeByName cache;
    const QString primer = QString::fromUtf8(GetParam().primer);
    const QString name = QString::fromUtf8(GetParam().name);

    EXPECT_EQ(cache.nameFor(primer), direct(primer));
    EXPECT_EQ(cache.nameFor(name), direct(name));
    // Asked again because the second lookup must not have replaced the primer's answer either.
    EXPECT_EQ(cache.nameFor(primer), direct(primer));
}

// The pairs are names a cache keyed on the last suffix could confuse: "CMakeLists.txt" has a type
// of its own although "notes.txt" shares its suffix, "archive.tar.gz" depends on two suffixes, and
// for "main.C" the case matters. Others have no suffix, end in a character such as "~", or hold
// letters outside ASCII. The literal before "COLE.TXT" is split because a hex escape would
// otherwise swallow the C as a further digit.
INSTANTIATE_TEST_SUITE_P(
    Names, MimeTypeByNameTest,
    ::testing::Values(MimeCase{"notes.txt", "CMakeLists.txt"}, MimeCase{"notes.txt", "cmakelists.TXT"},
                      MimeCase{"notes.md", "README.md"}, MimeCase{"rules.am", "Makefile.am"},
                      MimeCase{"plain", "makefile"}, MimeCase{"plain", "backup~"},
                      MimeCase{"notes.txt", "notes.txt~"}, MimeCase{"page.1", "libfoo.so.1"},
                      MimeCase{"data.gz", "archive.tar.gz"}, MimeCase{"main.c", "main.C"},
                      MimeCase{"photo.jpg", "photo.JPG"}, MimeCase{"x.vdr", "001.vdr"},
                      MimeCase{"cord", "core"}, MimeCase{"file-1.txt", "file-2.txt"},
                      MimeCase{"v1.2.txt", "v1.3.txt"}, MimeCase{"unknown.qmx", "other.qmx"},
                      MimeCase{"plain", ".bashrc"}, MimeCase{"plain", "MAKEFILE"},
                      MimeCase{"notes.txt", "README"},
                      MimeCase{"notes.txt",
                               "\xc3\x89"
                               "COLE.TXT"},
                      MimeCase{"plain", "\xf0\x90\x90\x80.txt"}, MimeCase{"plain", "Caf\xc3\xa9~"},
                      MimeCase{"data.gz", "ARCHIVE.TAR.GZ"}, MimeCase{"plain", "Frame.ANIM1"},
                      MimeCase{"page.1", "Lib.SO.2"}, MimeCase{"notes.txt", "x.\xc4\xb0so"},
                      MimeCase{"notes.txt", "Z.[1].Txt"}, MimeCase{"plain", "frame.animJ"},
                      MimeCase{"frame.anim1", "frame.animk"}, MimeCase{"page.1", "page.0"},
                      MimeCase{"plain", ".1"}, MimeCase{"plain", "1"}, MimeCase{"plain", "notes,v"},
                      MimeCase{"plain", "draft%"}, MimeCase{"notes.txt", "x.so.1.txt"}));

// Threads that take turns with names of other suffixes each get the
// database's answer for every name, whatever the others asked last.
TEST(MimeTypeByNameThreads, ThreadsAskingInTurnAgreeWithTheDatabase)
{
    const QStringList names{QStringLiteral("a.txt"),    QStringLiteral("b.png"),     QStringLiteral("c.txt"),
                            QStringLiteral("Makefile"), QStringLiteral("page.1"),    QStringLiteral("d.TXT"),
                            QStringLiteral("e.tar.gz"), QStringLiteral("f.unknown"), QStringLiteral("g")};
    const QMimeDatabase database;
    // Filled before any thread starts and only read afterwards, so it needs no lock.
    QStringList expected;
    for (const QString& name : names)
        expected.append(database.mimeTypeForFile(name, QMimeDatabase::MatchExtension).name());
    MimeTypeByName cache;
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The counter t is copied because the loop changes it while the thread runs; the rest is
        // taken by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                // Each thread walks the nine names with its own stride, so they ask for different
                // suffixes at the same time. Thread 0 takes them in order, thread 1 goes 0, 2, 4,
                // 6, 8, 1 and so on, and thread 2 keeps to 0, 3 and 6.
                const qsizetype at = (i * (t + 1)) % names.size();
                if (cache.nameFor(names[at]) != expected[at])
                    ++mismatches;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // The threads only count, and the result is judged once here, after all have been joined, so a
    // failure gives one message and not thousands.
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
