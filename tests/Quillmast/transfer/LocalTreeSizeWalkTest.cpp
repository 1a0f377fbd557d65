/*
 * Builds small trees in a temporary folder and compares the totals of a size walk, bytes first and
 * then files, with sums that can be worked out by hand. The fixture's measure runs a walk without
 * a cancel check and gathers its progress reports in m_progress; the cancelling test builds its
 * own walk instead.
 */
#include "Quillmast/model/transfer/LocalTreeSizeWalk.h"

#include "TessalCore/core/PathCodec.h"
#include "tests/support/TempDir.h"
#include "tests/support/Unprivileged.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class LocalTreeSizeWalkTest : public ::testing::Test
{
protected:
    void makeFolder(const QString& relative)
    {
        ASSERT_EQ(mkdir(bytes(relative).constData(), 0755), 0) << relative.toStdString();
    }

    // Only sets the length and writes no data, so the totals expected below are file lengths, not
    // space taken on the disk.
    void makeFile(const QString& relative, qint64 size)
    {
        const int fd = open(bytes(relative).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << relative.toStdString();
        ASSERT_EQ(ftruncate(fd, size), 0);
        close(fd);
    }

    QByteArray bytes(const QString& relative) const { return PathCodec::encode(m_dir(relative)); }

    SizeTotals measure(const QString& relative = QStringLiteral("tree"))
    {
        return LocalTreeSizeWalk(nullptr, [this](const SizeTotals& s) { m_progress.push_back(s); })
            .measure(m_dir(relative));
    }

    test::TempDir m_dir;
    std::vector<SizeTotals> m_progress;
};

TEST_F(LocalTreeSizeWalkTest, CountsEveryRegularFileHiddenOnesToo)
{
    makeFolder("tree");
    makeFolder("tree/sub");
    makeFile("tree/a", 100);
    makeFile("tree/.hidden", 20);
    makeFile("tree/sub/b", 3);

    EXPECT_EQ(measure(), (SizeTotals{123, 3}));
}

TEST_F(LocalTreeSizeWalkTest, LinksCountForNothingAndAreNotFollowed)
{
    makeFolder("big");
    makeFile("big/huge", 1 << 20);
    makeFolder("tree");
    makeFile("tree/a", 10);
    // Had this link been followed, the totals would be 1048586 bytes in 2 files; the next one
    // leads back to the tree itself and could keep a walk going round.
    ASSERT_EQ(symlink(bytes("big").constData(), bytes("tree/toBig").constData()), 0);
    ASSERT_EQ(symlink(bytes("tree").constData(), bytes("tree/loop").constData()), 0);

    EXPECT_EQ(measure(), (SizeTotals{10, 1}));
}

TEST_F(LocalTreeSizeWalkTest, HardLinksCountOncePerNameAsTheCopyWritesEach)
{
    makeFolder("tree");
    makeFile("tree/a", 10);
    ASSERT_EQ(link(bytes("tree/a").constData(), bytes("tree/b").constData()), 0);

    EXPECT_EQ(measure(), (SizeTotals{20, 2}));
}

TEST_F(LocalTreeSizeWalkTest, AFolderMountedInsideItselfIsWalkedOnce)
{
    makeFolder("tree");
    makeFolder("tree/inner");
    makeFile("tree/a", 10);
    if (mount(bytes("tree").constData(), bytes("tree/inner").constData(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "bind mounts need privileges here";
    // Entering the mount would count the same file again and give 20 bytes in 2 files. The mount
    // is undone before the check, so that it does not outlast the test whatever the result.
    const SizeTotals found = measure();
    umount2(bytes("tree/inner").constData(), MNT_DETACH);

    EXPECT_EQ(found, (SizeTotals{10, 1}));
}

TEST_F(LocalTreeSizeWalkTest, ReportsProgressEveryFiveHundredTwelveFiles)
{
    makeFolder("tree");
    for (int i = 0; i < 1000; ++i)
        makeFile(QStringLiteral("tree/f%1").arg(i), 1);

    EXPECT_EQ(measure(), (SizeTotals{1000, 1000}));
    // A second report would be due at file 1024, which 1000 files do not reach, and the end of the
    // walk sends none.
    ASSERT_EQ(m_progress.size(), 1u);
    EXPECT_EQ(m_progress[0], (SizeTotals{512, 512}));
}

TEST_F(LocalTreeSizeWalkTest, AMissingFolderMeasuresNothing)
{
    EXPECT_EQ(measure(QStringLiteral("absent")), SizeTotals{});
}

TEST_F(LocalTreeSizeWalkTest, CancellingStopsWithThePartialTotals)
{
    makeFolder("tree");
    for (int i = 0; i < 1000; ++i)
        makeFile(QStringLiteral("tree/f%1").arg(i), 1);
    // Cancelled from the first progress report: the walk had really started.
    bool cancelled = false;
    // The report at file 512 sets the flag, and the walk heeds it before counting another file,
    // hence exactly 512 of the 1000.
    const SizeTotals found = LocalTreeSizeWalk([&cancelled] { return cancelled; },
                                               [&cancelled](const SizeTotals&) { cancelled = true; })
                                 .measure(m_dir("tree"));

    EXPECT_EQ(found, (SizeTotals{512, 512}));
}

TEST_F(LocalTreeSizeWalkTest, AnUnreadableFolderIsPassedOver)
{
    if (!test::continueUnprivileged())
        return;
    makeFolder("tree");
    makeFolder("tree/closed");
    makeFile("tree/a", 5);
    makeFile("tree/closed/b", 7);
    // Mode 0 does not keep root out, which is why the test has to go on unprivileged first. Of the
    // 12 bytes only the 5 outside the closed folder count.
    ASSERT_EQ(chmod(bytes("tree/closed").constData(), 0), 0);

    EXPECT_EQ(measure(), (SizeTotals{5, 1}));
    chmod(bytes("tree/closed").constData(), 0755);
}

}  // namespace
