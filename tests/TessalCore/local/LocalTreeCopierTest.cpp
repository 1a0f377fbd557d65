/*
 * Copies whole folder trees through LocalCopier and checks what arrives: content, dates, modes,
 * links, progress reports, and the errors gathered on the way. Most tests build a tree in the
 * fixture's folder, run cp with the fixture's environment, and then compare the copy, the recorded
 * reports or the log. Failing copies go through copyFailure, which turns the thrown error into a
 * value to inspect. Entries that cannot be copied must not stop the others; they come back
 * together in one partiallyCompleted error. The last test checks the path comparison of
 * LocalTreeCopier alone, without copying.
 */
#include "TessalCore/local/LocalTreeCopier.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/LocalCopier.h"
#include "TessalCore/transfer/TransferScope.h"
#include "TessalCore/transfer/TransferThrottle.h"
#include "tests/TessalCore/local/LocalCopyFixture.h"
#include "tests/support/Unprivileged.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace localTreeCopierTest {

namespace {

// Uses lstat, so a link is described itself and not its target. If the call fails, the status
// stays all zero and the comparisons with non-zero values fail.
struct stat statusOf(const QString& path)
{
    struct stat status = {};
    ::lstat(PathCodec::encode(path).constData(), &status);
    return status;
}

// The first entry is the access time, which UTIME_OMIT leaves alone; the second is the
// modification time. A link is changed itself, not its target.
void setModificationTime(const QString& path, time_t seconds)
{
    const struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
    ::utimensat(AT_FDCWD, PathCodec::encode(path).constData(), times, AT_SYMLINK_NOFOLLOW);
}

// Binding creates the socket's entry in the file system, and that entry stays after the descriptor
// is closed. The path must fit into sun_path, since qstrncpy cuts off a longer one.
QString makeSocket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, PathCodec::encode(path).constData(), sizeof address.sun_path);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::close(fd);
    return path;
}

class LocalTreeCopierTest : public test::LocalCopyFixture
{
protected:
    // Runs a copy that is expected to fail and returns its error. If it succeeds, the failure is
    // recorded and an unknown error is returned, so the caller still has a value to compare.
    TessalError copyFailure(const QString& source, const QString& destination,
                            const ProgressCallback& progress)
    {
        try {
            LocalCopier(environment()).cp(source, destination, false, progress);
        } catch (const TessalError& error) {
            return error;
        }
        ADD_FAILURE() << "the copy succeeded";
        return TessalError::unknown({});
    }
};

}  // namespace

TEST_F(LocalTreeCopierTest, CopiesEveryEntryWithFolderDatesAndModesSetAfterTheirContent)
{
    m_dir.file(QStringLiteral("tree/.hidden"), "h");
    m_dir.file(QStringLiteral("tree/a/b/deep"), pattern(3000));
    m_dir.mkdir(QStringLiteral("tree/empty"));
    // The folder becomes read-only only after its file is in place, because mode 0555 would keep
    // an ordinary user from adding it.
    const QString readOnly = m_dir.mkdir(QStringLiteral("tree/readonly"));
    m_dir.file(QStringLiteral("tree/readonly/inside"), "x");
    ::chmod(PathCodec::encode(readOnly).constData(), 0555);
    // The dates are set last, since creating an entry updates the modification time of its folder.
    // The copier faces the same problem: a folder dated before its content is written would lose
    // the date again.
    for (const QString& folder :
         {QStringLiteral("tree/a/b"), QStringLiteral("tree/a"), QStringLiteral("tree/empty"),
          QStringLiteral("tree/readonly"), QStringLiteral("tree")})
        setModificationTime(m_dir(folder), 1'234'567'890);
    // Neither "out" nor "out/nested" exists yet, so the copy has to create the missing parents as
    // well.
    const QString copy = m_dir(QStringLiteral("out/nested/copy"));

    LocalCopier(environment()).cp(m_dir(QStringLiteral("tree")), copy, false, recorder());

    EXPECT_EQ(contents(copy + QStringLiteral("/.hidden")), "h");
    EXPECT_EQ(contents(copy + QStringLiteral("/a/b/deep")), pattern(3000));
    EXPECT_EQ(contents(copy + QStringLiteral("/readonly/inside")), "x");
    EXPECT_TRUE(QFileInfo(copy + QStringLiteral("/empty")).isDir());
    for (const QString& folder : {QStringLiteral("/a/b"), QStringLiteral("/a"), QStringLiteral("/empty"),
                                  QStringLiteral("/readonly"), QString()})
        EXPECT_EQ(statusOf(copy + folder).st_mtim.tv_sec, 1'234'567'890) << folder.toStdString();
    // The source has 0555, and the copy gains the owner's write bit: 0555 | 0200 = 0755.
    EXPECT_EQ(statusOf(copy + QStringLiteral("/readonly")).st_mode & 0777, 0755u);
    ASSERT_FALSE(m_reports.isEmpty());
    EXPECT_EQ(m_reports.last().filesCompleted, 3);
    // 3000 bytes for deep and one each for .hidden and inside. The completed count can thus end
    // above the total, which lacks the byte of .hidden.
    EXPECT_EQ(m_reports.last().bytesCompleted, 3002);
    // Hidden items are left out of the scan, not out of the copy.
    EXPECT_EQ(m_reports.last().bytesTotal, 3001);
    ::chmod(PathCodec::encode(readOnly).constData(), 0755);
}

TEST_F(LocalTreeCopierTest, ManyFilesArriveIntactWithProgressReportedOneAtATime)
{
    qint64 total = 0;
    for (int folder = 0; folder < 8; ++folder) {
        for (int file = 0; file < 40; ++file) {
            // The sizes run from 100 to 419 and no two are equal, so content that lands under the
            // wrong name fails the comparison.
            const QByteArray data = pattern(100 + folder * 40 + file);
            m_dir.file(QStringLiteral("tree/d%1/f%2").arg(folder).arg(file), data);
            total += data.size();
        }
    }
    // Counts the callbacks running at this moment. fetch_add returns the value before the
    // addition, so anything but 0 means that another thread is still inside. Both flags are atomic
    // because the test must stay valid even if calls do overlap.
    std::atomic<int> inside = 0;
    std::atomic<bool> overlapped = false;
    int lastFiles = 0;
    const ProgressCallback progress = [&](const OperationProgress& report) {
        if (inside.fetch_add(1) != 0)
            overlapped = true;
        EXPECT_GE(report.filesCompleted, lastFiles);
        lastFiles = report.filesCompleted;
        inside.fetch_sub(1);
    };
    const QString copy = m_dir(QStringLiteral("copy"));

    LocalCopier(environment()).cp(m_dir(QStringLiteral("tree")), copy, false, progress);

    EXPECT_FALSE(overlapped);
    // 8 folders with 40 files each.
    EXPECT_EQ(lastFiles, 320);
    for (int folder = 0; folder < 8; ++folder) {
        for (int file = 0; file < 40; ++file)
            ASSERT_EQ(contents(copy + QStringLiteral("/d%1/f%2").arg(folder).arg(file)),
                      pattern(100 + folder * 40 + file));
    }
    EXPECT_EQ(LocalCopier::calculateSize(copy), total);
}

TEST_F(LocalTreeCopierTest, UnderACapFilesTakeTurnsSoTogetherTheyKeepToIt)
{
    constexpr qint64 kMiB = 1024 * 1024;
    for (int file = 0; file < 4; ++file)
        m_dir.file(QStringLiteral("tree/f%1").arg(file), pattern(2 * kMiB));
    // The scope has to stay alive during the copy for its throttle to apply. The single throttle
    // is shared by all four files.
    const TransferScope scope(nullptr, std::make_shared<TransferThrottle>(kMiB));

    LocalCopier(environment())
        .cp(m_dir(QStringLiteral("tree")), m_dir(QStringLiteral("copy")), false, recorder());

    // Lists the files in the order in which their bytes advanced, merging neighbouring reports for
    // the same file. Files copied one after another give four entries; switching from one file to
    // another and back would add a fifth.
    QStringList chunkOrder;
    qint64 lastBytes = 0;
    for (const OperationProgress& report : std::as_const(m_reports)) {
        if (report.bytesCompleted != lastBytes
            && (chunkOrder.isEmpty() || chunkOrder.last() != report.currentFile))
            chunkOrder.append(report.currentFile);
        lastBytes = report.bytesCompleted;
    }
    EXPECT_EQ(chunkOrder.size(), 4) << chunkOrder.join(QLatin1Char(' ')).toStdString();
    // Four files of 2 MiB make 8 MiB, which takes 8 seconds at 1 MiB per second. If each file had
    // the cap to itself, the wait would not add up to this.
    EXPECT_NEAR(waitedSeconds(), 8.0, 0.01);
}

TEST_F(LocalTreeCopierTest, LinksStayLinksWithoutLoopsOrLeavingTheTree)
{
    m_dir.file(QStringLiteral("outside/secret"), "outside");
    m_dir.file(QStringLiteral("tree/sub/file"), "data");
    // Seen from tree/sub, "../sub" is the folder that holds the link, so following it would never
    // end.
    m_dir.symlink(QStringLiteral("../sub"), QStringLiteral("tree/sub/loop"));
    m_dir.symlink(m_dir(QStringLiteral("outside")), QStringLiteral("tree/toOutside"));
    m_dir.symlink(QStringLiteral("/"), QStringLiteral("tree/root"));
    m_dir.symlink(QStringLiteral("missing"), QStringLiteral("tree/dangling"));
    const QString copy = m_dir(QStringLiteral("copy"));

    LocalCopier(environment()).cp(m_dir(QStringLiteral("tree")), copy, false, recorder());

    const QStringList links = {QStringLiteral("/sub/loop"), QStringLiteral("/toOutside"),
                               QStringLiteral("/root"), QStringLiteral("/dangling")};
    for (const QString& link : links) {
        EXPECT_TRUE(QFileInfo(copy + link).isSymLink()) << link.toStdString();
        // The link text must match character for character: a relative target stays relative, and
        // a dangling one is kept.
        EXPECT_EQ(linkText(copy + link), linkText(m_dir(QStringLiteral("tree")) + link));
    }
    EXPECT_EQ(contents(copy + QStringLiteral("/sub/file")), "data");
    // Links count as completed files: four links and one regular file.
    EXPECT_EQ(m_reports.last().filesCompleted, 5);
}

TEST_F(LocalTreeCopierTest, CollectsEveryFailureAndCopiesTheRest)
{
    m_dir.file(QStringLiteral("tree/a"), "a");
    // A pipe and a socket are neither files, folders nor links. Opening a pipe for reading with no
    // writer would block, so the copier has to recognise it beforehand.
    const QString pipe = m_dir.fifo(QStringLiteral("tree/pipe"));
    const QString socket = makeSocket(m_dir(QStringLiteral("tree/socket")));
    m_dir.file(QStringLiteral("tree/sub/b"), "b");
    const QString copy = m_dir(QStringLiteral("copy"));

    const TessalError error = copyFailure(m_dir(QStringLiteral("tree")), copy, recorder());

    ASSERT_EQ(error.kind(), TessalError::Kind::partiallyCompleted) << error.what();
    QStringList skipped = error.skippedPaths();
    // Sorted because the order in which entries fail is not part of the contract.
    skipped.sort();
    EXPECT_EQ(skipped, (QStringList{pipe, socket}));
    // The reason belongs to the first path in the error's own order, so this reads the unsorted
    // list.
    EXPECT_EQ(error.reason(), TessalError::notAFile(error.skippedPaths().first()).errorDescription());
    EXPECT_EQ(contents(copy + QStringLiteral("/a")), "a");
    EXPECT_EQ(contents(copy + QStringLiteral("/sub/b")), "b");
    EXPECT_FALSE(QFileInfo::exists(copy + QStringLiteral("/pipe")));
    EXPECT_FALSE(QFileInfo::exists(copy + QStringLiteral("/socket")));
    EXPECT_TRUE(logText().contains(QStringLiteral("[copy] cp completed with 2 skipped entries; first: ")));
}

TEST_F(LocalTreeCopierTest, PlainCopyFailureIsLoggedAndRetriedAsAStreamCopy)
{
    m_dir.file(QStringLiteral("tree/a"), "a");
    const QString pipe = m_dir.fifo(QStringLiteral("tree/pipe"));
    const QString copy = m_dir(QStringLiteral("copy"));

    // Without a progress callback cp first tries a plain copy. The pipe makes that fail, and the
    // stream copy that follows must report the same kind of partial result as a copy with
    // progress.
    const TessalError error = copyFailure(m_dir(QStringLiteral("tree")), copy, {});

    EXPECT_EQ(error, TessalError::partiallyCompleted({pipe}, TessalError::notAFile(pipe).errorDescription()));
    EXPECT_EQ(contents(copy + QStringLiteral("/a")), "a");
    const QString log = logText();
    // Only the start of the message is compared, as the error number that follows is not fixed
    // here.
    EXPECT_TRUE(log.contains(QStringLiteral("[move] cp copyItem failed (TessalError#")));
    EXPECT_TRUE(log.contains(QStringLiteral("); retrying as stream copy: ") + copy));
}

TEST_F(LocalTreeCopierTest, UnreadableEntriesAreSkippedAndTheWalkGoesOn)
{
    if (!test::continueUnprivileged())
        return;
    m_dir.file(QStringLiteral("tree/a"), "a");
    const QString unreadable = m_dir.file(QStringLiteral("tree/b"), "b");
    m_dir.file(QStringLiteral("tree/c"), "c");
    const QString closed = m_dir.mkdir(QStringLiteral("tree/closed"));
    m_dir.file(QStringLiteral("tree/closed/hidden"), "x");
    m_dir.file(QStringLiteral("tree/open/d"), "d");
    ::chmod(PathCodec::encode(unreadable).constData(), 0);
    ::chmod(PathCodec::encode(closed).constData(), 0);
    const QString copy = m_dir(QStringLiteral("copy"));

    // The closed folder gets its mode back right after the copy, before an ASSERT can leave the
    // test, so that cleanup can enter it.
    const TessalError error = copyFailure(m_dir(QStringLiteral("tree")), copy, recorder());

    ::chmod(PathCodec::encode(closed).constData(), 0755);
    ASSERT_EQ(error.kind(), TessalError::Kind::partiallyCompleted) << error.what();
    QStringList skipped = error.skippedPaths();
    skipped.sort();
    // Only the closed folder is listed, not the file inside it, because the walk never got to see
    // that file.
    EXPECT_EQ(skipped, (QStringList{unreadable, closed}));
    for (const QString& name : {QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("open/d")})
        EXPECT_TRUE(QFileInfo::exists(copy + QLatin1Char('/') + name)) << name.toStdString();
    EXPECT_FALSE(QFileInfo::exists(copy + QStringLiteral("/b")));
    // The folder itself is still created in the copy, but it stays empty.
    EXPECT_TRUE(QFileInfo(copy + QStringLiteral("/closed")).isDir());
    EXPECT_TRUE(QDir(copy + QStringLiteral("/closed"))
                    .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST(LocalTreeCopier, InsideMeansBelowOrEqualAfterResolvingLinks)
{
    test::TempDir dir;
    dir.mkdir(QStringLiteral("tree/sub"));
    dir.mkdir(QStringLiteral("treeSibling"));
    dir.symlink(dir(QStringLiteral("tree")), QStringLiteral("alias"));

    // The first path need not exist: only its existing part can be resolved, and the rest is added
    // to it.
    EXPECT_TRUE(LocalTreeCopier::isInside(dir(QStringLiteral("tree/sub/new")), dir(QStringLiteral("tree"))));
    EXPECT_TRUE(
        LocalTreeCopier::isInside(dir(QStringLiteral("alias/new/deeper")), dir(QStringLiteral("tree"))));
    // Both paths resolve to the same folder, and equal counts as inside.
    EXPECT_TRUE(LocalTreeCopier::isInside(dir(QStringLiteral("tree")), dir(QStringLiteral("alias"))));
    EXPECT_TRUE(LocalTreeCopier::isInside(dir(QStringLiteral("anything")), QStringLiteral("/")));
    // A shared text prefix is not enough; "treeSibling" begins with "tree" but is a different
    // folder.
    EXPECT_FALSE(
        LocalTreeCopier::isInside(dir(QStringLiteral("treeSibling/new")), dir(QStringLiteral("tree"))));
    // The ".." leads back out of the tree, so the path has to be resolved before it is compared.
    EXPECT_FALSE(LocalTreeCopier::isInside(dir(QStringLiteral("tree/../new")), dir(QStringLiteral("tree"))));
}

}  // namespace localTreeCopierTest
