/*
 * Checks the helpers that run work or a stream on a worker pool and hand the results to the
 * awaiting thread. Each test wraps the await in a local coroutine and blocks on it with
 * QCoro::waitFor, which keeps the event loop turning so that results can arrive on the GUI thread.
 * One group covers threads, exceptions and result types; the other covers order, portion size,
 * failure and the two ways a receiver ends a stream early.
 */
#include "Quillmast/model/async/Background.h"

#include "TessalCore/core/TessalError.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace {

// Needs a living QCoreApplication, since instance() is null without one.
QThread* guiThread()
{
    return QCoreApplication::instance()->thread();
}

// Yields 1 to last inclusive, so countTo(5000) gives 5000 values, and a last below 1 gives none.
AsyncStream<int> countTo(int last)
{
    return AsyncStream<int>::run(ioPool(), [last](const auto& out) {
        for (int i = 1; i <= last; ++i)
            out.yield(i);
    });
}

}  // namespace

TEST(OnIoPool, RunsOnAWorkerAndResumesOnTheAwaitingThread)
{
    QThread* workedOn = nullptr;
    QThread* resumedOn = nullptr;
    // A coroutine lambda keeps its captures in the closure, not in the coroutine frame, so the
    // named lambda has to outlive the wait.
    auto task = [&]() -> QCoro::Task<int> {
        auto work = onIoPool([&] {
            workedOn = QThread::currentThread();
            return 42;
        });
        const int answer = co_await work;
        resumedOn = QThread::currentThread();
        co_return answer;
    };
    EXPECT_EQ(QCoro::waitFor(task()), 42);
    EXPECT_NE(workedOn, guiThread());
    EXPECT_EQ(resumedOn, guiThread());
}

TEST(OnIoPool, RethrowsWhatTheWorkThrewAsItself)
{
    auto task = []() -> QCoro::Task<bool> {
        // The exception is thrown on the worker and caught in the coroutine by its own type, so
        // both its type and its contents must survive the crossing.
        auto work = onIoPool([]() -> int { throw TessalError::notFound(QStringLiteral("/gone")); });
        try {
            co_await work;
        } catch (const TessalError& error) {
            co_return error == TessalError::notFound(QStringLiteral("/gone"));
        }
        co_return false;
    };
    EXPECT_TRUE(QCoro::waitFor(task()));
}

TEST(OnIoPool, CarriesMoveOnlyResultsAndVoidWork)
{
    // Atomic because a worker writes it and the test's thread reads it.
    std::atomic<bool> ran = false;
    auto task = [&]() -> QCoro::Task<int> {
        auto voidWork = onIoPool([&] { ran = true; });
        co_await voidWork;
        // A unique_ptr cannot be copied, so this compiles only if the result is moved all the way
        // out.
        auto ownedWork = onIoPool([] { return std::make_unique<int>(7); });
        const auto owned = co_await ownedWork;
        co_return *owned;
    };
    EXPECT_EQ(QCoro::waitFor(task()), 7);
    EXPECT_TRUE(ran);
}

TEST(DrainInPortions, HandsEveryValueInOrderOnTheAwaitingThreadBeforeItEnds)
{
    QObject receiver;
    std::vector<int> received;
    std::size_t largestPortion = 0;
    bool allOnGuiThread = true;
    std::size_t receivedWhenEnded = 0;
    auto task = [&]() -> QCoro::Task<> {
        auto drain = drainInPortions(countTo(5000), 64, &receiver, [&](std::vector<int> portion) {
            allOnGuiThread = allOnGuiThread && QThread::currentThread() == guiThread();
            largestPortion = std::max(largestPortion, portion.size());
            received.insert(received.end(), portion.begin(), portion.end());
        });
        co_await drain;
        // Taken straight after the await: a portion delivered later would leave this count below
        // 5000.
        receivedWhenEnded = received.size();
    };
    QCoro::waitFor(task());

    ASSERT_EQ(receivedWhenEnded, 5000u);
    // Sorted order alone would allow repeats; the count and the last value are checked beside it.
    EXPECT_TRUE(std::is_sorted(received.begin(), received.end()));
    EXPECT_EQ(received.back(), 5000);
    EXPECT_LE(largestPortion, 64u);
    EXPECT_TRUE(allOnGuiThread);
}

TEST(DrainInPortions, DeliversTheValuesBeforeAFailureThenRethrowsIt)
{
    QObject receiver;
    auto stream = AsyncStream<int>::run(ioPool(), [](const auto& out) {
        out.yield(1);
        out.yield(2);
        // Two values do not fill a portion of 10, so the part-filled portion must be handed over
        // before the error is rethrown.
        throw TessalError::permissionDenied(QStringLiteral("/root"));
    });
    std::vector<int> received;
    auto task = [&]() -> QCoro::Task<QString> {
        auto drain = drainInPortions(stream, 10, &receiver, [&](std::vector<int> portion) {
            received.insert(received.end(), portion.begin(), portion.end());
        });
        try {
            co_await drain;
        } catch (const TessalError& error) {
            co_return error.path();
        }
        co_return QString();
    };
    EXPECT_EQ(QCoro::waitFor(task()), QStringLiteral("/root"));
    EXPECT_EQ(received, (std::vector<int>{1, 2}));
}

TEST(DrainInPortions, AReceiverThatGoesCancelsTheStream)
{
    auto* receiver = new QObject;
    std::promise<void> producerStopped;
    auto stream = AsyncStream<int>::run(ioPool(), [&](const auto& out) {
        // Ends only when yield() returns false, so the promise is set only if the cancellation
        // reaches the producer.
        for (int i = 0; out.yield(i); ++i) {
        }
        producerStopped.set_value();
    });
    int portions = 0;
    auto task = [&]() -> QCoro::Task<> {
        auto drain = drainInPortions(stream, 10, receiver, [&](std::vector<int>) {
            ++portions;
            // The receiver dies inside its own callback, during the first portion; a count above
            // one would mean the handler ran after that.
            delete receiver;
        });
        co_await drain;
    };
    QCoro::waitFor(task());
    // The producer holds references to this test's locals, so the wait also keeps them alive until
    // its last use of them.
    producerStopped.get_future().wait();
    EXPECT_EQ(portions, 1);
}

TEST(DrainInPortions, AFailingReceiverStopsTheStreamAndRethrows)
{
    QObject receiver;
    std::promise<void> producerStopped;
    auto stream = AsyncStream<int>::run(ioPool(), [&](const auto& out) {
        for (int i = 0; out.yield(i); ++i) {
        }
        producerStopped.set_value();
    });
    auto task = [&]() -> QCoro::Task<bool> {
        // The handler throws on the first portion, and that error has to come out of the await
        // while the endless producer is told to stop.
        auto drain = drainInPortions(stream, 10, &receiver,
                                     [](std::vector<int>) { throw TessalError::operationCancelled(); });
        try {
            co_await drain;
        } catch (const TessalError& error) {
            co_return error.kind() == TessalError::Kind::operationCancelled;
        }
        co_return false;
    };
    EXPECT_TRUE(QCoro::waitFor(task()));
    producerStopped.get_future().wait();
}
