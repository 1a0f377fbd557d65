/*
 * Tests how batches wait for a transfer slot, with the clock replaced by pauses that the test ends
 * by hand. A caller either gets a slot at once or is told that it is queued, then tests again each
 * time its pause ends. The limit lives in the user defaults, so a test can change it while callers
 * are waiting. Slots are counted by the queue and handed back with release, and a freed slot is
 * taken only when a waiter next polls.
 */
#include "Quillmast/model/transfer/TransferQueue.h"

#include "Quillmast/model/transfer/TransferSettings.h"
#include "TessalCore/platform/UserDefaults.h"
#include "tests/Quillmast/pane/ManualPauses.h"
#include "tests/support/TempDir.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// One batch asking for a slot: what it was told and whether it is cancelled.
struct Caller
{
    // Read by the queue through a callback, so setting it takes effect at the caller's next test
    // and not at once.
    bool cancelled = false;
    int queuedCalls = 0;
    // Empty while the caller still waits, which keeps waiting apart from a refusal (false).
    std::optional<bool> result;
};

class TransferQueueTest : public ::testing::Test
{
protected:
    void setLimit(qint64 limit) { m_defaults.set(TransferSettings::maxSimultaneousKey, limit); }

    // Starts an acquire that runs until its first pause; the result arrives
    // in the caller once the queue answers.
    Caller& ask(const QString& name)
    {
        // A std::map never moves its elements, so the returned reference and the captured pointer
        // stay valid when later callers are added. A name already in the map reuses its entry,
        // including a cancelled flag set beforehand.
        Caller& caller = m_callers[name];
        auto* state = &caller;
        QCoro::connect(
            m_queue.acquire([state] { return state->cancelled; }, [state] { ++state->queuedCalls; }),
            &m_context, [state](bool granted) { state->result = granted; });
        return caller;
    }

    // Ends the pauses that are pending now, oldest first: one test each.
    void pollOnce()
    {
        // The count is taken once before the loop. A waiter that still finds no slot starts a new
        // pause, so looping on the live count would not end while the limit is full.
        for (int pending = m_pauses.pendingCount(); pending > 0; --pending)
            m_pauses.endOldest();
    }

    // The declaration order matters: the defaults need the directory for their file, and the queue
    // is built from the defaults and the pauses.
    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    test::ManualPauses m_pauses;
    TransferQueue m_queue{m_defaults, m_pauses.pause()};
    QObject m_context;
    std::map<QString, Caller> m_callers;
};

// With nothing stored there is no limit, yet granted slots are still counted, so a limit set later
// knows how many are running.
TEST_F(TransferQueueTest, WithoutALimitNobodyWaits)
{
    for (const char* name : {"a", "b", "c", "d"})
        EXPECT_EQ(ask(name).result, true);
    EXPECT_EQ(m_queue.runningCount(), 4);
    EXPECT_EQ(m_pauses.pendingCount(), 0);
}

TEST_F(TransferQueueTest, TheThirdOfThreeWaitsForAFreedSlot)
{
    setLimit(2);
    Caller& a = ask("a");
    Caller& b = ask("b");
    Caller& c = ask("c");
    EXPECT_EQ(a.result, true);
    EXPECT_EQ(b.result, true);
    EXPECT_EQ(a.queuedCalls + b.queuedCalls, 0);
    EXPECT_EQ(c.queuedCalls, 1);
    // Both slots are still taken, so this poll only puts c back into a new pause.
    pollOnce();
    EXPECT_FALSE(c.result.has_value());

    m_queue.release();
    pollOnce();
    EXPECT_EQ(c.result, true);
    EXPECT_EQ(m_queue.runningCount(), 2);
}

TEST_F(TransferQueueTest, WaitingCallersTakeTheirTurnsInOrder)
{
    setLimit(1);
    ask("a");
    Caller& b = ask("b");
    Caller& c = ask("c");

    m_queue.release();
    pollOnce();
    EXPECT_EQ(b.result, true);
    EXPECT_FALSE(c.result.has_value());

    // A further poll must not let c in, because b now holds the only slot.
    pollOnce();
    EXPECT_FALSE(c.result.has_value());
    m_queue.release();
    pollOnce();
    EXPECT_EQ(c.result, true);
}

TEST_F(TransferQueueTest, ANewcomerNeverOvertakesAWaitingCaller)
{
    setLimit(1);
    ask("a");
    Caller& b = ask("b");
    m_queue.release();
    // The slot is free, but b has not tested yet: the newcomer queues behind it.
    Caller& late = ask("late");
    EXPECT_EQ(late.queuedCalls, 1);
    pollOnce();
    EXPECT_EQ(b.result, true);
    EXPECT_FALSE(late.result.has_value());
}

TEST_F(TransferQueueTest, ACancelledWaiterLeavesItsPlace)
{
    setLimit(1);
    ask("a");
    Caller& c = ask("c");
    Caller& b = ask("b");

    // The flag is noticed at c's own poll. Its place at the front must then be given up, or b
    // would wait for ever behind a caller that has gone.
    c.cancelled = true;
    pollOnce();
    EXPECT_EQ(c.result, false);
    EXPECT_EQ(m_queue.waitingCount(), 1);

    m_queue.release();
    pollOnce();
    EXPECT_EQ(b.result, true);
    EXPECT_EQ(m_queue.runningCount(), 1);
}

TEST_F(TransferQueueTest, ACancelledWaiterBehindTheFirstLeavesTheFirstInPlace)
{
    setLimit(1);
    ask("a");
    Caller& c = ask("c");
    Caller& b = ask("b");

    // Here the cancelled caller is second in line, so the queue has to remove that very entry and
    // not simply the front one.
    b.cancelled = true;
    pollOnce();
    EXPECT_EQ(b.result, false);
    EXPECT_FALSE(c.result.has_value());

    m_queue.release();
    pollOnce();
    EXPECT_EQ(c.result, true);
    EXPECT_EQ(m_queue.waitingCount(), 0);
}

TEST_F(TransferQueueTest, ACallerCancelledBeforeQueueingIsToldOnceAndRefused)
{
    setLimit(1);
    ask("a");
    // Creating the entry first lets the flag be true before the acquire starts. The queue still
    // reports the wait once, then refuses without any pause having to end.
    Caller& b = m_callers["b"];
    b.cancelled = true;
    ask("b");
    EXPECT_EQ(b.queuedCalls, 1);
    EXPECT_EQ(b.result, false);
    EXPECT_EQ(m_queue.waitingCount(), 0);
}

TEST_F(TransferQueueTest, ARaisedLimitLetsTheWaitersInOneByOne)
{
    setLimit(1);
    ask("a");
    Caller& b = ask("b");
    Caller& c = ask("c");
    // Zero lifts the limit, but the order still holds: a newcomer queues behind c even though
    // slots are free. Ending the pauses singly shows b, c and late entering in turn.
    setLimit(0);

    m_pauses.endOldest();
    EXPECT_EQ(b.result, true);
    Caller& late = ask("late");
    EXPECT_EQ(late.queuedCalls, 1);
    m_pauses.endOldest();
    EXPECT_EQ(c.result, true);
    m_pauses.endOldest();
    EXPECT_EQ(late.result, true);
}

TEST_F(TransferQueueTest, ALoweredLimitStopsNothingButMakesNewcomersWait)
{
    setLimit(5);
    for (const char* name : {"a", "b", "c"})
        ask(name);
    setLimit(1);
    Caller& late = ask("late");
    EXPECT_EQ(late.queuedCalls, 1);
    EXPECT_EQ(m_queue.runningCount(), 3);

    // Three are running under a limit of 1. Two releases leave one, which still fills the limit,
    // so only the third release makes room.
    m_queue.release();
    m_queue.release();
    pollOnce();
    EXPECT_FALSE(late.result.has_value());
    m_queue.release();
    pollOnce();
    EXPECT_EQ(late.result, true);
}

TEST_F(TransferQueueTest, ALimitAboveTenMeansTenSlots)
{
    // The stored 25 is cut to 10 on reading, so the eleventh caller has to queue.
    setLimit(25);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(ask(QString::number(i)).result, true);
    EXPECT_EQ(ask("eleventh").queuedCalls, 1);
}

// A count of -1 would later let one batch more than the limit run.
TEST_F(TransferQueueTest, ReleaseWithoutAHeldSlotStaysAtZero)
{
    m_queue.release();
    EXPECT_EQ(m_queue.runningCount(), 0);
}

TEST_F(TransferQueueTest, WaitersPollEveryTwoHundredMilliseconds)
{
    setLimit(1);
    ask("a");
    ask("b");
    // Only b has a pause pending, since a got its slot without waiting.
    EXPECT_EQ(m_pauses.pending(), std::vector<std::chrono::milliseconds>{TransferQueue::pollInterval});
    EXPECT_EQ(TransferQueue::pollInterval, std::chrono::milliseconds(200));
}

}  // namespace
