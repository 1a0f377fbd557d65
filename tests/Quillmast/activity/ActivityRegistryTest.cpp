/*
 * Drives an ActivityManager wired to a real OperationHistoryManager, a hand-moved clock and a
 * notification center. Tests start activities, push them through pause, queue, cancel, fail and
 * complete calls, then check the live list, the change signal or notification, and the history
 * entries. Both the live list and the history put the newest item first, and the index-based
 * expectations rely on that. The id returned at the start is the handle for later calls. Drag
 * reordering runs as a table of cases on the same fixture.
 */
#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/activity/OperationHistoryManager.h"

#include "TessalCore/runtime/Clock.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class ActivityRegistryTest : public ::testing::Test
{
protected:
    // The byte total is passed as 0, so these tests measure progress by file count alone.
    QUuid start(const QString& operation = QStringLiteral("Copy"), qint64 files = 10)
    {
        return m_manager.startActivity(operation, QStringLiteral("3 items"), QStringLiteral("/dest"), files,
                                       0);
    }

    QList<QUuid> order() const
    {
        QList<QUuid> ids;
        for (const ActivityItem& item : m_manager.activities())
            ids.append(item.id);
        return ids;
    }

    // Declaration order matters here: the history is built from the directory, clock and
    // notification center, and the manager from the history. Members are destroyed in reverse, so
    // the manager goes before the objects it was given pointers to.
    test::TempDir m_dir;
    ManualClock m_clock;
    NotificationCenter m_notifications;
    OperationHistoryManager m_history{m_dir("history.json"), m_clock, &m_notifications};
    ActivityManager m_manager{m_clock, &m_history, &m_notifications};
};

TEST_F(ActivityRegistryTest, eachChangePostsTheActivityNotification)
{
    int posts = 0;
    const NotificationToken token = m_notifications.addObserver(
        QStringLiteral("Quillmast.ActivityDidChange"), nullptr, [&posts](const Notification&) { ++posts; });

    const QUuid id = start();
    m_manager.updateCurrentFile(id, QStringLiteral("a"));
    m_manager.completeActivity(id);

    // One post per call: start, progress update and completion make three.
    EXPECT_EQ(posts, 3);
}

TEST_F(ActivityRegistryTest, pauseAndResumeChangeTheStatusBeforeCallingTheirClosures)
{
    const QUuid id = start();
    QList<ActivityStatus> seen;
    // The closures read the status at the moment they are called, so the recorded list shows
    // whether the new status was already in place by then.
    m_manager.registerPauseHandler(
        id, [&] { seen.append(m_manager.status(id)); }, [&] { seen.append(m_manager.status(id)); });

    m_manager.pauseActivity(id);
    m_manager.resumeActivity(id);

    EXPECT_EQ(seen, (QList<ActivityStatus>{ActivityStatus::paused, ActivityStatus::running}));
}

TEST_F(ActivityRegistryTest, queueingActsOnlyFromTheMatchingStatus)
{
    const QUuid id = start();
    // Created after the start so that the signal for adding the activity is not counted.
    QSignalSpy changed(&m_manager, &ActivityManager::activitiesChanged);

    // The activity is running, not queued, so this must change nothing and stay silent.
    m_manager.markDequeued(id);
    EXPECT_EQ(changed.count(), 0);
    m_manager.markQueued(id);
    EXPECT_EQ(m_manager.status(id), ActivityStatus::queued);
    EXPECT_EQ(m_manager.activity(id)->currentFile,
              QStringLiteral("Waiting for other transfers to finish\u2026"));
    // Pausing a queued activity takes it out of the queued state. The dequeue that follows finds
    // it paused and must leave it so, or a paused transfer would start running by itself.
    m_manager.pauseActivity(id);
    m_manager.markDequeued(id);
    EXPECT_EQ(m_manager.status(id), ActivityStatus::paused);
    m_manager.resumeActivity(id);
    m_manager.markQueued(id);
    m_manager.markDequeued(id);
    EXPECT_EQ(m_manager.status(id), ActivityStatus::running);
    // Leaving the queue also clears the waiting text that queueing had put in the current file.
    EXPECT_EQ(m_manager.activity(id)->currentFile, QString());
}

TEST_F(ActivityRegistryTest, cancelRunsTheHandlerBeforeTheStatusChangesAndLogsOnce)
{
    const QUuid id = start();
    m_manager.updateProgress(id, QStringLiteral("c"), 3, 0);
    // Starts empty, so the comparison below also fails if the handler was not called at all.
    std::optional<ActivityStatus> statusInHandler;
    m_manager.registerCancelHandler(id, [&] { statusInHandler = m_manager.status(id); });

    m_manager.cancelActivity(id);
    // The second cancel finds the activity already ended and must not add another history entry.
    m_manager.cancelActivity(id);

    EXPECT_EQ(statusInHandler, ActivityStatus::running);
    ASSERT_EQ(m_history.entries().size(), 1);
    EXPECT_EQ(m_history.entries().first().status, QStringLiteral("Cancelled"));
    EXPECT_EQ(m_history.entries().first().processedFiles, 3);
    EXPECT_EQ(m_history.entries().first().totalFiles, 10);
}

TEST_F(ActivityRegistryTest, aFailedOrCancelledActivityIsNeverLoggedAsCompleted)
{
    const QUuid failed = start();
    const QUuid cancelled = start();

    m_manager.failActivity(failed, QStringLiteral("Disk full"));
    m_manager.completeActivity(failed);
    // This one ends after the failure, so its entry sits at index 0 and the failed one at index 1.
    m_manager.cancelActivity(cancelled);
    m_manager.completeActivity(cancelled);

    EXPECT_EQ(m_manager.status(failed), ActivityStatus::failed);
    EXPECT_EQ(m_manager.activity(failed)->error, QStringLiteral("Disk full"));
    EXPECT_EQ(m_manager.status(cancelled), ActivityStatus::cancelled);
    ASSERT_EQ(m_history.entries().size(), 2);
    EXPECT_EQ(m_history.entries().at(0).status, QStringLiteral("Cancelled"));
    EXPECT_EQ(m_history.entries().at(1).status, QStringLiteral("Failed"));
    EXPECT_EQ(m_history.entries().at(1).error, QStringLiteral("Disk full"));
}

TEST_F(ActivityRegistryTest, completingLogsTheFinalStateWithFullProgress)
{
    const QUuid id = start();
    m_manager.updateProgress(id, QStringLiteral("b"), 2, 0);
    // The clock moves only by hand, which makes the logged duration exactly 5 seconds.
    m_clock.advance(std::chrono::seconds(5));

    m_manager.completeActivity(id);

    ASSERT_EQ(m_history.entries().size(), 1);
    const OperationHistoryEntry& entry = m_history.entries().first();
    EXPECT_EQ(entry.id, id);
    EXPECT_EQ(entry.status, QStringLiteral("Completed"));
    EXPECT_EQ(entry.processedFiles, 2);
    EXPECT_EQ(entry.endTime, entry.startTime.addSecs(5));
    // The live item jumps to full progress although 2 of 10 files were counted, while the history
    // entry keeps the real count of 2.
    EXPECT_EQ(m_manager.activity(id)->progress, 1.0);
}

TEST_F(ActivityRegistryTest, unknownIdsReadAsCompletedAndNotCancelled)
{
    const QUuid unknown = QUuid::createUuid();
    // A trimmed or cleared activity also has an unknown id, so asking for its status late gives an
    // ended state instead of an error.
    EXPECT_EQ(m_manager.status(unknown), ActivityStatus::completed);
    EXPECT_FALSE(m_manager.isCancelled(unknown));
}

TEST_F(ActivityRegistryTest, completionKeepsTheTenHighestEndedActivities)
{
    // Started first, so it sinks to the bottom as later ones are added above it.
    const QUuid longRunning = start();
    QList<QUuid> ended;
    for (int i = 0; i < 11; ++i) {
        ended.prepend(start());
        m_manager.failActivity(ended.first(), QStringLiteral("x"));
    }
    EXPECT_EQ(m_manager.activities().size(), 12);  // Failures alone never trim.
    const QUuid active = start();

    // The list now holds 13 items: the active one, 11 failures and this one at the bottom.
    // Completing it makes 12 ended items, of which the top ten stay. The oldest failure and this
    // activity are dropped, leaving 10 ended plus 1 active, which is 11.
    m_manager.completeActivity(longRunning);

    EXPECT_EQ(m_manager.activities().size(), 11);
    EXPECT_TRUE(m_manager.activity(active));
    EXPECT_FALSE(m_manager.activity(longRunning));  // Below the ten, so trimmed by its own completion.
    EXPECT_FALSE(m_manager.activity(ended.last()));
    // Trimming touches the live list; the history still gets the entry.
    EXPECT_EQ(m_history.entries().first().id, longRunning);
    EXPECT_EQ(m_manager.activeCount(), 1);
}

TEST_F(ActivityRegistryTest, clearCompletedKeepsActiveOnesAndAlwaysPosts)
{
    const QUuid running = start();
    const QUuid done = start();
    m_manager.completeActivity(done);
    QSignalSpy changed(&m_manager, &ActivityManager::activitiesChanged);

    m_manager.clearCompleted();
    // Nothing is left to remove, yet the signal is sent again, hence the count of 2.
    m_manager.clearCompleted();

    EXPECT_EQ(order(), QList<QUuid>{running});
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(m_manager.hasActiveOperations());
}

struct ReorderCase
{
    const char* name;
    int source;
    // A gap between rows, counted before the moved row is taken out. With three rows, 3 means
    // after the last one.
    int destination;
    // Indexes into the starting order, top to bottom, as expected after the move.
    QList<int> order;
    bool posts;
};

class ActivityReorderTest : public ActivityRegistryTest, public ::testing::WithParamInterface<ReorderCase>
{
};

TEST_P(ActivityReorderTest, movesLikeATableDrop)
{
    const ReorderCase& c = GetParam();
    // Started in reverse because new activities go on top, so the list reads from index 0 to 2 as
    // in the list of ids below.
    const QUuid c2 = start();
    const QUuid c1 = start();
    const QUuid c0 = start();
    const QList<QUuid> ids{c0, c1, c2};
    QSignalSpy changed(&m_manager, &ActivityManager::activitiesChanged);

    m_manager.reorder(c.source, c.destination);

    QList<QUuid> expected;
    for (int index : c.order)
        expected.append(ids.at(index));
    EXPECT_EQ(order(), expected);
    EXPECT_EQ(changed.count(), c.posts ? 1 : 0);
}

// Moving row 1 to gap 2 puts it back where it was, but still counts as a change and signals. A
// source outside 0 to 2 or a target of 5 is refused without a signal.
INSTANTIATE_TEST_SUITE_P(Drops, ActivityReorderTest,
                         ::testing::Values(ReorderCase{"firstToEnd", 0, 3, {1, 2, 0}, true},
                                           ReorderCase{"lastToFront", 2, 0, {2, 0, 1}, true},
                                           ReorderCase{"ontoItself", 1, 2, {0, 1, 2}, true},
                                           ReorderCase{"sourcePastEnd", 3, 0, {0, 1, 2}, false},
                                           ReorderCase{"negativeSource", -1, 0, {0, 1, 2}, false},
                                           ReorderCase{"targetPastEnd", 0, 5, {0, 1, 2}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ActivityRegistryTest, waitWhilePausedReturnsOnResumeCancelOrRemoval)
{
    const QUuid resumed = start();
    const QUuid cancelled = start();
    m_manager.pauseActivity(resumed);
    m_manager.pauseActivity(cancelled);

    // The zero timer fires once waitFor runs the event loop, so the resume arrives while the wait
    // is already pending.
    QTimer::singleShot(0, &m_manager, [&] { m_manager.resumeActivity(resumed); });
    QCoro::waitFor(m_manager.waitWhilePaused(resumed));
    EXPECT_EQ(m_manager.status(resumed), ActivityStatus::running);

    QTimer::singleShot(0, &m_manager, [&] { m_manager.cancelActivity(cancelled); });
    QCoro::waitFor(m_manager.waitWhilePaused(cancelled));
    EXPECT_EQ(m_manager.status(cancelled), ActivityStatus::cancelled);

    // An id that is not in the list must end the wait without help, since no timer is set to
    // release it.
    QCoro::waitFor(m_manager.waitWhilePaused(QUuid::createUuid()));
}

}  // namespace
