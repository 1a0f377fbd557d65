/*
 * Tests the decision whether the application may quit while file operations are unfinished. A real
 * ActivityManager supplies the operations, and a coroutine stands in for the dialog, so each test
 * picks the answer. With nothing unfinished, mayQuit() is true without a question; otherwise the
 * answer decides, and stopping cancels the operations first. Given a ReleaseWait, the check then
 * also pauses repeatedly until no transfer slot is held or its time is up.
 */
#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/window/QuitCheck.h"
#include "TessalCore/runtime/Clock.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

namespace {

class QuitCheckTest : public ::testing::Test
{
protected:
    // Asks the check, answering the question with answer and recording it.
    bool mayQuit(QuitAnswer answer)
    {
        // Built without a ReleaseWait, so these tests do not wait for slots. The coroutine reads
        // its captures through the lambda object, not from its own frame, so check has to live
        // until waitFor returns.
        QuitCheck check(m_activities,
                        [this, answer](const QuitQuestion& question) -> QCoro::Task<QuitAnswer> {
                            m_asked.append(question);
                            co_return answer;
                        });
        return QCoro::waitFor(check.mayQuit());
    }

    // Activities differ only in name and id; the other arguments play no part in these tests.
    QUuid start(const QString& name) { return m_activities.startActivity(name, "/src", "/dst", 1, 100); }

    // Declared before m_activities, which is constructed with it.
    ManualClock m_clock;
    ActivityManager m_activities{m_clock};
    QList<QuitQuestion> m_asked;
};

TEST_F(QuitCheckTest, QuitsAtOnceWhenNothingRuns)
{
    const QUuid done = start("Copy");
    m_activities.completeActivity(done);
    // The answer would forbid quitting, so true proves it was never asked for.
    EXPECT_TRUE(mayQuit(QuitAnswer::keepRunning));
    EXPECT_TRUE(m_asked.isEmpty());
}

TEST_F(QuitCheckTest, KeepRunningLeavesTheOperationsGoing)
{
    const QUuid copy = start("Copy");
    EXPECT_FALSE(mayQuit(QuitAnswer::keepRunning));
    ASSERT_EQ(m_asked.size(), 1);
    EXPECT_EQ(m_asked[0].message, "A file operation is still running");
    EXPECT_EQ(m_asked[0].buttons, (QStringList{"Keep Running", "Quit and Stop"}));
    // The place named is the window's own title.
    EXPECT_TRUE(m_asked[0].informativeText.endsWith(QString::fromUtf8("Preferences \u25B8 Transfers says so.")));
    EXPECT_EQ(m_activities.activity(copy)->status, ActivityStatus::running);
}

TEST_F(QuitCheckTest, QuitAndStopCancelsEveryRunningOperation)
{
    int handlersRun = 0;
    const QUuid copy = start("Copy");
    const QUuid move = start("Move");
    const QUuid finished = start("Delete");
    // A finished operation is neither counted in the message nor cancelled: it keeps its completed
    // status.
    m_activities.completeActivity(finished);
    for (const QUuid& id : {copy, move})
        m_activities.registerCancelHandler(id, [&handlersRun] { ++handlersRun; });

    EXPECT_TRUE(mayQuit(QuitAnswer::quitAndStop));
    ASSERT_EQ(m_asked.size(), 1);
    EXPECT_EQ(m_asked[0].message, "2 file operations are still running");
    EXPECT_TRUE(m_asked[0].informativeText.startsWith("Quitting stops them."));
    EXPECT_EQ(m_activities.activity(copy)->status, ActivityStatus::cancelled);
    EXPECT_EQ(m_activities.activity(move)->status, ActivityStatus::cancelled);
    EXPECT_EQ(m_activities.activity(finished)->status, ActivityStatus::completed);
    // One handler for each of the two cancelled operations, each run once.
    EXPECT_EQ(handlersRun, 2);
}

TEST_F(QuitCheckTest, PausedAndQueuedOperationsCountAndAreStoppedToo)
{
    const QUuid paused = start("Copy");
    const QUuid queued = start("Move");
    // Neither activity is in the running state when the check looks, yet both count towards the 2
    // in the message.
    m_activities.pauseActivity(paused);
    m_activities.markQueued(queued);

    EXPECT_TRUE(mayQuit(QuitAnswer::quitAndStop));

    ASSERT_EQ(m_asked.size(), 1);
    EXPECT_EQ(m_asked[0].message, "2 file operations are still running");
    EXPECT_EQ(m_activities.activity(paused)->status, ActivityStatus::cancelled);
    EXPECT_EQ(m_activities.activity(queued)->status, ActivityStatus::cancelled);
}

TEST_F(QuitCheckTest, QuitAndStopWaitsForTheTransfersToReleaseTheirSlots)
{
    // Without an unfinished operation the check would return before it reaches the wait.
    start("Copy");
    int heldSlots = 2;
    int pauses = 0;
    // Takes a reader for the held slots, the clock that times the wait, and the pause between two
    // looks.
    QuitCheck::ReleaseWait wait{[&heldSlots] { return heldSlots; }, &m_clock,
                                [&](std::chrono::milliseconds duration) -> QCoro::Task<> {
                                    // The pause moves the clock instead of sleeping, so the
                                    // waiting costs no real time.
                                    m_clock.advance(duration);
                                    // The slots come free during the third pause, and the next
                                    // look ends the wait.
                                    if (++pauses == 3)
                                        heldSlots = 0;
                                    co_return;
                                }};
    QuitCheck check(
        m_activities,
        [](const QuitQuestion&) -> QCoro::Task<QuitAnswer> { co_return QuitAnswer::quitAndStop; }, wait);

    EXPECT_TRUE(QCoro::waitFor(check.mayQuit()));
    EXPECT_EQ(pauses, 3);
}

TEST_F(QuitCheckTest, TheWaitForReleasedSlotsGivesUpAfterFifteenSeconds)
{
    start("Copy");
    int pauses = 0;
    // The slot count never drops, so only the clock can end this wait.
    QuitCheck::ReleaseWait wait{[] { return 1; }, &m_clock,
                                [&](std::chrono::milliseconds duration) -> QCoro::Task<> {
                                    m_clock.advance(duration);
                                    ++pauses;
                                    co_return;
                                }};
    QuitCheck check(
        m_activities,
        [](const QuitQuestion&) -> QCoro::Task<QuitAnswer> { co_return QuitAnswer::quitAndStop; }, wait);

    // Running out of time does not forbid quitting.
    EXPECT_TRUE(QCoro::waitFor(check.mayQuit()));
    // Only the pauses move the clock: 150 of them in fifteen seconds makes 100 ms each.
    EXPECT_EQ(pauses, 150);
}

}  // namespace
