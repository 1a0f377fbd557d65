/*
 * Checks the two ways to bring up the activity window: a request through the registry, which shows
 * it however often it is repeated, and the toggle, which closes it when visible. The fixture wires
 * both to one FeedbackWindows object.
 */
#include "Quillmast/ui/feedback/FeedbackWindows.h"

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/activity/OperationHistoryManager.h"
#include "Quillmast/ui/feedback/ActivityWindow.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/Clock.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

class FeedbackWindowsTest : public ::testing::Test
{
protected:
    test::TempDir m_dir;
    ManualClock m_clock{QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC)};
    ActivityManager m_activities{m_clock};
    OperationHistoryManager m_history{m_dir("history.json"), m_clock};
    UserDefaults m_defaults{m_dir("defaults.json")};
    // Last, because it is built from the members above.
    FeedbackWindows m_windows{m_activities, m_history, m_defaults, [] { return nullptr; }};
};

TEST_F(FeedbackWindowsTest, TheRegistrysWindowRequestShowsTheActivityWindowAndNeverClosesIt)
{
    m_activities.requestWindow();
    ASSERT_NE(m_windows.activityWindow(), nullptr);
    EXPECT_TRUE(m_windows.activityWindow()->isVisible());

    // A second request while the window is open is what tells showing apart from toggling.
    m_activities.requestWindow();
    EXPECT_TRUE(m_windows.activityWindow()->isVisible());

    // Closed as a user would; the next request must bring it back.
    m_windows.activityWindow()->close();
    m_activities.requestWindow();
    EXPECT_TRUE(m_windows.activityWindow()->isVisible());
}

TEST_F(FeedbackWindowsTest, ToggleStillClosesTheVisibleWindow)
{
    m_windows.showActivity();
    m_windows.toggleActivity();
    EXPECT_FALSE(m_windows.activityWindow()->isVisible());
}

}  // namespace
