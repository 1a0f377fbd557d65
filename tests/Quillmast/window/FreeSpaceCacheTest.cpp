/*
 * Tests a cache that answers with the last known free space at once and measures in the background
 * when that value is missing, too old or for another folder. The real volume query is replaced by
 * a lambda that waits for a permit from m_gate, logs the path and returns m_answer. Taking the
 * permits away holds a measurement in flight, and the manual clock decides when a value has aged.
 * The last test alone asks the file system.
 */
#include "Quillmast/model/window/FreeSpaceCache.h"
#include "TessalCore/core/MountBackedProvider.h"
#include "TessalCore/local/LocalProvider.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/support/TempDir.h"

#include <QSemaphore>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// A share mounted under a local folder.
class FakeMountedProvider : public test::FakeListingProvider, public MountBackedProvider
{
public:
    explicit FakeMountedProvider(QString mountPoint)
        : m_mountPoint(std::move(mountPoint))
    {
    }
    std::optional<QString> resolvedLocalPath(const QString& path) const override
    {
        // No mount point means no local path at all. Otherwise the two are joined as they stand:
        // "/media/share" and "/docs" give "/media/share/docs".
        if (m_mountPoint.isEmpty())
            return std::nullopt;
        return m_mountPoint + path;
    }

private:
    QString m_mountPoint;
};

class FreeSpaceCacheTest : public ::testing::Test
{
protected:
    FreeSpaceCache::Query query()
    {
        // Copies the shared pointers, so a measurement on another thread never depends on the
        // fixture still being alive. A path is logged only after its permit was granted.
        return [asked = m_asked, answer = m_answer, gate = m_gate](const QString& path) {
            gate->acquire();
            asked->append(path);
            return answer->load();
        };
    }

    // Asks, waits for the measurement, asks again.
    qint64 measured(FreeSpaceCache& cache, const TessalProvider& provider, const QString& path)
    {
        QSignalSpy spy(&cache, &FreeSpaceCache::measured);
        cache.cachedFreeSpace(provider, path);
        // The spy exists before the request, so a signal that is already in needs no waiting. The
        // helper fails if the cached value is still fresh, because then nothing is measured.
        EXPECT_TRUE(spy.size() == 1 || spy.wait());
        return cache.cachedFreeSpace(provider, path);
    }

    ManualClock m_clock;
    // Appended to by the measuring thread without a lock, so read it only when no measurement is
    // running.
    std::shared_ptr<QStringList> m_asked = std::make_shared<QStringList>();
    // Each measurement takes one; tests that hold a measurement take them away.
    std::shared_ptr<QSemaphore> m_gate = std::make_shared<QSemaphore>(1000);
    // Atomic because the test stores it while the measuring thread may load it.
    std::shared_ptr<std::atomic<qint64>> m_answer = std::make_shared<std::atomic<qint64>>(5000);
    LocalProvider m_local{QStringLiteral("/")};
};

TEST_F(FreeSpaceCacheTest, LocalFoldersAreMeasuredOffTheGuiThreadAndReusedForTenSeconds)
{
    FreeSpaceCache cache(m_clock, query());
    QSignalSpy spy(&cache, &FreeSpaceCache::measured);
    // Takes every permit, so the first request cannot finish early and must answer 0.
    m_gate->acquire(m_gate->available());
    EXPECT_EQ(cache.cachedFreeSpace(m_local, "/data"), 0);  // nothing measured yet
    m_gate->release(1000);
    ASSERT_TRUE(spy.wait());
    EXPECT_EQ(cache.cachedFreeSpace(m_local, "/data"), 5000);

    m_answer->store(7000);
    m_clock.advance(std::chrono::milliseconds(9999));
    EXPECT_EQ(cache.cachedFreeSpace(m_local, "/data"), 5000);
    EXPECT_EQ(*m_asked, QStringList{"/data"});

    // 9999 ms is still fresh, 10000 ms is not: the lifetime excludes its end.
    m_clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(measured(cache, m_local, "/data"), 7000);
    EXPECT_EQ(m_asked->size(), 2);
}

TEST_F(FreeSpaceCacheTest, AnotherFolderShowsThePreviousValueUntilItsOwnArrives)
{
    FreeSpaceCache cache(m_clock, query());
    ASSERT_EQ(measured(cache, m_local, "/a"), 5000);
    m_answer->store(9000);
    m_gate->acquire(m_gate->available());
    QSignalSpy spy(&cache, &FreeSpaceCache::measured);
    EXPECT_EQ(cache.cachedFreeSpace(m_local, "/b"), 5000);
    // One measurement at a time.
    EXPECT_EQ(cache.cachedFreeSpace(m_local, "/b"), 5000);
    // Two permits would let a second measurement through; the log shows "/b" just once, so the
    // second request started none.
    m_gate->release(2);
    ASSERT_TRUE(spy.wait());
    EXPECT_EQ(cache.cachedFreeSpace(m_local, "/b"), 9000);
    EXPECT_EQ(*m_asked, (QStringList{"/a", "/b"}));
}

TEST_F(FreeSpaceCacheTest, AServerPathIsNeverReadAsALocalOne)
{
    // The server's "/tmp" is not this machine's /tmp, which exists.
    test::FakeListingProvider server;
    FreeSpaceCache cache(m_clock, query());
    // Fills the cache first, so the 0 below cannot come from an empty cache: the previous value is
    // not shown for a server path.
    ASSERT_EQ(measured(cache, m_local, "/tmp"), 5000);
    EXPECT_EQ(cache.cachedFreeSpace(server, "/tmp"), 0);
    EXPECT_EQ(m_asked->size(), 1);
    EXPECT_EQ(FreeSpaceCache::localPathOf(server, "/tmp"), std::nullopt);
}

TEST_F(FreeSpaceCacheTest, AMountedShareIsMeasuredAtItsLocalFolder)
{
    FakeMountedProvider mounted("/media/share");
    FreeSpaceCache cache(m_clock, query());
    EXPECT_EQ(measured(cache, mounted, "/docs"), 5000);
    EXPECT_EQ(*m_asked, QStringList{"/media/share/docs"});

    FakeMountedProvider unmounted{QString()};
    EXPECT_EQ(cache.cachedFreeSpace(unmounted, "/docs"), 0);
}

TEST(FreeSpaceQuery, ReadsTheVolumeOrAnswersZero)
{
    test::TempDir dir;
    EXPECT_GT(FreeSpaceCache::queryFreeSpace(dir.path()), 0);
    EXPECT_EQ(FreeSpaceCache::queryFreeSpace(dir("missing/deeper")), 0);
}

}  // namespace
