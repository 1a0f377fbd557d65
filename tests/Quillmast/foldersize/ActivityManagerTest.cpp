/*
 * Checks the list of running and finished activities, which callers address by the id that
 * startActivity() returns. An activity starts as running, takes progress updates, and ends as
 * completed or cancelled, after which the tested calls no longer change it. A cancel handler
 * registered for an id links the list to the work behind it. Calls with an unknown id are ignored,
 * so a late caller needs no check of its own.
 */
#include "Quillmast/model/activity/ActivityManager.h"

#include "TessalCore/runtime/Clock.h"
#include "tests/support/QtPrinters.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

class ActivityManagerTest : public ::testing::Test
{
protected:
    // Declared before the manager, which is constructed from it.
    ManualClock m_clock;
    ActivityManager m_manager{m_clock};
};

TEST_F(ActivityManagerTest, startInsertsARunningActivityAtTheTop)
{
    QSignalSpy changed(&m_manager, &ActivityManager::activitiesChanged);
    const QUuid older
        = m_manager.startActivity(QStringLiteral("Copy"), QStringLiteral("a"), QStringLiteral("/b"), 2, 10);
    const QUuid newer = m_manager.startActivity(QStringLiteral("Calculate Folder Sizes"), QStringLiteral("x"),
                                                std::nullopt, 1, 0);

    ASSERT_EQ(m_manager.activities().size(), 2);
    const ActivityItem& top = m_manager.activities().first();
    EXPECT_EQ(top.id, newer);
    EXPECT_EQ(m_manager.activities().last().id, older);
    EXPECT_EQ(top.status, ActivityStatus::running);
    EXPECT_EQ(top.progress, 0);
    EXPECT_EQ(top.currentFile, QString());
    EXPECT_EQ(top.startTime, m_clock.wallNow());
    // One signal for each start.
    EXPECT_EQ(changed.count(), 2);
}

struct ProgressCase
{
    const char* name;
    int totalFiles;
    qint64 totalBytes;
    int processedFiles;
    qint64 processedBytes;
    double progress;
};

// Joins the shared fixture with a parameter; WithParamInterface is used because the fixture
// already derives from Test.
class ActivityProgressTest : public ActivityManagerTest, public ::testing::WithParamInterface<ProgressCase>
{
};

TEST_P(ActivityProgressTest, progressIsBytesWhenKnownElseFiles)
{
    const ProgressCase& c = GetParam();
    const QUuid id = m_manager.startActivity(QStringLiteral("Op"), QStringLiteral("s"), std::nullopt,
                                             c.totalFiles, c.totalBytes);

    m_manager.updateProgress(id, QStringLiteral("now"), c.processedFiles, c.processedBytes);

    const auto item = m_manager.activity(id);
    EXPECT_DOUBLE_EQ(item->progress, c.progress);
    EXPECT_EQ(item->currentFile, QStringLiteral("now"));
    EXPECT_EQ(item->processedFiles, c.processedFiles);
    EXPECT_EQ(item->processedBytes, c.processedBytes);
}

INSTANTIATE_TEST_SUITE_P(Totals, ActivityProgressTest,
                         ::testing::Values(ProgressCase{"bytes", 4, 200, 1, 50, 0.25},
                                           ProgressCase{"files", 4, 0, 3, 999, 0.75},
                                           ProgressCase{"neither", 0, 0, 3, 10, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ActivityManagerTest, cancelRunsTheHandlerOnceAndFreezesTheActivity)
{
    const QUuid id = m_manager.startActivity(QStringLiteral("Op"), QStringLiteral("s"), std::nullopt, 3, 0);
    int calls = 0;
    m_manager.registerCancelHandler(id, [&calls] { ++calls; });

    m_manager.cancelActivity(id);
    // Cancelled is a final state. The second cancel must not run the handler again, completing
    // must not overwrite the status, and the late update must not set the current file.
    m_manager.cancelActivity(id);
    m_manager.completeActivity(id);
    m_manager.updateProgress(id, QStringLiteral("late"), 3, 0);

    EXPECT_EQ(calls, 1);
    EXPECT_EQ(m_manager.activity(id)->status, ActivityStatus::cancelled);
    EXPECT_EQ(m_manager.activity(id)->currentFile, QString());
}

TEST_F(ActivityManagerTest, completeSetsFullProgressAndDropsTheHandler)
{
    const QUuid id = m_manager.startActivity(QStringLiteral("Op"), QStringLiteral("s"), std::nullopt, 3, 0);
    int calls = 0;
    m_manager.registerCancelHandler(id, [&calls] { ++calls; });
    m_manager.updateCurrentFile(id, QStringLiteral("b"));

    // Progress becomes 1 although none of the 3 files was ever reported as processed. The current
    // file is kept, so a finished activity still names the last one it handled.
    m_manager.completeActivity(id);
    // Cancelling after the end is harmless to the finished work: the handler is not called and the
    // status stays completed.
    m_manager.cancelActivity(id);

    EXPECT_EQ(calls, 0);
    EXPECT_EQ(m_manager.activity(id)->status, ActivityStatus::completed);
    EXPECT_EQ(m_manager.activity(id)->progress, 1);
    EXPECT_EQ(m_manager.activity(id)->currentFile, QStringLiteral("b"));
}

TEST_F(ActivityManagerTest, callsAboutAnUnknownActivityDoNothing)
{
    QSignalSpy changed(&m_manager, &ActivityManager::activitiesChanged);
    const QUuid unknown = QUuid::createUuid();

    // The handler fails the test if it ever runs, so the later cancel with the same id proves that
    // registering for an unknown activity has no effect.
    m_manager.registerCancelHandler(unknown, [] { FAIL(); });
    m_manager.updateCurrentFile(unknown, QStringLiteral("x"));
    m_manager.cancelActivity(unknown);

    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(m_manager.activity(unknown).has_value());
}

}  // namespace
