#include "Quillmast/ui/retro/BlendWorkers.h"

#include <array>
#include <atomic>

#include <gtest/gtest.h>

namespace {

TEST(BlendWorkersTest, EveryPartRunsOnceBeforeTheCallReturns)
{
    for (const int count : {0, 1, 2, 7, 64}) {
        std::array<std::atomic<int>, 64> runs{};
        BlendWorkers::run(count, [&runs](int index) { ++runs[size_t(index)]; });
        for (int index = 0; index < 64; ++index)
            EXPECT_EQ(runs[size_t(index)].load(), index < count ? 1 : 0) << count << " parts, part " << index;
    }
}

// Parts that end before a worker wakes leave it nothing to take: one that
// wakes after its call returned must touch neither the parts nor the
// caller's frame (a sanitizer build tells).
TEST(BlendWorkersTest, WorkersWakingAfterTheCallFindNothingLeft)
{
    std::atomic<int> runs = 0;
    for (int round = 0; round < 500; ++round) {
        const int before = runs.load();
        BlendWorkers::run(2, [&runs](int) { ++runs; });
        ASSERT_EQ(runs.load(), before + 2);
    }
}

}  // namespace
