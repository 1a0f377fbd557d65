/*
 * Drives the icon grid, the retro columns and the column browser with mouse and key events, and
 * checks that the pane's cursor, selection and folder agree with what the view shows. The usual
 * path is to fill a temporary folder, list it in a pane, show a view on that pane and then switch
 * the mode. The pane holds the state that outlives a mode change, so the checks read it rather
 * than the widgets wherever they can. Mode switches, folder loads and thumbnails finish in the
 * event loop and have to be waited for.
 */
#include "Quillmast/model/paneview/IconGridLayout.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/paneview/ColumnBrowserModel.h"
#include "Quillmast/ui/paneview/ColumnBrowserView.h"
#include "Quillmast/ui/paneview/IconCollectionView.h"
#include "Quillmast/ui/paneview/RetroColumnView.h"
#include "Quillmast/ui/theme/BuiltInThemes.h"
#include "Quillmast/ui/theme/ColorCodes.h"
#include "TessalCore/runtime/IoPool.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/Quillmast/ui/PaneViewFixture.h"

#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

using test::PaneViewFixture;

class PaneViewModesTest : public PaneViewFixture
{
protected:
    // Returns once the view reports the mode, so a caller can fetch that mode's widget straight
    // after. A failed assertion ends this helper only, not the test that called it.
    void showMode(ViewMode mode)
    {
        m_pane->setViewMode(mode);
        ASSERT_TRUE(QTest::qWaitFor([this, mode] { return m_view->viewMode() == mode; }));
    }

    // Twelve files and the parent entry: 13 tiles.
    void showTwelveFilesAsIcons()
    {
        // The numbers are padded to two digits, file00 to file11, so that sorting by name and by
        // number gives the same rows.
        for (int i = 0; i < 12; ++i)
            m_folder.file(QStringLiteral("file%1.txt").arg(i, 2, 10, QLatin1Char('0')));
        m_pane = listedPane(m_folder.path());
        m_view = shownView(*m_pane);
        showMode(ViewMode::icon);
    }

    // Reads the grid's own selection model, not the pane's, so that a test can compare the two. A
    // set is enough because the order of selection does not matter.
    QSet<int> gridSelection() const
    {
        QSet<int> rows;
        for (const QModelIndex& index : m_view->iconView()->selectionModel()->selectedIndexes())
            rows.insert(index.row());
        return rows;
    }

    // visualRect is in viewport coordinates, so the click has to go to the viewport and not to the
    // grid around it. Pending events are then run, so the caller reads the pane after queued work
    // from the click.
    void clickTile(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        IconCollectionView* grid = m_view->iconView();
        const QRect tile = grid->visualRect(grid->model()->index(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, tile.center());
        QCoreApplication::processEvents();
    }

    // The order matters at teardown: members are destroyed in reverse, so the view goes before the
    // pane it shows, and the pane before the folder it lists.
    test::TempDir m_folder;
    std::unique_ptr<PaneManager> m_pane;
    std::unique_ptr<PaneViewController> m_view;
};

// --- icon grid ---

TEST_F(PaneViewModesTest, TheIconGridPlacesTilesInRowsFromTheTopLeft)
{
    showTwelveFilesAsIcons();

    IconCollectionView* grid = m_view->iconView();
    ASSERT_EQ(grid->model()->rowCount(), 13);
    EXPECT_EQ(m_view->shownFileView(), grid);
    const int width = grid->viewport()->width();
    // With more than two tiles to a row, 13 tiles cover several columns as well as several rows,
    // so the loop below checks both directions of the layout.
    ASSERT_GT(IconGridLayout::tilesPerRow(width), 2);
    for (int row = 0; row < 13; ++row)
        EXPECT_EQ(grid->visualRect(grid->model()->index(row, 0)), IconGridLayout::frame(row, width)) << row;
}

TEST_F(PaneViewModesTest, ClicksInTheIconGridMoveThePanesCursorAndSelection)
{
    // Row 0 is the parent entry, so the five files take rows 1 to 5 and the clicks on 2 and 4 both
    // land on files.
    for (int i = 0; i < 5; ++i)
        m_folder.file(QStringLiteral("file%1.txt").arg(i));
    m_pane = listedPane(m_folder.path());
    m_view = shownView(*m_pane);
    showMode(ViewMode::icon);

    clickTile(2);
    EXPECT_EQ(m_pane->cursorIndex(), 2);
    EXPECT_EQ(m_pane->selectedIndices(), QSet<int>({2}));

    clickTile(4, Qt::ControlModifier);
    EXPECT_EQ(m_pane->selectedIndices(), QSet<int>({2, 4}));
    EXPECT_EQ(m_pane->cursorIndex(), 4);
    clickTile(2, Qt::ControlModifier);
    EXPECT_EQ(m_pane->selectedIndices(), QSet<int>({4})) << "deselecting one removes just that one";

    clickTile(0);
    EXPECT_EQ(m_pane->cursorIndex(), 0) << "the parent entry takes the cursor";
    EXPECT_TRUE(m_pane->selectedIndices().isEmpty()) << "but no selection";
    // The pane's selection is already empty here, while the grid's own may be cleared a little
    // later, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([this] { return gridSelection().isEmpty(); })) << "the grid shows the pane's";
}

TEST_F(PaneViewModesTest, ADoubleClickOnAFolderTileEntersIt)
{
    m_folder.mkdir(QStringLiteral("inner"));
    m_pane = listedPane(m_folder.path());
    m_view = shownView(*m_pane);
    showMode(ViewMode::icon);

    IconCollectionView* grid = m_view->iconView();
    const int row = rowOf(*m_pane, QStringLiteral("inner"));
    const QPoint center = grid->visualRect(grid->model()->index(row, 0)).center();
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, center);
    // Entering a folder is not finished when the double click returns, so the path is polled.
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return m_pane->currentPath() == m_folder.path() + QStringLiteral("/inner"); }));
}

TEST_F(PaneViewModesTest, ArrowsInTheIconGridMoveByARowAndByATileWithinTheTiles)
{
    showTwelveFilesAsIcons();
    IconCollectionView* grid = m_view->iconView();
    // The row length depends on the viewport's width, so the expected rows are worked out from it.
    // With 4 tiles to a row, Down goes from 1 to 5, Left to 4, Right to 5 and Up back to 1.
    const int columns = IconGridLayout::tilesPerRow(grid->viewport()->width());
    ASSERT_EQ(grid->model()->rowCount(), 13);
    ASSERT_GT(columns, 2);
    // There must be a tile right below tile 1, or Down would stop at the last tile and the first
    // check would test the wrong rule.
    ASSERT_LT(1 + columns, 13);
    m_pane->setCursorIndex(1);

    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(m_pane->cursorIndex(), 1 + columns);
    QTest::keyClick(grid, Qt::Key_Left);
    EXPECT_EQ(m_pane->cursorIndex(), columns);
    QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_EQ(m_pane->cursorIndex(), 1 + columns);
    QTest::keyClick(grid, Qt::Key_Up);
    EXPECT_EQ(m_pane->cursorIndex(), 1);
    // A whole row up from tile 1 would be a negative index, so the move is cut to 0.
    QTest::keyClick(grid, Qt::Key_Up);
    EXPECT_EQ(m_pane->cursorIndex(), 0) << "up from the first row stops at the first tile";
    QTest::keyClick(grid, Qt::Key_Left);
    EXPECT_EQ(m_pane->cursorIndex(), 0);

    // With at least 3 tiles to a row, a row down from 11 would be 14 or more, past the last index,
    // 12.
    m_pane->setCursorIndex(11);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(m_pane->cursorIndex(), 12) << "down past the last row stops at the last tile";
    QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_EQ(m_pane->cursorIndex(), 12);
    EXPECT_EQ(m_pane->currentPath(), m_folder.path()) << "no arrow leaves or enters a folder";
}

TEST_F(PaneViewModesTest, ShiftWithAnArrowInTheIconGridSelectsTheTileTheCursorLeaves)
{
    showTwelveFilesAsIcons();
    IconCollectionView* grid = m_view->iconView();
    const int columns = IconGridLayout::tilesPerRow(grid->viewport()->width());
    m_pane->setCursorIndex(1);

    // Each step selects the tile it starts from, not the one it reaches. With 4 tiles to a row,
    // Down selects 1 and goes to 5, then Right selects 5 and goes to 6, which stays unselected.
    QTest::keyClick(grid, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(grid, Qt::Key_Right, Qt::ShiftModifier);

    EXPECT_EQ(m_pane->cursorIndex(), 2 + columns);
    EXPECT_EQ(m_pane->selectedIndices(), QSet<int>({1, 1 + columns}));
}

TEST_F(PaneViewModesTest, PictureTilesShowTheirThumbnailOnceMade)
{
    // One solid colour stays the same when scaled down, so a single pixel can be compared exactly.
    QImage red(300, 300, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(m_folder.path() + QStringLiteral("/red.png")));
    m_pane = listedPane(m_folder.path());
    m_view = shownView(*m_pane);
    showMode(ViewMode::icon);

    IconCollectionView* grid = m_view->iconView();
    const QRect tile = grid->visualRect(grid->model()->index(rowOf(*m_pane, QStringLiteral("red.png")), 0));
    // The sample point is 28 points below the tile's top and halfway across, which lies in the
    // picture and clear of the name.
    const QPoint iconCenter(tile.center().x(), tile.top() + 4 + 24);
    // The viewport is grabbed again on each try, because the tile is repainted only when the
    // thumbnail is ready. The image is indexed with view points, which fits a device pixel ratio
    // of 1.
    EXPECT_TRUE(QTest::qWaitFor([grid, iconCenter] {
        return grid->viewport()->grab().toImage().pixelColor(iconCenter) == QColor(Qt::red);
    }));
}

// --- retro columns ---

class RetroColumnModeTest : public PaneViewModesTest
{
protected:
    // 44 files and the parent entry: 45 rows, 20 rows to a column.
    void SetUp() override
    {
        // With 20 rows to a column, 45 rows fill two columns and leave 5 rows in a third, so moves
        // by a column can be tried both within the list and past its end.
        for (int i = 0; i < 44; ++i)
            m_folder.file(QStringLiteral("file%1.txt").arg(i, 2, 10, QLatin1Char('0')));
        m_pane = listedPane(m_folder.path());
        m_view = shownView(*m_pane, QSize(450, 500));
        showMode(ViewMode::column);
        // Fetched only after the switch to column mode, and needed at once to work out the resize
        // below.
        m_retro = m_view->retroView();
        // The retro area grows to 410 points: 20 whole rows.
        m_view->resize(450, 500 + 410 - m_retro->height());
        // The layout follows the resize through the event loop, and the row numbers in these tests
        // hold only once it has 20 rows to a column.
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_retro->layout().rowsPerColumn() == 20; }));
        ASSERT_EQ(m_pane->filteredItems().size(), 45);
    }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(m_retro, Qt::Key(key), modifiers);
    }

    // Taken from m_view in SetUp, so it must not be used after that view is gone.
    RetroColumnView* m_retro = nullptr;
};

TEST_F(RetroColumnModeTest, ArrowsMoveByRowsAndByWholeColumns)
{
    EXPECT_EQ(m_view->shownFileView(), m_retro);
    // A column is 20 rows, so Right goes from 5 to 25. The next would be 45, which is cut to the
    // last row, 44, and Left from there gives 24.
    m_pane->setCursorIndex(5);
    press(Qt::Key_Right);
    EXPECT_EQ(m_pane->cursorIndex(), 25);
    press(Qt::Key_Right);
    EXPECT_EQ(m_pane->cursorIndex(), 44) << "the last row, not 45";
    // The three columns are 600 points wide together, so the largest offset is 600 less the
    // visible width: 150 for a view 450 points wide.
    EXPECT_EQ(m_retro->layout().scrollOffsetX, 600 - m_retro->width()) << "the last column flush right";
    press(Qt::Key_Left);
    EXPECT_EQ(m_pane->cursorIndex(), 24);
    press(Qt::Key_Home);
    EXPECT_EQ(m_pane->cursorIndex(), 0);
    EXPECT_EQ(m_retro->layout().scrollOffsetX, 0) << "the first column flush left";
    press(Qt::Key_G, Qt::ShiftModifier);
    EXPECT_EQ(m_pane->cursorIndex(), 44);
    press(Qt::Key_G);
    EXPECT_EQ(m_pane->cursorIndex(), 44) << "g alone does nothing";
}

TEST_F(RetroColumnModeTest, SpaceAndShiftToggleTheRowTheCursorLeaves)
{
    // Space toggles row 3 and steps down to 4. Shift with Up then toggles row 4 and steps back to
    // 3, which keeps its selection because only the row being left is toggled.
    m_pane->setCursorIndex(3);
    press(Qt::Key_Space);
    EXPECT_EQ(m_pane->selectedIndices(), QSet<int>({3}));
    EXPECT_EQ(m_pane->cursorIndex(), 4);
    press(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(m_pane->selectedIndices(), QSet<int>({3, 4}));
    EXPECT_EQ(m_pane->cursorIndex(), 3);
    press(Qt::Key_Escape);
    EXPECT_TRUE(m_pane->selectedIndices().isEmpty());
}

TEST_F(RetroColumnModeTest, AClickSelectsTheRowUnderThePointer)
{
    // Rows 0 to 19 fill the first column, so 21 is the second row of the second column. A hit test
    // that ignored the column would find row 1 instead.
    const QPointF second = m_retro->layout().frame(21).center();
    QTest::mouseClick(m_retro, Qt::LeftButton, Qt::NoModifier, second.toPoint());
    EXPECT_EQ(m_pane->cursorIndex(), 21);
    EXPECT_EQ(m_pane->selectedIndices(), QSet<int>({21}));
}

// The parameter interface is added by itself because the base fixture is already a Test; deriving
// from TestWithParam would bring in Test twice.
class RetroCursorThemeTest : public RetroColumnModeTest, public ::testing::WithParamInterface<QString>
{
};

// The cursor outline is what shows F8's target: read from the screen, it
// stands out from the cell in every built-in theme.
TEST_P(RetroCursorThemeTest, TheCursorOutlineIsReadableOnTheCell)
{
    ASSERT_TRUE(m_themes.setTheme(GetParam()));
    m_pane->setCursorIndex(3);
    QCoreApplication::processEvents();
    const QImage shot = m_retro->grab().toImage();
    // Gives a point halfway across a row's cell and one pixel below its top, where the outline
    // runs if the row has the cursor.
    const auto topEdge = [this](int row) {
        const QRectF cell = m_retro->layout().frame(row);
        return QPoint(int(cell.center().x()), int(cell.top()) + 1);
    };
    // Row 3 has the cursor and row 4 does not, so the same spot in both gives the outline and the
    // plain cell colour.
    const QColor outline = shot.pixelColor(topEdge(3));
    const QColor cell = shot.pixelColor(topEdge(4));
    EXPECT_GE(ColorCodes::contrastRatio(outline, cell), 3.0)
        << outline.name().toStdString() << " on " << cell.name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(BuiltIn, RetroCursorThemeTest, ::testing::ValuesIn(BuiltInThemes::ids()),
                         [](const ::testing::TestParamInfo<QString>& info) {
                             // GoogleTest allows no hyphen in a parameter name, so the two ids
                             // that contain one are replaced by a single word. A new theme id with
                             // a hyphen needs its own case here.
                             return info.param.toStdString() == "cobalt-commander" ? std::string("cobalt")
                                 : info.param.toStdString() == "nightjar-commander"
                                 ? std::string("nightjar")
                                 : info.param.toStdString();
                         });

// --- column browser ---

class ColumnBrowserModeTest : public PaneViewModesTest
{
protected:
    // Leaves the pane in the top folder with the browser already synced to it. The tree below is
    // two folders deep: sub holds deeper and other.txt, and deeper holds leaf.txt.
    void SetUp() override
    {
        m_folder.file(QStringLiteral("top.txt"));
        m_folder.file(QStringLiteral("sub/deeper/leaf.txt"));
        m_folder.file(QStringLiteral("sub/other.txt"));
        m_pane = listedPane(m_folder.path());
        m_view = shownView(*m_pane);
        showMode(ViewMode::columnBrowser);
        m_browser = m_view->columnBrowser();
        // The pointer can be null when the browser is not in use, so it is checked before the wait
        // below reads its current index.
        ASSERT_TRUE(m_browser);
        ASSERT_TRUE(waitForBrowserAt(m_folder.path()));
    }

    // The folders load on a worker, so the browser's current item reaches the path some time after
    // the pane does. Returns false if it never gets there within the wait.
    bool waitForBrowserAt(const QString& path)
    {
        return QTest::qWaitFor([this, path] {
            return m_browser->currentIndex().data(ColumnBrowserModel::PathRole).toString() == path;
        });
    }

    // The pane in "sub/deeper", its folder chain wider than the pane.
    bool browseDeeperInANarrowPane()
    {
        // The resize comes before the navigation, so the browser is already narrow when it has to
        // bring the deeper folder into view.
        m_view->resize(430, 400);
        const QString deeper = m_folder.path() + QStringLiteral("/sub/deeper");
        QCoro::waitFor(m_pane->navigate(deeper));
        if (!waitForBrowserAt(deeper))
            return false;
        // The current item may change before the scroll has settled, so pending events are run
        // before a caller reads the offset.
        QCoreApplication::processEvents();
        return true;
    }

    ColumnBrowserView* m_browser = nullptr;
};

TEST_F(ColumnBrowserModeTest, FollowsThePanesFolder)
{
    EXPECT_EQ(m_view->shownFileView(), m_browser);
    QCoro::waitFor(m_pane->navigate(m_folder.path() + QStringLiteral("/sub")));
    EXPECT_TRUE(waitForBrowserAt(m_folder.path() + QStringLiteral("/sub")));
    // The selection stays unset because nothing was clicked in the browser; following the pane
    // alone must not create one.
    EXPECT_FALSE(m_pane->columnBrowserSelection());
}

TEST_F(ColumnBrowserModeTest, AClickMovesThePaneIntoTheItemsFolderAndSelectsIt)
{
    // The pane starts one level below the file to be clicked, so the click has to change the
    // folder as well as the selection.
    QCoro::waitFor(m_pane->navigate(m_folder.path() + QStringLiteral("/sub/deeper")));
    ASSERT_TRUE(waitForBrowserAt(m_folder.path() + QStringLiteral("/sub/deeper")));
    const QString other = m_folder.path() + QStringLiteral("/sub/other.txt");

    // A real click in the column of sub.
    const QModelIndex index = m_browser->browserModel()->indexOf(other);
    ASSERT_TRUE(index.isValid());
    QAbstractItemView* column = nullptr;
    // The browser has one item view per column. The right one is rooted at the file's parent
    // folder, and hidden views are skipped because a click needs one on screen.
    for (QAbstractItemView* view : m_browser->findChildren<QAbstractItemView*>()) {
        if (view->rootIndex() == index.parent() && view->isVisible())
            column = view;
    }
    ASSERT_TRUE(column);
    QTest::mouseClick(column->viewport(), Qt::LeftButton, Qt::NoModifier, column->visualRect(index).center());

    // The browser's selection is there as soon as the click returns, whereas the folder's listing,
    // cursor and row selection are waited for below.
    ASSERT_TRUE(m_pane->columnBrowserSelection());
    EXPECT_EQ(m_pane->columnBrowserSelection()->first().path(), other);
    // The row is negative until the listing of sub has arrived, so the path and the row number are
    // read only after this wait.
    ASSERT_TRUE(QTest::qWaitFor([this] { return rowOf(*m_pane, QStringLiteral("other.txt")) >= 0; }));
    EXPECT_EQ(m_pane->currentPath(), m_folder.path() + QStringLiteral("/sub"));
    const int row = rowOf(*m_pane, QStringLiteral("other.txt"));
    EXPECT_TRUE(QTest::qWaitFor([this, row] { return m_pane->cursorIndex() == row; }));
    EXPECT_EQ(m_pane->selectedIndices(), QSet<int>({row}));
}

TEST_F(ColumnBrowserModeTest, ClickingAFolderSelectsItInItsParentWithoutNavigatingThere)
{
    // The spy starts before the click, and its count is read after the cursor has moved, so a path
    // change made on the way would be counted.
    QSignalSpy moves(m_pane.get(), &PaneManager::currentPathChanged);
    m_browser->itemClicked(m_folder.path() + QStringLiteral("/sub"));
    const int row = rowOf(*m_pane, QStringLiteral("sub"));
    EXPECT_TRUE(QTest::qWaitFor([this, row] { return m_pane->cursorIndex() == row; }));
    EXPECT_EQ(m_pane->selectedIndices(), QSet<int>({row}));
    EXPECT_EQ(moves.count(), 0) << "already in the folder";
}

TEST_F(ColumnBrowserModeTest, ADoubleClickOnAFolderEntersIt)
{
    m_browser->itemDoubleClicked(m_folder.path() + QStringLiteral("/sub"));
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return m_pane->currentPath() == m_folder.path() + QStringLiteral("/sub"); }));
}

TEST_F(ColumnBrowserModeTest, ScrollsByWholeColumnsSoNoneIsCutAtTheLeft)
{
    ASSERT_TRUE(browseDeeperInANarrowPane());

    const int offset = m_browser->horizontalScrollBar()->value();
    EXPECT_GT(offset, 0) << "the folder chain is wider than the pane";
    // The running sum of the widths gives each column's left edge. Widths of 200, 200 and 200 give
    // 0, 200, 400 and 600, so an offset of 200 would pass and 150 would fail.
    QList<int> edges{0};
    for (const int width : m_browser->columnWidths())
        edges.append(edges.last() + width);
    EXPECT_TRUE(edges.contains(offset)) << offset << " is inside a column";
}

// Where the folder chain is wider than the pane, the view scrolls to the
// folder; the folder's own column shows its items and the folder is the
// row selected in its parent's column.
TEST_F(ColumnBrowserModeTest, AfterAScrollTheFoldersColumnShowsAndItsRowIsSelected)
{
    ASSERT_TRUE(browseDeeperInANarrowPane());

    const QModelIndex current = m_browser->currentIndex();
    QAbstractItemView* own = nullptr;
    QAbstractItemView* parent = nullptr;
    // A column is known by its root: the folder's own column is rooted at the current index, and
    // the column that lists the folder at that index's parent.
    for (QAbstractItemView* column : m_browser->findChildren<QAbstractItemView*>()) {
        if (column->rootIndex() == current)
            own = column;
        else if (column->rootIndex() == current.parent())
            parent = column;
    }
    ASSERT_TRUE(own && parent);
    EXPECT_TRUE(own->isVisible()) << "the column of leaf.txt";
    // The only row is leaf.txt, so the folder's contents have been loaded and not just an empty
    // column shown.
    EXPECT_EQ(own->model()->rowCount(own->rootIndex()), 1);
    EXPECT_TRUE(parent->selectionModel()->isSelected(current));
}

// The sync follows the tree's signal: a browser gone mid-sync leaves no load
// waiting (a sanitizer build reports any frame left suspended).
TEST_F(ColumnBrowserModeTest, ABrowserThatGoesWhileItsFoldersLoadLeavesNothingWaiting)
{
    // This browser is separate from the one in m_view, so the test can destroy it at a chosen
    // moment.
    auto browser = std::make_unique<ColumnBrowserView>(*m_pane);
    QSignalSpy synced(browser.get(), &ColumnBrowserView::synced);
    browser->rebuild();
    // No signal yet means that the load is still under way, so the reset below really happens in
    // the middle of it.
    ASSERT_EQ(synced.count(), 0) << "the folders are read on a worker";
    browser.reset();
    // The worker has to finish first, and only then are events run, so that results it posted are
    // delivered after the browser is gone.
    ioPool()->waitForDone();
    QCoreApplication::processEvents();

    // A second browser on the same pane has to complete its sync, which shows that the abandoned
    // load blocks nothing.
    ColumnBrowserView again(*m_pane);
    QSignalSpy syncedAgain(&again, &ColumnBrowserView::synced);
    again.rebuild();
    EXPECT_TRUE(syncedAgain.wait(60000));
}

TEST_F(PaneViewModesTest, AServerPaneShowsTheListForTheColumnBrowser)
{
    auto server = std::make_shared<test::FakeListingProvider>();
    server->setFolder(QStringLiteral("/data"), test::FakeFolder{{test::fileItem(QStringLiteral("a.txt"))}});
    m_pane = makePane(server, QStringLiteral("/data"));
    // The listing is complete before the view is made, so the view starts with the server's items.
    QCoro::waitFor(m_pane->refresh());
    m_view = shownView(*m_pane);
    // The view still reports the column browser as its mode, or this wait would fail; only the
    // widget shown is the table.
    showMode(ViewMode::columnBrowser);

    EXPECT_EQ(m_view->shownFileView(), m_view->tableView());
    EXPECT_EQ(m_view->columnBrowser(), nullptr);
}

// --- switching ---

class ViewModeSwitchTest : public PaneViewModesTest, public ::testing::WithParamInterface<ViewMode>
{
};

TEST_P(ViewModeSwitchTest, KeepsTheCursorAndSelection)
{
    for (int i = 0; i < 8; ++i)
        m_folder.file(QStringLiteral("file%1.txt").arg(i));
    m_pane = listedPane(m_folder.path());
    m_view = shownView(*m_pane);
    // Cursor and selection are set while the list is showing, so a new view that starts with its
    // own defaults would overwrite them. Rows 3 and 5 are both files, as the parent entry is row
    // 0.
    m_pane->setCursorIndex(3);
    m_pane->setSelectedIndices({3, 5});

    showMode(GetParam());
    // Signals the new view has queued are delivered here, so a late change to the pane would show
    // up in the checks below.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_pane->cursorIndex(), 3);
    EXPECT_EQ(m_pane->selectedIndices(), QSet<int>({3, 5}));
    if (GetParam() == ViewMode::icon)
        EXPECT_TRUE(QTest::qWaitFor([this] { return gridSelection() == QSet<int>({3, 5}); }));

    // Going back to the list is checked too, since leaving a mode could disturb the pane just as
    // entering it could.
    showMode(ViewMode::list);
    EXPECT_EQ(m_view->shownFileView(), m_view->tableView());
    EXPECT_EQ(m_pane->cursorIndex(), 3);
    EXPECT_EQ(m_pane->selectedIndices(), QSet<int>({3, 5}));
}

// The list is not among the values because each case starts in it and returns to it.
INSTANTIATE_TEST_SUITE_P(Modes, ViewModeSwitchTest,
                         ::testing::Values(ViewMode::icon, ViewMode::column, ViewMode::columnBrowser));

}  // namespace
