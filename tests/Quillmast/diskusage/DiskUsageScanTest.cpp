/*
 * Measures real temporary folders with the disk usage scan and compares the sizes with the blocks
 * that lstat reports for the same files. The scan helper runs one scan to its end, and entry then
 * picks a row of the result by name. One test forks a child that mounts file systems of its own
 * and hands back its verdict as an exit status. The target and listing tests need no disk: they
 * feed in a parsed mount table, small lambdas and hand-made items.
 */
#include "Quillmast/model/diskusage/DiskUsageListing.h"
#include "Quillmast/model/diskusage/DiskUsageScan.h"
#include "Quillmast/model/diskusage/DiskUsageTargets.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/trash/MountTable.h"
#include "tests/support/TempDir.h"

#include <QFile>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

quint64 allocated(const QString& path)
{
    // lstat does not follow links, so a symlink is measured by its own blocks and not by those of
    // its target.
    struct stat status;
    if (::lstat(PathCodec::encode(path).constData(), &status) != 0)
        return 0;
    // st_blocks counts units of 512 bytes on Linux, whatever block size the file system uses. The
    // result is the space taken on disk, which can differ from the file's length.
    return quint64(status.st_blocks) * 512;
}

QByteArray bytes(int size)
{
    return QByteArray(size, 'x');
}

std::optional<DiskUsageScan::Result> scan(const QString& folder, bool oneFileSystem = false)
{
    // The scan takes this flag by reference, so it must outlive run(). It does, as run() finishes
    // within this statement.
    std::atomic_bool cancelled{false};
    return DiskUsageScan(folder, oneFileSystem, cancelled).run();
}

const DiskUsageItem* entry(const DiskUsageScan::Result& result, const QString& name)
{
    // The returned pointer leads into result.items, so the result must stay alive and unchanged
    // while it is used. A missing name gives nullptr, which most callers dereference without a
    // check, so a lost entry ends the test run with a crash.
    for (const DiskUsageItem& item : result.items) {
        if (item.name == name)
            return &item;
    }
    return nullptr;
}

TEST(DiskUsageScan, MeasuresEachEntryByItsBlocksLargestFirst)
{
    test::TempDir dir;
    const QString big = dir.file("big.bin", bytes(1 << 20));
    dir.file("small.txt", bytes(10));
    dir.file(".hidden", bytes(5000));
    dir.file("sub/a", bytes(70000));
    dir.file("sub/deeper/b", bytes(9000));
    dir.mkdir("empty");
    dir.file("App.app/Contents/MacOS/App", bytes(20000));
    dir.symlink(dir("sub"), "link-to-sub");
    dir.symlink(dir("missing"), "dangling");
    dir.symlink(dir("big.bin"), "link-to-big");

    const auto result = scan(dir.path());
    ASSERT_TRUE(result);
    QStringList names;
    for (const DiskUsageItem& item : result->items)
        names.append(item.name);
    EXPECT_EQ(names.first(), "big.bin");
    EXPECT_FALSE(names.contains("dangling"));
    EXPECT_EQ(entry(*result, "big.bin")->size, allocated(big));
    // A folder's size is the sum of the files below it at any depth. The blocks of the folders
    // themselves are left out, which is also why "empty" measures 0.
    EXPECT_EQ(entry(*result, "sub")->size, allocated(dir("sub/a")) + allocated(dir("sub/deeper/b")));
    EXPECT_TRUE(entry(*result, "sub")->isDirectory);
    EXPECT_TRUE(entry(*result, "link-to-sub")->isDirectory);
    EXPECT_TRUE(entry(*result, "link-to-sub")->isSymlink);
    EXPECT_TRUE(entry(*result, "link-to-big")->isSymlink);
    EXPECT_FALSE(entry(*result, "sub")->isSymlink);
    EXPECT_FALSE(entry(*result, "big.bin")->isSymlink);
    // A link to a folder in the scanned folder itself is followed and measured like its target. A
    // link to a file, checked below, counts just its own blocks.
    EXPECT_EQ(entry(*result, "link-to-sub")->size, entry(*result, "sub")->size);
    EXPECT_FALSE(entry(*result, "link-to-big")->isDirectory);
    EXPECT_EQ(entry(*result, "link-to-big")->size, allocated(dir("link-to-big")));
    EXPECT_TRUE(entry(*result, "App.app")->isDirectory);
    EXPECT_EQ(entry(*result, "App.app")->size, allocated(dir("App.app/Contents/MacOS/App")));
    EXPECT_EQ(entry(*result, ".hidden")->size, allocated(dir(".hidden")));
    EXPECT_EQ(entry(*result, "empty")->size, 0u);
    EXPECT_EQ(entry(*result, "big.bin")->path, dir("big.bin"));
    quint64 sum = 0;
    for (const DiskUsageItem& item : result->items)
        sum += item.size;
    // The total is the plain sum of the rows, so the contents of "sub" count twice here, once for
    // the folder and once through "link-to-sub".
    EXPECT_EQ(result->totalSize, sum);
    for (qsizetype i = 1; i < result->items.size(); ++i)
        EXPECT_GE(result->items.at(i - 1).size, result->items.at(i).size);
}

TEST(DiskUsageScan, LinksBelowTheTopAreNotFollowedAndHardLinksCountOncePerLink)
{
    test::TempDir dir;
    dir.file("outside/huge", bytes(1 << 20));
    const QString file = dir.file("tree/file", bytes(40000));
    dir.symlink(dir("outside"), "tree/link");
    ASSERT_EQ(::link(PathCodec::encode(file).constData(), PathCodec::encode(dir("tree/second")).constData()), 0);
    const auto result = scan(dir.path());
    ASSERT_TRUE(result);
    // "file" and "second" are two names of one inode, and both count in full. The link inside
    // "tree" adds its own blocks, not the 1 MiB file behind it.
    EXPECT_EQ(entry(*result, "tree")->size, 2 * allocated(file) + allocated(dir("tree/link")));
}

TEST(DiskUsageScan, EmptyAndUnreadableFolders)
{
    test::TempDir dir;
    const auto empty = scan(dir.mkdir("empty"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->items.isEmpty());
    EXPECT_EQ(empty->totalSize, 0u);
    EXPECT_EQ(DiskUsageListing::statusLine(0, 0, 0, false), "0 items, 0 bytes total");
    // A missing folder and a plain file give no result at all, which callers can tell apart from
    // the empty result of an empty folder.
    EXPECT_FALSE(scan(dir("missing")));
    EXPECT_FALSE(scan(dir.file("plain", "x")));
}

TEST(DiskUsageScan, ACancelledScanGivesNothing)
{
    test::TempDir dir;
    dir.file("a/b", bytes(100));
    // The flag is set before the scan starts, so run() has to notice it without outside help and
    // return nothing instead of a partial result.
    std::atomic_bool cancelled{true};
    EXPECT_FALSE(DiskUsageScan(dir.path(), false, cancelled).run());
}

TEST(DiskUsageScan, ReportsProgressEveryThousandWalkedItems)
{
    test::TempDir dir;
    dir.mkdir("many");
    for (int i = 0; i < 2100; ++i)
        dir.file(QStringLiteral("many/%1").arg(i), {});
    std::atomic_bool cancelled{false};
    QList<quint64> reports;
    DiskUsageScan(dir.path(), false, cancelled, [&](quint64 walked) { reports.append(walked); }).run();
    // Reports come at full thousands. The walk goes on past 2000, but the remainder gets no
    // closing report.
    EXPECT_EQ(reports, (QList<quint64>{1000, 2000}));
}

// Runs in a child inside its own mount namespace, so its mounts are seen by
// nobody else: 0 when the scans kept out of /proc and the inner volume,
// 77 when no namespace can be made here, else the failed check's number.
int scanInMountNamespace(const QString& tree, const QString& volume)
{
    // A new mount namespace starts as a copy and keeps the propagation of its mounts. Without the
    // recursive switch to private, mounts made here could spread back to the parent's namespace.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return 77;
    const QByteArray proc = PathCodec::encode(tree + "/proc");
    const QByteArray vol = PathCodec::encode(volume);
    const QByteArray inner = vol + "/inner";
    // The volume must be mounted before "outer" and "inner" are created, since a mount hides what
    // its folder held before.
    if (::mount("/proc", proc.constData(), nullptr, MS_BIND, nullptr) != 0
        || ::mount("tmpfs", vol.constData(), "tmpfs", 0, "size=8m") != 0)
        return 77;
    QFile outer(volume + "/outer");
    if (!outer.open(QIODevice::WriteOnly) || outer.write(bytes(8192)) != 8192)
        return 2;
    outer.close();
    if (::mkdir(inner.constData(), 0700) != 0 || ::mount("tmpfs", inner.constData(), "tmpfs", 0, "size=8m") != 0)
        return 3;
    QFile big(volume + "/inner/big");
    if (!big.open(QIODevice::WriteOnly) || big.write(bytes(1 << 20)) != (1 << 20))
        return 4;
    big.close();
    const auto walked = scan(tree);
    // The pseudo file system keeps its row in the listing, but nothing inside it is measured.
    if (!walked || !entry(*walked, "proc") || entry(*walked, "proc")->size != 0)
        return 5;
    // The mount table is read after the mounts above, so it lists the volume as a mount point and
    // the answer should be to stay on it.
    const bool stays = DiskUsageTargets::staysOnFileSystem(MountTable::current(), volume);
    const auto measured = scan(volume, stays);
    if (!stays || !measured || !entry(*measured, "inner") || entry(*measured, "inner")->size != 0)
        return 6;
    // The 1 MiB file lies on the inner mount, so the total must match the 8 KiB file "outer"
    // alone.
    return measured->totalSize == allocated(volume + "/outer") ? 0 : 7;
}

TEST(DiskUsageScan, NeverEntersAPseudoFileSystemNorAMountBelowAScannedMountPoint)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting /proc and tmpfs in a private mount namespace needs root";
    test::TempDir dir;
    dir.file("tree/file", bytes(4096));
    dir.mkdir("tree/proc");
    dir.mkdir("volume");
    const pid_t child = ::fork();
    // The fork keeps the mount changes out of the test process. _exit ends the child at once,
    // without running the exit handlers or flushing the output buffers it inherited from the
    // parent.
    if (child == 0)
        ::_exit(scanInMountNamespace(dir("tree"), dir("volume")));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit status to read, so this must hold before WEXITSTATUS
    // is used.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no private mount namespace can be made here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(DiskUsageTargets, NamesTheRootAndTheMountsBelowTheMountRoots)
{
    // \040 is the octal escape for a space in the kernel's mount list, so the stick's title
    // becomes "USB Stick". /proc and /srv/data get no volume, as they are neither the root nor
    // below /media/ann.
    const MountTable mounts = MountTable::parse(
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "23 22 0:5 / /proc rw - proc proc rw\n"
        "40 22 8:17 / /media/ann/USB\\040Stick rw - vfat /dev/sdb1 rw\n"
        "41 22 8:18 / /media/ann/Backup rw - ext4 /dev/sdb2 rw\n"
        "42 22 8:33 / /srv/data rw - ext4 /dev/sdc1 rw\n");
    const auto label = [](const QString& source) -> std::optional<QString> {
        // A device without a label falls back to the last name of its mount point, as the stick
        // shows.
        if (source == "/dev/sdb2")
            return QStringLiteral("My Backup");
        return std::nullopt;
    };
    const auto capacity = [](const QString& point) -> std::optional<quint64> {
        // A known capacity is added to the title in decimal units: 500000000000 bytes read as 500
        // GB. Without one, the title stands alone.
        if (point == "/")
            return 500000000000;
        return std::nullopt;
    };
    const QList<DiskUsageVolume> volumes
        = DiskUsageTargets::volumes(mounts, {QStringLiteral("/media/ann")}, label, capacity);
    ASSERT_EQ(volumes.size(), 3);
    EXPECT_EQ(volumes.at(0).title, "File System (500 GB)");
    EXPECT_EQ(volumes.at(0).path, "/");
    EXPECT_EQ(volumes.at(1).title, "USB Stick");
    EXPECT_EQ(volumes.at(2).title, "My Backup");
    EXPECT_EQ(volumes.at(2).path, "/media/ann/Backup");
    EXPECT_TRUE(DiskUsageTargets::staysOnFileSystem(mounts, "/"));
    // A trailing slash does not hide the mount point. "/home/ann" below lies on the root's file
    // system but is no mount point itself, so the answer is false.
    EXPECT_TRUE(DiskUsageTargets::staysOnFileSystem(mounts, "/media/ann/Backup/"));
    EXPECT_FALSE(DiskUsageTargets::staysOnFileSystem(mounts, "/home/ann"));
}

TEST(DiskUsageTargets, SelectsTheFirstTargetAboveThePath)
{
    const QStringList targets{"", "", "/", "/media/ann/Backup", "", "/home/ann"};
    // A target covers whole path components below it, so "/home/annex" does not fall under
    // "/home/ann". The root matches just itself; otherwise "/usr/share" would select it.
    const QList<QPair<QString, std::optional<qsizetype>>> cases{
        {"/", 2},           {"/media/ann/Backup", 3}, {"/media/ann/Backup/photos", 3},
        {"/home/ann", 5},   {"/home/ann/docs", 5},    {"/home/annex", std::nullopt},
        {"/usr/share", std::nullopt},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(DiskUsageTargets::selectedTarget(targets, path), expected) << path.toStdString();
}

TEST(DiskUsageListing, FiltersSortsAndDescribes)
{
    const QList<DiskUsageItem> items{{"/f/b", "Beta", 300, true}, {"/f/a", "alpha", 600, false},
                                     {"/f/c", "gamma", 100, false}, {"/f/d", "delta", 0, false}};
    QList<DiskUsageItem> byName = items;
    DiskUsageListing::sort(byName, DiskUsageListing::SortKey::name, true);
    // Letter case is ignored: in plain character order "Beta" would come before "alpha".
    EXPECT_EQ(byName.at(0).name, "alpha");
    EXPECT_EQ(byName.at(1).name, "Beta");
    QList<DiskUsageItem> bySize = items;
    DiskUsageListing::sort(bySize, DiskUsageListing::SortKey::size, false);
    EXPECT_EQ(bySize.at(0).name, "alpha");
    EXPECT_EQ(bySize.at(3).name, "delta");
    EXPECT_EQ(DiskUsageListing::filtered(items, "ET").size(), 1);
    // Sizes use decimal units, so 1000 bytes make 1 KB.
    EXPECT_EQ(DiskUsageListing::statusLine(1, 4, 1000, true), "Showing 1 of 4 items, 1 KB total");
    EXPECT_EQ(DiskUsageListing::percentText(DiskUsageListing::fraction(600, 1000)), "60.0%");
    // An empty folder has a total of 0, and its share must come out as 0 instead of the result of
    // a division by zero.
    EXPECT_EQ(DiskUsageListing::percentText(DiskUsageListing::fraction(0, 0)), "0.0%");
    // Each limit belongs to the lower colour: exactly 0.5 is still orange, 0.25 yellow and 0.1
    // blue.
    const QList<QPair<double, DiskUsageListing::BarColor>> colours{
        {0.6, DiskUsageListing::BarColor::red},     {0.5, DiskUsageListing::BarColor::orange},
        {0.26, DiskUsageListing::BarColor::orange}, {0.25, DiskUsageListing::BarColor::yellow},
        {0.11, DiskUsageListing::BarColor::yellow}, {0.1, DiskUsageListing::BarColor::blue}};
    for (const auto& [fraction, colour] : colours)
        EXPECT_EQ(DiskUsageListing::barColor(fraction), colour) << fraction;
    // The root has no last name to show, so its path is used.
    EXPECT_EQ(DiskUsageListing::title("/"), "Disk Usage - /");
    EXPECT_EQ(DiskUsageListing::title("/home/ann/Music"), "Disk Usage - Music");
}

}  // namespace
