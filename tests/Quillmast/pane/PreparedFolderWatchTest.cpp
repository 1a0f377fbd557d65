/*
 * Checks a folder watch that is prepared ahead on the I/O pool and handed over by take(). Either
 * side may come first: the pool makes the watch, or the taker arrives before the pool has begun,
 * an order that the tests force by holding the pool. Counts of live inotify watches and of
 * reported changes show that no watch is doubled or left behind.
 */
#include "Quillmast/model/pane/PreparedFolderWatch.h"

#include "TessalCore/runtime/IoPool.h"
#include "tests/Quillmast/pane/InotifyProbe.h"
#include "tests/support/HeldIoPool.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

class PreparedFolderWatchTest : public ::testing::Test
{
protected:
    PreparedFolderWatchTest()
        : m_folder(QDir(m_dir.mkdir(QStringLiteral("Watched"))).canonicalPath())
    {
    }

    PreparedFolderWatch prepare(const QString& path)
    {
        // The callback holds its own share of the counter instead of the fixture's this, so the
        // counter lives as long as any callback does.
        return PreparedFolderWatch(
            path, [count = m_changes] { ++*count; }, m_inotify);
    }

    bool waitForWatches(int count) const
    {
        return QTest::qWaitFor([this, count] { return m_inotify.watchCount() == count; }, 10000);
    }

    // A change that inotify reports as one event, delivered to every watch
    // once this returns: each subscription counts it once.
    void change(const char* name)
    {
        // The probe has to exist before the folder is made, or it could miss the very event it
        // waits for.
        test::InotifyProbe probe(m_inotify, m_folder);
        const QString path = m_folder + QLatin1Char('/') + QLatin1String(name);
        ASSERT_TRUE(QDir().mkdir(path));
        ASSERT_TRUE(probe.waitForEvent(path));
    }

    test::TempDir m_dir;
    const QString m_folder;
    InotifyWatcher m_inotify;
    std::shared_ptr<std::atomic<int>> m_changes = std::make_shared<std::atomic<int>>(0);
};

TEST_F(PreparedFolderWatchTest, ReportsOnlyTheChangesAfterItWasTaken)
{
    PreparedFolderWatch prepared = prepare(m_folder);
    EXPECT_TRUE(prepared.isFor(m_folder));
    // Makes sure that the watch is live before the change; otherwise a count of zero would prove
    // nothing.
    ASSERT_TRUE(waitForWatches(1));
    change("before");
    EXPECT_EQ(*m_changes, 0);

    const std::unique_ptr<FolderChangeWatcher> watch = prepared.take();
    ASSERT_TRUE(watch);
    EXPECT_FALSE(prepared.isFor(m_folder));
    change("after");
    EXPECT_EQ(*m_changes, 1);
}

TEST_F(PreparedFolderWatchTest, TakenBeforeThePoolBeganItTheTakerMakesTheOnlyWatch)
{
    // Keeps the queued preparation from starting, so take() has to make the watch itself. Once
    // released, the job must see that and add no second one.
    test::HeldIoPool held;
    PreparedFolderWatch prepared = prepare(m_folder);
    const std::unique_ptr<FolderChangeWatcher> watch = prepared.take();
    ASSERT_TRUE(watch);
    EXPECT_EQ(m_inotify.watchCount(), 1);
    held.release();
    ioPool()->waitForDone();
    EXPECT_EQ(m_inotify.watchCount(), 1);
    change("new");
    EXPECT_EQ(*m_changes, 1);
}

TEST_F(PreparedFolderWatchTest, DroppedUntakenOnceThePoolMadeItTheWatchGoes)
{
    {
        PreparedFolderWatch prepared = prepare(m_folder);
        ASSERT_TRUE(waitForWatches(1));
    }
    EXPECT_TRUE(waitForWatches(0));
}

TEST_F(PreparedFolderWatchTest, DroppedBeforeThePoolBeganItNoWatchIsMade)
{
    test::HeldIoPool held;
    // The returned object is dropped at the end of this statement, while its job still waits in
    // the held pool.
    prepare(m_folder);
    held.release();
    ioPool()->waitForDone();
    EXPECT_EQ(m_inotify.watchCount(), 0);
}

TEST_F(PreparedFolderWatchTest, AReplacedPreparationIsDropped)
{
    const QString other = QDir(m_dir.mkdir(QStringLiteral("Other"))).canonicalPath();
    PreparedFolderWatch prepared = prepare(other);
    ASSERT_TRUE(waitForWatches(1));
    // The assignment drops the watch on the other folder, so the count settles at one and not two.
    prepared = prepare(m_folder);
    EXPECT_FALSE(prepared.isFor(other));
    const std::unique_ptr<FolderChangeWatcher> watch = prepared.take();
    ASSERT_TRUE(watch);
    EXPECT_TRUE(waitForWatches(1));
    change("new");
    EXPECT_EQ(*m_changes, 1);
}

TEST_F(PreparedFolderWatchTest, AFolderThatCannotBeWatchedGivesNoWatch)
{
    PreparedFolderWatch prepared = prepare(m_folder + QStringLiteral("/missing"));
    // The failure shows as a null pointer, not as a watch that stays silent.
    EXPECT_EQ(prepared.take(), nullptr);
    EXPECT_EQ(m_inotify.watchCount(), 0);
}

TEST(PreparedFolderWatch, NothingPreparedGivesNothing)
{
    PreparedFolderWatch nothing;
    EXPECT_FALSE(nothing.isFor(QStringLiteral("/")));
    EXPECT_EQ(nothing.take(), nullptr);
}

}  // namespace
