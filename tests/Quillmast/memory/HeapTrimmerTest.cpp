/*
 * Counts how often a trim callback runs to show how requests are merged. A request made before the
 * trim starts joins it, while requests made during a trim share one follow-up, and settled comes
 * once at the end.
 */
#include "Quillmast/model/platform/HeapTrimmer.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace {

TEST(HeapTrimmerTest, RequestsBeforeTheTrimStartsShareIt)
{
    std::atomic<int> trims = 0;
    HeapTrimmer trimmer([&trims] { ++trims; });
    QSignalSpy settled(&trimmer, &HeapTrimmer::settled);
    trimmer.requestTrim();
    trimmer.requestTrim();
    EXPECT_TRUE(trimmer.isBusy());

    ASSERT_TRUE(settled.wait());
    EXPECT_EQ(trims, 1);
    EXPECT_FALSE(trimmer.isBusy());
}

// Memory dropped while a trim walks the arenas may be missed by it.
TEST(HeapTrimmerTest, ARequestDuringATrimGetsAnotherAfterIt)
{
    std::atomic<int> trims = 0;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    HeapTrimmer trimmer([&trims, released] {
        // Only the first trim blocks, so the follow-up needs no second release.
        if (++trims == 1)
            released.wait();
    });
    QSignalSpy settled(&trimmer, &HeapTrimmer::settled);
    trimmer.requestTrim();
    // Without this wait the later requests could still join the first trim.
    ASSERT_TRUE(QTest::qWaitFor([&trims] { return trims == 1; }));
    trimmer.requestTrim();
    trimmer.requestTrim();
    release.set_value();

    ASSERT_TRUE(settled.wait());
    EXPECT_EQ(trims, 2);
    EXPECT_EQ(settled.count(), 1);
    EXPECT_FALSE(trimmer.isBusy());
}

}  // namespace
