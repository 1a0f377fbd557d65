#include "Quillmast/ui/feedback/ActivityWindow.h"

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/ui/feedback/ActivityRowView.h"

#include "TessalCore/core/Clock.h"
#include "tests/support/QtPrinters.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

ActivityItem activity(ActivityStatus status, double progress = 0, qint64 totalBytes = 0)
{
    ActivityItem item;
    item.operation = QStringLiteral("Move");
    item.source = QStringLiteral("/tmp/in/a.txt");
    item.destination = QStringLiteral("/tmp/out");
    item.status = status;
    item.progress = progress;
    item.totalBytes = totalBytes;
    return item;
}

TEST(ActivityRowTest, titleNamesTheLastComponents)
{
    ActivityItem item = activity(ActivityStatus::running);
    EXPECT_EQ(ActivityRowView::titleText(item), QStringLiteral("Move: a.txt \u2192 out"));
    item.destination.reset();
    EXPECT_EQ(ActivityRowView::titleText(item), QStringLiteral("Move: a.txt"));
}

struct StatusCase
{
    ActivityItem item;
    const char* status;
    bool determinate;
};

class ActivityStatusTest : public ::testing::TestWithParam<StatusCase>
{
};

TEST_P(ActivityStatusTest, statusTextAndBar)
{
    const StatusCase& c = GetParam();
    EXPECT_EQ(ActivityRowView::statusText(c.item), QString::fromUtf8(c.status));
    ActivityRowView row(c.item);
    EXPECT_EQ(row.progressBar()->isHidden(), !c.item.isActive());
    EXPECT_EQ(row.progressBar()->maximum() > 0, c.determinate);
}

INSTANTIATE_TEST_SUITE_P(Statuses, ActivityStatusTest,
                         ::testing::Values(StatusCase{activity(ActivityStatus::running), "Running", false},
                                           StatusCase{activity(ActivityStatus::running, 0.427), "42%", true},
                                           StatusCase{activity(ActivityStatus::running, 0, 10), "0%", true},
                                           StatusCase{activity(ActivityStatus::paused, 0.5), "Paused", true},
                                           StatusCase{activity(ActivityStatus::queued), "Queued", false},
                                           StatusCase{activity(ActivityStatus::completed, 1), "Done", true},
                                           StatusCase{activity(ActivityStatus::failed), "Failed", false},
                                           StatusCase{activity(ActivityStatus::cancelled), "Cancelled",
                                                      false}));

TEST(ActivityRowTest, detailShowsTheErrorOrTheStatusOnceEnded)
{
    ActivityItem item = activity(ActivityStatus::failed);
    item.error = QStringLiteral("Disk full");
    EXPECT_EQ(ActivityRowView::detailText(item), QStringLiteral("Disk full"));
    EXPECT_EQ(ActivityRowView::detailText(activity(ActivityStatus::completed)), QStringLiteral("Completed"));
    item = activity(ActivityStatus::running);
    item.currentFile = QStringLiteral("b.txt");
    EXPECT_EQ(ActivityRowView::detailText(item), QStringLiteral("b.txt"));
}

class ActivityWindowTest : public ::testing::Test
{
protected:
    QUuid start() { return m_activities.startActivity("Copy", "/a/x", QStringLiteral("/b"), 1, 100); }

    // The enabled titles of the row's menu.
    QStringList enabledItems(ActivityWindow& window, int row)
    {
        QMenu menu;
        window.fillMenu(menu, row);
        QStringList titles;
        for (QAction* action : menu.actions()) {
            if (!action->isSeparator() && action->isEnabled())
                titles.append(action->text());
        }
        return titles;
    }

    ManualClock m_clock{QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC)};
    ActivityManager m_activities{m_clock};
};

TEST_F(ActivityWindowTest, theMenuOffersWhatTheRowsStatusAllowsAndReachesTheRegistry)
{
    const QUuid id = start();
    ActivityWindow window(m_activities);
    EXPECT_EQ(enabledItems(window, 0), (QStringList{"Pause", "Cancel"}));
    EXPECT_EQ(enabledItems(window, 5), QStringList());

    QMenu menu;
    window.fillMenu(menu, 0);
    menu.actions().at(0)->trigger();
    EXPECT_EQ(m_activities.status(id), ActivityStatus::paused);
    EXPECT_EQ(enabledItems(window, 0), (QStringList{"Resume", "Cancel"}));

    m_activities.cancelActivity(id);
    EXPECT_EQ(enabledItems(window, 0), QStringList());
}

TEST_F(ActivityWindowTest, rowsFollowTheRegistryAndClearCompletedShowsTheEmptyLabel)
{
    ActivityWindow window(m_activities);
    EXPECT_FALSE(window.emptyLabel()->isHidden());
    const QUuid id = start();
    ASSERT_EQ(window.table()->rowCount(), 1);
    EXPECT_TRUE(window.emptyLabel()->isHidden());
    m_activities.completeActivity(id);
    auto* row = qobject_cast<ActivityRowView*>(window.table()->cellWidget(0, 0));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->statusLabel()->text(), QStringLiteral("Done"));

    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Clear Completed"))
            button->click();
    }
    EXPECT_EQ(window.table()->rowCount(), 0);
    EXPECT_FALSE(window.emptyLabel()->isHidden());
}

}  // namespace
