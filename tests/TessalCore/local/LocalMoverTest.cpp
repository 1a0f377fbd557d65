/*
 * Runs LocalMover::mv on real files and checks what is left on disk, which progress was reported
 * and what the log says. Plain renames come first, then moves whose source and destination are one
 * entry or one inode, where a wrong step would delete the only copy, and last the moves between
 * devices, which become a copy followed by a delete. Those last tests need a second volume, taken
 * from /dev/shm, and skip without one. Expected failures go through moveFailure, which turns the
 * thrown error into a value.
 */
#include "TessalCore/local/LocalMover.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "tests/TessalCore/local/LocalCopyFixture.h"
#include "tests/support/Unprivileged.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace localMoverTest {

namespace {

// Describes the entry itself, since lstat does not follow a link. When the call fails the struct
// stays zeroed, so a missing file has a link count of 0 and cannot pass a check for 1.
struct stat statusOf(const QString& path)
{
    struct stat status = {};
    ::lstat(PathCodec::encode(path).constData(), &status);
    return status;
}

QStringList siblingsIn(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral(".qm-*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

void makeHardLink(const QString& existing, const QString& link)
{
    ASSERT_EQ(::link(PathCodec::encode(existing).constData(), PathCodec::encode(link).constData()), 0);
}

// A folder on a tmpfs other than the temp folder's volume, or nothing.
std::unique_ptr<QTemporaryDir> otherVolumeFolder(const QString& here)
{
    struct stat shm;
    // On one device a rename would simply succeed and the copy path would not run, so a /dev/shm
    // on the same device counts as none.
    if (::stat("/dev/shm", &shm) != 0 || shm.st_dev == statusOf(here).st_dev)
        return nullptr;
    // The caller owns the folder, which goes away with the returned pointer. QTemporaryDir gives
    // access to the owner alone, hence the wider mode set below.
    auto folder = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/qm-test-XXXXXX"));
    if (!folder->isValid())
        return nullptr;
    ::chmod(PathCodec::encode(folder->path()).constData(), 0777);
    return folder;
}

class LocalMoverTest : public test::LocalCopyFixture
{
protected:
    LocalMover mover() { return LocalMover(environment()); }

    // Runs a move that should fail and hands back its error, so that the test can go on to check
    // the disk. If the move succeeds, ADD_FAILURE has already failed the test, so the unknown
    // error returned then cannot satisfy a test that expects Kind::unknown.
    TessalError moveFailure(const QString& source, const QString& destination, bool overwrite)
    {
        try {
            mover().mv(source, destination, overwrite, recorder());
        } catch (const TessalError& error) {
            return error;
        }
        ADD_FAILURE() << "the move succeeded";
        return TessalError::unknown({});
    }
};

}  // namespace

TEST_F(LocalMoverTest, RenameInOneFolderIsLoggedAndReportsNoProgress)
{
    const QString source = m_dir.file(QStringLiteral("a"), "data");
    const QString destination = m_dir(QStringLiteral("b"));

    mover().mv(source, destination, false, recorder());

    EXPECT_FALSE(QFileInfo::exists(source));
    EXPECT_EQ(contents(destination), "data");
    // A rename copies no bytes, so there is nothing to report.
    EXPECT_TRUE(m_reports.isEmpty());
    EXPECT_TRUE(logText().contains(QStringLiteral("[move] LocalProvider.mv rename OK: ") + source
                                   + QStringLiteral(" -> ") + destination));
}

TEST_F(LocalMoverTest, MissingSourceIsNotFoundEvenWhenTheDestinationExists)
{
    const QString destination = m_dir.file(QStringLiteral("b"), "old");

    // Overwrite is on, so a mover that cleared the destination before looking at the source would
    // lose "old" here.
    EXPECT_EQ(moveFailure(m_dir(QStringLiteral("missing")), destination, true),
              TessalError::notFound(m_dir(QStringLiteral("missing"))));
    EXPECT_EQ(contents(destination), "old");
}

TEST_F(LocalMoverTest, ExistingDestinationWithoutOverwriteChangesNothing)
{
    const QString source = m_dir.file(QStringLiteral("a"), "new");
    const QString destination = m_dir.file(QStringLiteral("b"), "old");

    EXPECT_EQ(moveFailure(source, destination, false), TessalError::alreadyExists(destination));
    EXPECT_EQ(contents(source), "new");
    EXPECT_EQ(contents(destination), "old");
}

TEST_F(LocalMoverTest, OverwriteReplacesTheOldDestinationAndLeavesNoSiblings)
{
    const QString source = m_dir.file(QStringLiteral("a"), "new");
    // The destination is a folder with content. rename() refuses to put a file over a folder, so
    // the old tree has to be out of the way before the new file takes its name.
    m_dir.file(QStringLiteral("b/inner"), "old");

    mover().mv(source, m_dir(QStringLiteral("b")), true, recorder());

    EXPECT_EQ(contents(m_dir(QStringLiteral("b"))), "new");
    EXPECT_FALSE(QFileInfo::exists(source));
    EXPECT_TRUE(siblingsIn(m_dir.path()).isEmpty());
}

TEST_F(LocalMoverTest, FailedRenameLeavesTheOldDestinationInPlace)
{
    m_dir.file(QStringLiteral("tree/file"), "tree");
    const QString destination = m_dir.file(QStringLiteral("tree/sub/target"), "old");

    // A folder cannot be renamed into itself: the kernel refuses with EINVAL.
    const TessalError error = moveFailure(m_dir(QStringLiteral("tree")), destination, true);

    EXPECT_EQ(error.kind(), TessalError::Kind::unknown);
    EXPECT_EQ(error.underlying()->code, EINVAL);
    EXPECT_EQ(contents(destination), "old");
    EXPECT_TRUE(siblingsIn(m_dir(QStringLiteral("tree/sub"))).isEmpty());
    EXPECT_TRUE(
        logText().contains(QStringLiteral("[move] LocalProvider.mv rename FAILED (non-EXDEV): POSIX#")));
}

TEST_F(LocalMoverTest, MovingOntoAnotherHardLinkKeepsTheFileUnderTheDestinationName)
{
    const QString first = m_dir.file(QStringLiteral("one/a"), "precious");
    const QString sameFolder = m_dir(QStringLiteral("one/c"));
    const QString otherFolder = m_dir(QStringLiteral("two/b"));
    m_dir.mkdir(QStringLiteral("two"));
    makeHardLink(first, sameFolder);
    makeHardLink(first, otherFolder);

    // The three names share one inode. POSIX rename() does nothing and reports success when both
    // names are links to one file, so the source name would remain unless the mover removes it.
    // Overwrite is off, yet the existing destination is no obstacle. The link count goes from 3 to
    // 2 to 1.
    mover().mv(first, sameFolder, false, recorder());
    mover().mv(sameFolder, otherFolder, false, recorder());

    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_FALSE(QFileInfo::exists(sameFolder));
    EXPECT_EQ(contents(otherFolder), "precious");
    EXPECT_EQ(statusOf(otherFolder).st_nlink, 1u);
}

TEST_F(LocalMoverTest, MovingAFileOntoItselfUnderAnotherSpellingKeepsIt)
{
    const QString file = m_dir.file(QStringLiteral("folder/a"), "precious");

    // Source and destination are one entry here. Treating the destination as a second hard link
    // and removing the source would delete the file's only name.
    mover().mv(file, m_dir(QStringLiteral("folder/./a")), false, recorder());
    mover().mv(file, m_dir(QStringLiteral("folder//a")), true, recorder());

    EXPECT_EQ(contents(file), "precious");
}

struct OwnEntryCase
{
    const char* name;
    // Builds real/f (and what else the case needs) and names source and destination.
    std::function<std::pair<QString, QString>(test::TempDir&)> setUp;
    bool overwrite;
};

class MoveOntoItsOwnEntry : public LocalMoverTest, public ::testing::WithParamInterface<OwnEntryCase>
{
};

// Reaches one folder entry by two different paths. The file is checked through the plain path
// real/f, whichever names the case gave to mv.
TEST_P(MoveOntoItsOwnEntry, KeepsTheOnlyCopy)
{
    const QString file = m_dir.file(QStringLiteral("real/f"), "precious");
    m_dir.symlink(m_dir(QStringLiteral("real")), QStringLiteral("view"));
    // The cases that go through ".." need a real folder here, since the kernel looks up sub before
    // it steps back out.
    m_dir.mkdir(QStringLiteral("real/sub"));
    const auto [source, destination] = GetParam().setUp(m_dir);

    mover().mv(source, destination, GetParam().overwrite, recorder());

    EXPECT_EQ(contents(file), "precious");
    EXPECT_EQ(statusOf(file).st_nlink, 1u);
    EXPECT_TRUE(siblingsIn(m_dir(QStringLiteral("real"))).isEmpty());
    // The log line shows that the mover recognised the single entry, and did not just get by
    // because rename() did nothing.
    EXPECT_TRUE(logText().contains(QStringLiteral("one entry; nothing to move")));
}

INSTANTIATE_TEST_SUITE_P(
    LocalMover, MoveOntoItsOwnEntry,
    ::testing::Values(OwnEntryCase{"ThroughALinkedFolder",
                                   [](test::TempDir& dir) {
                                       return std::pair(dir(QStringLiteral("real/f")),
                                                        dir(QStringLiteral("view/f")));
                                   },
                                   false},
                      OwnEntryCase{"ThroughALinkedFolderWithOverwrite",
                                   [](test::TempDir& dir) {
                                       // With overwrite on, clearing the destination first would
                                       // delete the source, as both are real/f.
                                       return std::pair(dir(QStringLiteral("real/f")),
                                                        dir(QStringLiteral("view/f")));
                                   },
                                   true},
                      OwnEntryCase{"FromALinkedFolderWithOverwrite",
                                   [](test::TempDir& dir) {
                                       // Now the source is the path through the link, so resolving
                                       // only the destination's folder would not reveal the match.
                                       return std::pair(dir(QStringLiteral("view/f")),
                                                        dir(QStringLiteral("real/f")));
                                   },
                                   true},
                      OwnEntryCase{"ThroughDotDot",
                                   [](test::TempDir& dir) {
                                       return std::pair(dir(QStringLiteral("real/f")),
                                                        dir(QStringLiteral("real/sub/../f")));
                                   },
                                   false},
                      OwnEntryCase{"ThroughDotDotWithOverwrite",
                                   [](test::TempDir& dir) {
                                       return std::pair(dir(QStringLiteral("real/f")),
                                                        dir(QStringLiteral("real/sub/../f")));
                                   },
                                   true},
                      OwnEntryCase{"ThroughDotDotOfALinkedFolder",
                                   [](test::TempDir& dir) {
                                       // view/sub/.. is real/sub/.., which is real.
                                       return std::pair(dir(QStringLiteral("view/sub/../f")),
                                                        dir(QStringLiteral("real/f")));
                                   },
                                   true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocalMoverTest, MovingAFolderOntoItselfThroughALinkedParentKeepsIt)
{
    const QString inner = m_dir.file(QStringLiteral("real/folder/inner"), "precious");
    m_dir.symlink(m_dir(QStringLiteral("real")), QStringLiteral("view"));

    // Clearing the destination folder would take inner with it, since it is the source folder
    // itself.
    mover().mv(m_dir(QStringLiteral("real/folder")), m_dir(QStringLiteral("view/folder")), true, recorder());

    EXPECT_EQ(contents(inner), "precious");
}

TEST_F(LocalMoverTest, MovingOntoAnotherHardLinkThroughALinkedParentEndsWithOneName)
{
    const QString first = m_dir.file(QStringLiteral("real/a"), "precious");
    const QString second = m_dir(QStringLiteral("real/b"));
    makeHardLink(first, second);
    m_dir.symlink(m_dir(QStringLiteral("real")), QStringLiteral("view"));

    // view/.. resolves to the parent of real, so the destination is real/b. The paths share an
    // inode and a folder but differ in name, so this is a second hard link and the name a has to
    // go.
    mover().mv(m_dir(QStringLiteral("view/a")), m_dir(QStringLiteral("view/../real/b")), true, recorder());

    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_EQ(contents(second), "precious");
    EXPECT_EQ(statusOf(second).st_nlink, 1u);
}

TEST_F(LocalMoverTest, MovingALinkOntoItsTargetNeverReplacesTheTarget)
{
    const QString target = m_dir.file(QStringLiteral("target"), "precious");
    const QString link = m_dir.symlink(target, QStringLiteral("link"));

    // The link and its target are two entries, although a status that follows links shows one file
    // for both. Both directions fail with the unknown kind, the second in spite of overwrite.
    EXPECT_EQ(moveFailure(link, target, false).kind(), TessalError::Kind::unknown);
    EXPECT_EQ(moveFailure(target, link, true).kind(), TessalError::Kind::unknown);

    EXPECT_EQ(contents(target), "precious");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

TEST_F(LocalMoverTest, CrossDeviceMoveCopiesDataAndMetadataThenRemovesTheSource)
{
    const auto other = otherVolumeFolder(m_dir.path());
    if (!other)
        GTEST_SKIP() << "no tmpfs on another device than the temp folder";
    // 3 * 1024 * 1024 + 17 is 3145745 bytes, so the copy does not end on a round block boundary.
    const QByteArray data = pattern(3 * 1024 * 1024 + 17);
    const QString file = m_dir.file(QStringLiteral("tree/sub/file"), data);
    m_dir.symlink(QStringLiteral("sub/file"), QStringLiteral("tree/link"));
    const QByteArray encoded = PathCodec::encode(file);
    ::chmod(encoded.constData(), 0640);
    // The temp folder's file system may not keep user attributes. The result is remembered, so
    // that the attribute is checked only if both volumes can hold one.
    const bool hasAttributes = ::setxattr(encoded.constData(), "user.com.quillmast.test", "tag", 3, 0) == 0;
    // UTIME_OMIT leaves the access time alone. The 5 nanoseconds in the modification time would be
    // lost if the copy rounded to microseconds.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1'500'000'000, 5}};
    ::utimensat(AT_FDCWD, encoded.constData(), times, 0);
    const QString source = m_dir(QStringLiteral("tree"));
    const QString destination = other->path() + QStringLiteral("/moved");
    const QString probe = other->path() + QStringLiteral("/probe");
    QFile(probe).open(QIODevice::WriteOnly);
    const bool otherVolumeKeepsAttributes
        = ::setxattr(PathCodec::encode(probe).constData(), "user.probe", "1", 1, 0) == 0;

    mover().mv(source, destination, false, recorder());

    EXPECT_FALSE(QFileInfo::exists(source));
    const QString moved = destination + QStringLiteral("/sub/file");
    EXPECT_EQ(contents(moved), data);
    EXPECT_EQ(statusOf(moved).st_mode & 07777, 0640u);
    EXPECT_EQ(statusOf(moved).st_mtim.tv_sec, 1'500'000'000);
    EXPECT_EQ(statusOf(moved).st_mtim.tv_nsec, 5);
    EXPECT_EQ(linkText(destination + QStringLiteral("/link")), QStringLiteral("sub/file"));
    char value[8] = {};
    if (hasAttributes && otherVolumeKeepsAttributes) {
        EXPECT_EQ(
            ::getxattr(PathCodec::encode(moved).constData(), "user.com.quillmast.test", value, sizeof value),
            3);
    }
    ASSERT_FALSE(m_reports.isEmpty());
    EXPECT_EQ(m_reports.last().bytesCompleted, data.size());
    const QString log = logText();
    EXPECT_TRUE(
        log.contains(QStringLiteral("LocalProvider.mv cross-volume detected -> copy+delete: ") + source));
    EXPECT_TRUE(log.contains(QStringLiteral("LocalProvider.mv copy+delete OK: ") + destination));
}

TEST_F(LocalMoverTest, CrossDeviceMoveOntoAnExistingItemWithoutOverwriteCopiesNothing)
{
    const auto other = otherVolumeFolder(m_dir.path());
    if (!other)
        GTEST_SKIP() << "no tmpfs on another device than the temp folder";
    const QString source = m_dir.file(QStringLiteral("a"), "new");
    const QString destination = other->path() + QStringLiteral("/a");
    QFile existing(destination);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("old");
    existing.close();

    EXPECT_EQ(moveFailure(source, destination, false), TessalError::alreadyExists(destination));
    EXPECT_EQ(contents(source), "new");
    EXPECT_EQ(contents(destination), "old");
}

TEST_F(LocalMoverTest, CrossDeviceMoveKeepsTheSourceWhenItCannotBeDeleted)
{
    // Root is not held back by folder permissions, so the test goes on only without those rights.
    if (!test::continueUnprivileged())
        return;
    const auto other = otherVolumeFolder(m_dir.path());
    if (!other)
        GTEST_SKIP() << "no tmpfs on another device than the temp folder";
    // Deleting an entry needs write access to its folder. Mode 0555, set once the file exists,
    // still lets the copy read it but makes the final delete fail.
    const QString source = m_dir.file(QStringLiteral("locked/a"), "data");
    ::chmod(PathCodec::encode(m_dir(QStringLiteral("locked"))).constData(), 0555);
    const QString destination = other->path() + QStringLiteral("/a");

    // The mode is put back before the checks, so the folder can be cleaned up whatever they find.
    const TessalError error = moveFailure(source, destination, false);

    ::chmod(PathCodec::encode(m_dir(QStringLiteral("locked"))).constData(), 0755);
    EXPECT_EQ(error.kind(), TessalError::Kind::unknown);
    EXPECT_EQ(contents(source), "data");
    // The finished copy stays, so after a failed delete the data exists at both ends.
    EXPECT_EQ(contents(destination), "data");
    EXPECT_TRUE(logText().contains(QStringLiteral("LocalProvider.mv copy+delete FAILED: POSIX#")));
}

}  // namespace localMoverTest
