/*
 * Checks how a pane view keeps its table in step with the pane's listing, cursor, selection and
 * columns. The fixture builds a real folder, lists it in a pane and shows a view on it; a test
 * then changes the pane and looks at what the view's table model reports. Changes reach the model
 * through queued calls, so a test has to run the event loop between the change and the check.
 * Signal spies on the model tell a refresh of single rows from a full reset. The click and
 * scrolling tests drive the table widget itself.
 */
#include "Quillmast/model/feedback/PerfStats.h"
#include "Quillmast/model/paneview/ListViewSettings.h"
#include "Quillmast/ui/pane/FileTableModel.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "tests/Quillmast/ui/PaneViewFixture.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace paneViewControllerTest {

namespace {

using test::PaneViewFixture;

class PaneViewControllerTest : public PaneViewFixture
{
protected:
    void SetUp() override
    {
        m_folder.file(QStringLiteral("alpha.txt"), "hello");
        m_folder.file(QStringLiteral("beta.txt"));
        m_folder.mkdir(QStringLiteral("gamma"));
        // With the parent entry this makes 24 rows: 0 is "[..]", 1 "gamma", 2 "alpha.txt", 3
        // "beta.txt" and 4 to 23 "file00.dat" to "file19.dat". The two-digit padding keeps number
        // order and name order the same. The row numbers in the tests rest on this layout.
        for (int i = 0; i < 20; ++i)
            m_folder.file(QStringLiteral("file%1.dat").arg(i, 2, 10, QLatin1Char('0')));
        m_pane = listedPane(m_folder.path());
        m_view = shownView(*m_pane);
    }

    // Runs the event loop several times, since a queued call may itself queue another one that a
    // single pass need not reach.
    static void runQueuedCalls()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    test::TempDir m_folder;
    // The view is built on this pane, so the pane is declared first and destroyed after the view.
    std::unique_ptr<PaneManager> m_pane;
    std::unique_ptr<PaneViewController> m_view;
};

TEST_F(PaneViewControllerTest, ShowsTheFolderRowsInTheModelOrder)
{
    ASSERT_EQ(m_view->tableModel()->rowCount(), 24);
    EXPECT_EQ(cellText(*m_view, 0, FileColumn::name), QStringLiteral("[..]"));
    EXPECT_EQ(cellText(*m_view, 0, FileColumn::size), QString()) << "the parent row shows only its name";
    EXPECT_EQ(cellText(*m_view, 1, FileColumn::name), QStringLiteral("gamma"));
    EXPECT_EQ(cellText(*m_view, 2, FileColumn::name), QStringLiteral("alpha.txt"));
    EXPECT_EQ(cellText(*m_view, 2, FileColumn::size), QStringLiteral("5 bytes"));
    EXPECT_EQ(cellText(*m_view, 2, FileColumn::permissions).size(), 10);
    EXPECT_EQ(m_view->tableModel()->columns(),
              QList<FileColumn>({FileColumn::icon, FileColumn::git, FileColumn::name, FileColumn::size,
                                 FileColumn::date, FileColumn::permissions}));
}

TEST_F(PaneViewControllerTest, TenCursorMovesRefreshRowsWithoutAReload)
{
    // Settles the cursor on row 0 before the spies exist, so the signals of this first move aren't
    // counted.
    m_pane->moveCursorTo(0);
    runQueuedCalls();
    QSignalSpy resets(m_view->tableModel(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(m_view->tableModel(), &QAbstractItemModel::dataChanged);

    // No events run inside the loop, so the ten moves are gathered into one refresh: rows 1 to 9
    // are passed over, and only row 0, which loses the cursor, and row 10, which gains it, are
    // announced.
    for (int i = 0; i < 10; ++i)
        m_pane->moveCursor(1, false);
    runQueuedCalls();

    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(changes.count(), 2) << "one pass redraws the old and the new cursor row";
    EXPECT_EQ(changes.at(0).at(0).toModelIndex().row(), 0);
    EXPECT_EQ(changes.at(1).at(0).toModelIndex().row(), 10);
    EXPECT_EQ(m_view->tableModel()->rendered().cursor(), 10);
    EXPECT_TRUE(m_view->tableModel()->index(10, 0).data(FileTableModel::CursorRole).toBool());
    EXPECT_TRUE(PerfStats::rowRefreshMs());
}

TEST_F(PaneViewControllerTest, SelectingRowsRedrawsOnlyThoseRows)
{
    // Row 3 lies outside the rows selected below, and its redraw is done before the spy starts, so
    // the cursor adds no signal of its own.
    m_pane->moveCursorTo(3);
    runQueuedCalls();
    QSignalSpy changes(m_view->tableModel(), &QAbstractItemModel::dataChanged);

    m_pane->setSelectedIndices({5, 6, 7});
    runQueuedCalls();

    ASSERT_EQ(changes.count(), 1) << "neighbouring rows go out as one range";
    EXPECT_EQ(changes.at(0).at(0).toModelIndex().row(), 5);
    EXPECT_EQ(changes.at(0).at(1).toModelIndex().row(), 7);
    EXPECT_TRUE(m_view->tableModel()->index(6, 2).data(FileTableModel::SelectedRole).toBool());
}

TEST_F(PaneViewControllerTest, ANewListingAmongCursorMovesIsOneFullReload)
{
    QSignalSpy resets(m_view->tableModel(), &QAbstractItemModel::modelReset);
    QList<FileItem> listing = m_pane->items();
    listing.append(FileItem::from(m_folder.file(QStringLiteral("zeta.txt"))));

    // Cursor moves stand before and after the new listing and no events run in between, so the
    // reload has to take in all of it: one reset, with the last cursor position already in the
    // model.
    m_pane->moveCursor(1, false);
    m_pane->setItems(listing);
    m_pane->applySortAndFilter();
    m_pane->moveCursor(1, false);
    runQueuedCalls();

    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(m_view->tableModel()->rowCount(), 25);
    EXPECT_EQ(rowNamed(*m_view, QStringLiteral("zeta.txt")), 24);
    EXPECT_EQ(m_view->tableModel()->rendered().cursor(), m_pane->cursorIndex());
    EXPECT_TRUE(PerfStats::reloadMs());
}

TEST_F(PaneViewControllerTest, FlatViewShowsLocationInThisPaneOnlyAndSavesNothing)
{
    m_folder.file(QStringLiteral("gamma/inner.txt"));
    auto otherPane = listedPane(m_folder.path(), PaneSide::right);
    auto otherView = shownView(*otherPane);
    // The stored column setup is read both as text and as bytes, so a write in either form shows
    // up in the comparison further down.
    const std::optional<QString> storedBefore = m_defaults.string(ColumnConfiguration::defaultsKey);
    const std::optional<QByteArray> dataBefore = m_defaults.data(ColumnConfiguration::defaultsKey);

    m_pane->setFlatViewMode(FlatViewMode::mixed);
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return m_view->tableModel()->section(FileColumn::relativePath) >= 0; }));
    ASSERT_TRUE(QTest::qWaitFor([this] { return rowNamed(*m_view, QStringLiteral("inner.txt")) >= 0; }));
    EXPECT_EQ(cellText(*m_view, rowNamed(*m_view, QStringLiteral("inner.txt")), FileColumn::relativePath),
              QStringLiteral("gamma"));
    EXPECT_FALSE(m_columns.isVisible(FileColumn::relativePath));
    EXPECT_EQ(otherView->tableModel()->section(FileColumn::relativePath), -1);
    EXPECT_EQ(m_defaults.string(ColumnConfiguration::defaultsKey), storedBefore);
    EXPECT_EQ(m_defaults.data(ColumnConfiguration::defaultsKey), dataBefore);

    m_pane->setFlatViewMode(FlatViewMode::off);
    EXPECT_TRUE(
        QTest::qWaitFor([this] { return m_view->tableModel()->section(FileColumn::relativePath) < 0; }));
}

struct ClickCase
{
    const char* name;
    // An invalid QVariant stands for a setting that isn't stored; the value "no" is text, not a
    // bool, and leaves switching on.
    QVariant stored;
    int announcements;
};

class PaneViewClick : public PaneViewControllerTest, public ::testing::WithParamInterface<ClickCase>
{
};

TEST_P(PaneViewClick, ALeftClickAnnouncesThePaneUnlessSwitchingIsOff)
{
    m_defaults.set(ListViewSettings::clickToSwitchPaneKey, GetParam().stored);
    test::NotificationCounter clicks(m_center, FileTableView::paneDidReceiveClick, m_pane.get());
    FileTableView& table = *m_view->tableView();

    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, QPoint(60, table.rowViewportPosition(2) + 5));

    EXPECT_EQ(clicks.count(), GetParam().announcements);
}

INSTANTIATE_TEST_SUITE_P(Settings, PaneViewClick,
                         ::testing::Values(ClickCase{"absent", QVariant(), 1},
                                           ClickCase{"on", QVariant(true), 1},
                                           ClickCase{"off", QVariant(false), 0},
                                           ClickCase{"text", QVariant(QStringLiteral("no")), 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PaneViewControllerTest, ScrollingFollowsTheCursorAndTheKeyboardOperations)
{
    // At 120 pixels high the 24 rows don't fit, which the scrolling below depends on.
    m_view->resize(600, 120);
    QCoreApplication::processEvents();
    FileTableView& table = *m_view->tableView();

    m_pane->moveCursorTo(22);
    runQueuedCalls();
    const PaneViewController::RowRange shown = m_view->visibleRowRange();
    EXPECT_LE(shown.first, 22);
    EXPECT_GE(shown.last, 22);

    m_pane->moveCursorTo(0);
    runQueuedCalls();
    m_view->scrollCursorToTop();
    EXPECT_EQ(table.verticalScrollBar()->value(), 0);
    m_view->scrollByLines(-5);
    EXPECT_EQ(table.verticalScrollBar()->value(), 0);
    // The scroll bar counts pixels here: three lines are three row heights.
    m_view->scrollByLines(3);
    EXPECT_EQ(table.verticalScrollBar()->value(), 3 * table.rowHeight(0));
}

}  // namespace

}  // namespace paneViewControllerTest
