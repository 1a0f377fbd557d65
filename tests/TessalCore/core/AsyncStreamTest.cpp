/*
 * Checks how a stream passes values from a producer to its reader: order, end, error, batches and
 * cancellation. Some tests run the producer through the pool, so both sides really overlap. Others
 * take both ends from make() and drive them on one thread, which fixes the order of yields, reads
 * and the finish.
 */
#include "TessalCore/core/AsyncStream.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/runtime/IoPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace {

AsyncStream<int> countTo(int last)
{
    return AsyncStream<int>::run(ioPool(), [last](const auto& out) {
        for (int i = 1; i <= last; ++i)
            out.yield(i);
    });
}

}  // namespace

TEST(AsyncStream, DeliversValuesInOrderThenEnds)
{
    auto stream = countTo(1000);
    const auto all = stream.drain();
    ASSERT_EQ(all.size(), 1000u);
    EXPECT_EQ(all.front(), 1);
    EXPECT_EQ(all.back(), 1000);
    EXPECT_FALSE(stream.next().has_value());
}

TEST(AsyncStream, RethrowsTheErrorAfterTheValuesBeforeIt)
{
    auto stream = AsyncStream<int>::run(ioPool(), [](const auto& out) {
        out.yield(7);
        throw TessalError::notFound(QStringLiteral("/gone"));
    });
    EXPECT_EQ(stream.next(), 7);
    try {
        stream.next();
        FAIL() << "the stream should end with its error";
    } catch (const TessalError& error) {
        EXPECT_EQ(error, TessalError::notFound(QStringLiteral("/gone")));
    }
}

TEST(AsyncStream, BatchesTakeWhatIsReadyUpToTheLimit)
{
    // The ten values are queued before the first read, so the batch sizes are exact: 4 of 10, then
    // the remaining 6 without waiting for 100.
    auto [stream, out] = AsyncStream<int>::make();
    for (int i = 0; i < 10; ++i)
        out.yield(i);
    EXPECT_EQ(stream.nextBatch(4).size(), 4u);
    EXPECT_EQ(stream.nextBatch(100).size(), 6u);
    out.finish();
    EXPECT_TRUE(stream.nextBatch(100).empty());
}

TEST(AsyncStream, CancelStopsAProducerThatHasStarted)
{
    std::promise<void> started;
    std::atomic<int> produced = 0;
    std::promise<void> stopped;
    auto stream = AsyncStream<int>::run(ioPool(), [&](const auto& out) {
        started.set_value();
        while (out.yield(produced.load()))
            ++produced;
        stopped.set_value();
    });
    started.get_future().wait();
    ASSERT_TRUE(stream.next().has_value());
    stream.cancel();
    // This returns once yield has given false and the loop has ended, so the producer no longer
    // touches the local counter it holds by reference.
    stopped.get_future().wait();
    EXPECT_FALSE(stream.next().has_value());
}

TEST(AsyncStream, DroppingTheStreamRunsTheCancelHook)
{
    // Declared outside the block because the hook refers to it while the stream is being
    // destroyed.
    std::promise<void> hookRan;
    {
        auto [stream, out] = AsyncStream<int>::make();
        out.setOnCancel([&] { hookRan.set_value(); });
    }
    // The time limit turns a hook that does not run into a failure instead of a hang.
    EXPECT_EQ(hookRan.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

TEST(AsyncStream, AFinishedStreamIgnoresLaterValues)
{
    auto [stream, out] = AsyncStream<int>::make();
    out.finish();
    EXPECT_FALSE(out.yield(1));
    EXPECT_FALSE(stream.next().has_value());
}
