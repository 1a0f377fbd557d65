/*
 * Checks the nice value that bulk tasks run under, as measured from inside the tasks themselves. A
 * probe task reports its own thread's value through a promise, and the tests compare it with the
 * calling thread's value and with that of the I/O pool.
 */
#include "TessalCore/runtime/BulkWork.h"
#include "TessalCore/runtime/IoPool.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <mutex>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

int niceOfThisThread()
{
    return ::getpriority(PRIO_PROCESS, id_t(::gettid()));
}

int niceOfBulkWork()
{
    std::promise<int> seen;
    startBulkWork([&seen] { seen.set_value(niceOfThisThread()); });
    // get() blocks until the task has set the value, which keeps the captured promise alive for as
    // long as the task needs it.
    return seen.get_future().get();
}

int niceOfIoWork()
{
    std::promise<int> seen;
    ioPool()->start([&seen] { seen.set_value(niceOfThisThread()); });
    return seen.get_future().get();
}

}  // namespace

TEST(BulkWork, RunsBelowThePriorityOfTheThreadThatStartsIt)
{
    const int caller = niceOfThisThread();
    const int bulk = niceOfBulkWork();
    if (caller < 19)
        EXPECT_GT(bulk, caller);
    // Linux nice values end at 19, so a caller at 0 expects 10 and a caller at 15 expects 19, not
    // 25.
    EXPECT_EQ(bulk, std::min(19, caller + 10));
    EXPECT_EQ(niceOfThisThread(), caller);
}

TEST(BulkWork, LowersEachOfItsThreadsOnceHoweverManyTasksItRuns)
{
    // A thread that lowered itself again for a second task would report 19 here instead of 10 for
    // a caller at 0.
    const int expected = std::min(19, niceOfThisThread() + 10);
    std::mutex guard;
    std::vector<int> seen;
    constexpr int kTasks = 64;
    for (int i = 0; i < kTasks; ++i) {
        startBulkWork([&] {
            const int nice = niceOfThisThread();
            const std::lock_guard lock(guard);
            seen.push_back(nice);
        });
    }
    ASSERT_TRUE(waitForBulkWork(std::chrono::seconds(60)));
    ASSERT_EQ(seen.size(), size_t(kTasks));
    for (const int nice : seen)
        EXPECT_EQ(nice, expected);
}

TEST(BulkWork, LeavesTheIoPoolAtItsPriority)
{
    const int before = niceOfIoWork();
    niceOfBulkWork();
    EXPECT_EQ(niceOfIoWork(), before);
}
