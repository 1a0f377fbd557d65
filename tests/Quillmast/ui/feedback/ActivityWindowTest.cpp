/*
 * Checks the activity window from its row texts up to real drag events. The row tests need just an
 * ActivityItem; the window tests share one ActivityManager, change it directly or through the
 * window, and then compare it with what the window shows. The drag tests send Qt's enter, move and
 * drop events to the table and read the order from both sides. The last tests open dialogs over a
 * main window and ask whether the activity window stepped behind it.
 */
#include "Quillmast/ui/feedback/ActivityWindow.h"

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/ui/feedback/ActivityRowView.h"
#include "Quillmast/ui/feedback/ActivityTable.h"
#include "Quillmast/ui/feedback/PanelSheetAvoidance.h"

#include "TessalCore/runtime/Clock.h"
#include "tests/support/QtPrinters.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QDropEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The defaults describe an operation of unknown extent: with no progress and no total, a running
// item gets a busy bar rather than a percentage.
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
    // The destination is optional; without one the arrow goes too, instead of pointing at nothing.
    item.destination.reset();
    EXPECT_EQ(ActivityRowView::titleText(item), QStringLiteral("Move: a.txt"));
}

// One item with the status text and kind of bar expected for it. A bar counts as determinate when
// its maximum is above 0, since QProgressBar shows a busy indicator when minimum and maximum are
// both 0.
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
    // The row is never shown, so isVisible() would be false for the bar in any state; isHidden()
    // reads just the bar's own flag.
    EXPECT_EQ(row.progressBar()->isHidden(), !c.item.isActive());
    EXPECT_EQ(row.progressBar()->maximum() > 0, c.determinate);
}

// A running item's percentage is cut, not rounded: 0.427 gives 42.7 and reads "42%". A known total
// is enough for a determinate bar, so progress 0 with 10 bytes reads "0%", while progress 0
// without a total reads "Running". Paused keeps its word even at 0.5, and the bar stays
// determinate.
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

// The detail line depends on the state: the error for a failed item that has one, the status once
// completed, and the current file while running. The status here is "Completed", where statusText
// says "Done" for the same state.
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
        // A new menu is filled on each call, so the titles reflect the row's status at that moment
        // and not an earlier one.
        QMenu menu;
        window.fillMenu(menu, row);
        QStringList titles;
        for (QAction* action : menu.actions()) {
            if (!action->isSeparator() && action->isEnabled())
                titles.append(action->text());
        }
        return titles;
    }

    // Must stay above the manager, which is built from it: members are initialised in the order of
    // their declaration.
    ManualClock m_clock{QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC)};
    ActivityManager m_activities{m_clock};
};

TEST_F(ActivityWindowTest, theMenuOffersWhatTheRowsStatusAllowsAndReachesTheRegistry)
{
    const QUuid id = start();
    ActivityWindow window(m_activities);
    EXPECT_EQ(enabledItems(window, 0), (QStringList{"Pause", "Cancel"}));
    // There is just one row, so 5 is out of range; the menu then offers nothing.
    EXPECT_EQ(enabledItems(window, 5), QStringList());

    QMenu menu;
    window.fillMenu(menu, 0);
    // The first entry is Pause while the item runs. Triggering it must change the status in the
    // registry, not just in the window.
    menu.actions().at(0)->trigger();
    EXPECT_EQ(m_activities.status(id), ActivityStatus::paused);
    EXPECT_EQ(enabledItems(window, 0), (QStringList{"Resume", "Cancel"}));

    m_activities.cancelActivity(id);
    EXPECT_EQ(enabledItems(window, 0), QStringList());
}

TEST_F(ActivityWindowTest, rowsFollowTheRegistryAndClearCompletedShowsTheEmptyLabel)
{
    // Built on an empty registry, so the row checked below can only come from the window following
    // a later change.
    ActivityWindow window(m_activities);
    // The window isn't shown in this test, hence isHidden() here and below: isVisible() would be
    // false whatever the label's own state.
    EXPECT_FALSE(window.emptyLabel()->isHidden());
    const QUuid id = start();
    ASSERT_EQ(window.table()->rowCount(), 1);
    EXPECT_TRUE(window.emptyLabel()->isHidden());
    m_activities.completeActivity(id);
    // Looked up after the completion, so this is the widget now in the cell even if the change
    // replaced the earlier one.
    auto* row = qobject_cast<ActivityRowView*>(window.table()->cellWidget(0, 0));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->statusLabel()->text(), QStringLiteral("Done"));

    // The button is found by its text. If no button matches, nothing is clicked and the row count
    // below fails.
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Clear Completed"))
            button->click();
    }
    EXPECT_EQ(window.table()->rowCount(), 0);
    EXPECT_FALSE(window.emptyLabel()->isHidden());
}

// Three operations in the window, newest first: "Copy: c", "Copy: b",
// "Copy: a". Drops reach the list as the window system sends them.
class ActivityDragTest : public ActivityWindowTest
{
protected:
    ActivityDragTest()
    {
        // The window member already exists when this body runs, so the three rows arrive as
        // updates. Started in the order a, b, c, they are listed as c, b, a.
        for (const char* name : {"a", "b", "c"})
            m_activities.startActivity(QStringLiteral("Copy"), QStringLiteral("/in/") + QLatin1String(name),
                                       std::nullopt, 1, 100);
        m_window.resize(450, 300);
        // Shown so that the table is laid out; the drop positions are taken from its viewport and
        // row rectangles.
        m_window.show();
    }

    // Hovers, then drops; the action the drop was taken with, IgnoreAction when refused.
    Qt::DropAction drop(QPoint at, const QMimeData& data)
    {
        QWidget* target = m_window.table()->viewport();
        // Qt passes the move and the drop on to the widget that accepted the enter, so the three
        // events have to be sent in this order.
        QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDragMoveEvent move(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &move);
        QDropEvent dropping(QPointF(at), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropping);
        // The registry moves the row once the drop has ended.
        QCoreApplication::processEvents();
        return dropping.isAccepted() ? dropping.dropAction() : Qt::IgnoreAction;
    }

    // Below the last row: the end of the list.
    QPoint end() const { return QPoint(20, m_window.table()->viewport()->height() - 4); }

    QStringList registryOrder() const
    {
        QStringList titles;
        for (const ActivityItem& item : m_activities.activities())
            titles.append(ActivityRowView::titleText(item));
        return titles;
    }

    // Reads the titles from the row widgets themselves. A row has other labels as well, and the
    // "Copy: " prefix picks out the title. Comparing this with registryOrder() exposes a list that
    // is out of step with the registry.
    QStringList shownOrder() const
    {
        QStringList titles;
        for (int row = 0; row < m_window.table()->rowCount(); ++row) {
            for (const QLabel* label : m_window.table()->cellWidget(row, 0)->findChildren<QLabel*>()) {
                if (label->text().startsWith(QStringLiteral("Copy: ")))
                    titles.append(label->text());
            }
        }
        return titles;
    }

    // Built after the base class, so m_activities is ready when the window takes it.
    ActivityWindow m_window{m_activities};
};

TEST_F(ActivityDragTest, theSecondRowDraggedOntoTheEndMovesThereInTheRegistryAndTheList)
{
    ASSERT_EQ(shownOrder(), (QStringList{"Copy: c", "Copy: b", "Copy: a"}));
    // The drop position is a gap between rows, not a row: with three rows, 3 is the gap after the
    // last one.
    ASSERT_EQ(m_window.table()->dropRowAt(end()), 3);
    // The caller owns the data. Row 1 is "Copy: b", and the payload is that row number as text.
    const std::unique_ptr<QMimeData> data(m_window.table()->dragData(1));
    EXPECT_EQ(data->data(QStringLiteral("com.quillmast.activity-row")), QByteArray("1"));

    EXPECT_EQ(drop(end(), *data), Qt::MoveAction);

    // reorder(1, 3): the second of three goes last.
    EXPECT_EQ(registryOrder(), (QStringList{"Copy: c", "Copy: a", "Copy: b"}));
    EXPECT_EQ(shownOrder(), registryOrder());
}

TEST_F(ActivityDragTest, aRowDroppedAtTheTopEdgeOfAnotherGoesBeforeIt)
{
    // Two pixels below the top of row 0 counts as the gap before it, so row 2, "Copy: a", moves to
    // the front and c, b, a becomes a, c, b.
    const QRect first = m_window.table()->visualRect(m_window.table()->model()->index(0, 0));
    const std::unique_ptr<QMimeData> data(m_window.table()->dragData(2));
    EXPECT_EQ(drop(first.topLeft() + QPoint(20, 2), *data), Qt::MoveAction);
    EXPECT_EQ(shownOrder(), (QStringList{"Copy: a", "Copy: c", "Copy: b"}));
}

// One drag the table must refuse, either for what it carries or for where it is dropped. The name
// becomes part of the test's name, so it may hold only letters, digits and underscores.
struct RefusedDropCase
{
    const char* name;
    // What the drag carries, made for the window under test and another one.
    std::function<QMimeData*(ActivityTable& own, ActivityTable& other)> data;
    // True drops on the centre of the first row, false at the end of the list, a place where a
    // valid drag is accepted.
    bool overTheMiddleOfARow;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from ActivityDragTest.
class ActivityRefusedDropTest : public ActivityDragTest, public ::testing::WithParamInterface<RefusedDropCase>
{
};

TEST_P(ActivityRefusedDropTest, leavesTheOrderAsItWas)
{
    // Shares the registry with the window under test, so both list the same rows and a row number
    // alone can't tell them apart.
    ActivityWindow other(m_activities);
    const std::unique_ptr<QMimeData> data(GetParam().data(*m_window.table(), *other.table()));
    const QPoint at = GetParam().overTheMiddleOfARow
        ? m_window.table()->visualRect(m_window.table()->model()->index(0, 0)).center()
        : end();

    EXPECT_EQ(drop(at, *data), Qt::IgnoreAction);
    EXPECT_EQ(registryOrder(), (QStringList{"Copy: c", "Copy: b", "Copy: a"}));
    EXPECT_EQ(shownOrder(), registryOrder());
}

// The first three cases drop at a valid place with the wrong data; the last has valid data in the
// wrong place. A row from the other window and a hand-made "1" show that the format and the number
// aren't enough: the drag must come from this very table.
INSTANTIATE_TEST_SUITE_P(
    Drops, ActivityRefusedDropTest,
    ::testing::Values(RefusedDropCase{"aFile",
                                      [](ActivityTable&, ActivityTable&) {
                                          auto* data = new QMimeData;
                                          data->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"))});
                                          return data;
                                      },
                                      false},
                      RefusedDropCase{"aRowOfAnotherWindow",
                                      [](ActivityTable&, ActivityTable& other) { return other.dragData(1); },
                                      false},
                      RefusedDropCase{"aRowNumberFromAnotherApplication",
                                      [](ActivityTable&, ActivityTable&) {
                                          auto* data = new QMimeData;
                                          data->setData(QStringLiteral("com.quillmast.activity-row"), "1");
                                          return data;
                                      },
                                      false},
                      RefusedDropCase{"ontoARow",
                                      [](ActivityTable& own, ActivityTable&) { return own.dragData(1); },
                                      true}),
    [](const ::testing::TestParamInfo<RefusedDropCase>& info) { return std::string(info.param.name); });

// A window-modal dialog opens over the main window, which the Activity window overlaps.
TEST_F(ActivityWindowTest, aDialogOnTheMainWindowSendsTheActivityWindowBehindItUntilItCloses)
{
    QMainWindow main;
    main.setGeometry(100, 100, 800, 600);
    main.show();
    ActivityWindow activity(m_activities);
    activity.showCentred();
    // Moved after showCentred(), which picks a position of its own. At 200, 200 it lies over the
    // main window, which starts at 100, 100 and is 800 by 600.
    activity.move(200, 200);
    auto* avoidance = activity.findChild<PanelSheetAvoidance*>();
    ASSERT_NE(avoidance, nullptr);

    // On the heap because WA_DeleteOnClose has Qt delete it; the pointer must not be used after
    // close() below.
    auto* dialog = new QDialog(&main);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    ASSERT_EQ(dialog->windowModality(), Qt::WindowModal);
    // The activity window is only restacked below the main window, not hidden, so it has to stay
    // visible both now and after the dialog closes.
    EXPECT_EQ(avoidance->steppedBehind(), main.windowHandle());
    EXPECT_TRUE(activity.isVisible());

    dialog->close();
    EXPECT_EQ(avoidance->steppedBehind(), nullptr);
    EXPECT_TRUE(activity.isVisible());
}

TEST_F(ActivityWindowTest, aDialogOfAWindowItDoesNotOverlapLeavesTheActivityWindowWhereItIs)
{
    QMainWindow main;
    main.setGeometry(0, 0, 300, 200);
    main.show();
    ActivityWindow activity(m_activities);
    activity.show();
    // The main window spans 300 by 200 from the screen's corner, so at 900, 700 the two can't
    // overlap and the dialog gives no reason to step back.
    activity.move(900, 700);

    QDialog dialog(&main);
    dialog.open();
    EXPECT_EQ(activity.findChild<PanelSheetAvoidance*>()->steppedBehind(), nullptr);
}

}  // namespace
