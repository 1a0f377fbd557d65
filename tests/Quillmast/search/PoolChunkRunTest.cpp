#include "Quillmast/model/search/PoolChunkRun.h"

#include "TessalCore/runtime/IoPool.h"

#include <QSemaphore>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

struct ChunkCase
{
    std::size_t count;
    std::size_t chunk;
};

class PoolChunkRunTest : public ::testing::TestWithParam<ChunkCase>
{
};

// Each item is worked on exactly once, in ranges no larger than a chunk,
// and all of it is done when run returns.
TEST_P(PoolChunkRunTest, EveryItemIsWorkedOnOnceBeforeRunReturns)
{
    const ChunkCase c = GetParam();
    std::vector<std::atomic<int>> visits(c.count);
    std::atomic<bool> rangeTooLong = false;
    PoolChunkRun::run(c.count, c.chunk, [&](std::size_t first, std::size_t end) {
        if (end <= first || end - first > std::max<std::size_t>(c.chunk, 1))
            rangeTooLong = true;
        for (std::size_t i = first; i < end; ++i)
            ++visits[i];
    });
    EXPECT_FALSE(rangeTooLong);
    for (std::size_t i = 0; i < c.count; ++i)
        ASSERT_EQ(visits[i].load(), 1) << "item " << i;
}

INSTANTIATE_TEST_SUITE_P(Sizes, PoolChunkRunTest,
                         ::testing::Values(ChunkCase{0, 32}, ChunkCase{1, 32}, ChunkCase{31, 32},
                                           ChunkCase{32, 32}, ChunkCase{33, 32}, ChunkCase{1000, 7},
                                           ChunkCase{5, 0}, ChunkCase{20000, 32}));

// With every thread of the pool taken, the caller does all the work itself.
TEST(PoolChunkRunBusyPoolTest, AFullPoolDoesNotStallTheRun)
{
    QSemaphore release;
    QSemaphore started;
    const int threads = ioPool()->maxThreadCount();
    for (int i = 0; i < threads; ++i)
        ioPool()->start([&] {
            started.release();
            release.acquire();
        });
    started.acquire(threads);
    std::atomic<std::size_t> done = 0;
    PoolChunkRun::run(100, 10, [&](std::size_t first, std::size_t end) { done += end - first; });
    release.release(threads);
    EXPECT_EQ(done.load(), 100u);
    ioPool()->waitForDone();
}

}  // namespace
