/*
 * Checks what FolderSizeCache::recursiveSize counts, on real trees in a temporary folder. Visible
 * regular files add up through nested folders, a missing root or a plain file gives zero, and an
 * unreadable subfolder is passed over.
 */
#include "Quillmast/model/foldersize/FolderSizeCache.h"
#include "TessalCore/core/PathCodec.h"
#include "tests/support/TempDir.h"
#include "tests/support/Unprivileged.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

TEST(RecursiveSizeTest, countsRegularFilesBelowAndNothingHiddenOrLinked)
{
    test::TempDir dir;
    const QString outside = dir.mkdir(QStringLiteral("outside"));
    dir.file(QStringLiteral("outside/big"), QByteArray(5000, 'x'));
    const QString root = dir.mkdir(QStringLiteral("root"));
    dir.file(QStringLiteral("root/a"), QByteArray(100, 'a'));
    dir.mkdir(QStringLiteral("root/sub/deeper"));
    dir.file(QStringLiteral("root/sub/b"), QByteArray(20, 'b'));
    dir.file(QStringLiteral("root/sub/deeper/c"), QByteArray(3, 'c'));
    dir.file(QStringLiteral("root/.hidden"), QByteArray(700, 'h'));
    dir.mkdir(QStringLiteral("root/.cache"));
    dir.file(QStringLiteral("root/.cache/d"), QByteArray(900, 'd'));
    dir.symlink(outside, QStringLiteral("root/linkToFolder"));
    dir.symlink(outside + QStringLiteral("/big"), QStringLiteral("root/linkToFile"));
    dir.fifo(QStringLiteral("root/pipe"));

    // Only a, sub/b and sub/deeper/c count: 100 + 20 + 3 = 123. The other sizes differ, so a wrong
    // total tells which entry slipped in, such as 823 for .hidden.
    EXPECT_EQ(FolderSizeCache::recursiveSize(root), 123);
}

TEST(RecursiveSizeTest, anythingButAFolderMeasuresZero)
{
    test::TempDir dir;
    const QString file = dir.file(QStringLiteral("file"), QByteArray(10, 'f'));
    const QString link = dir.symlink(dir.mkdir(QStringLiteral("real")), QStringLiteral("link"));
    // Written after the link was made; the link is resolved when it is measured, so these 10 bytes
    // are found through it.
    dir.file(QStringLiteral("real/x"), QByteArray(10, 'x'));

    EXPECT_EQ(FolderSizeCache::recursiveSize(dir(QStringLiteral("missing"))), 0);
    EXPECT_EQ(FolderSizeCache::recursiveSize(file), 0);
    EXPECT_EQ(FolderSizeCache::recursiveSize(dir.mkdir(QStringLiteral("empty"))), 0);
    // The folder the user opened may itself be a link; what it names is measured.
    EXPECT_EQ(FolderSizeCache::recursiveSize(link), 10);
}

TEST(RecursiveSizeTest, anUnreadableFolderCountsNothingAndTheWalkGoesOn)
{
    if (!test::continueUnprivileged())
        return;
    test::TempDir dir;
    const QString root = dir.mkdir(QStringLiteral("root"));
    dir.file(QStringLiteral("root/readable"), QByteArray(8, 'r'));
    const QString locked = dir.mkdir(QStringLiteral("root/locked"));
    dir.file(QStringLiteral("root/locked/secret"), QByteArray(50, 's'));
    ::chmod(PathCodec::encode(locked).constData(), 0);

    // Kept in a variable so that the folder's mode is restored before the check, which lets the
    // temporary tree be removed.
    const qint64 size = FolderSizeCache::recursiveSize(root);

    ::chmod(PathCodec::encode(locked).constData(), 0755);
    EXPECT_EQ(size, 8);
}

}  // namespace
