/*
 * Checks what mouse input on a pane's file list does to the cursor, the selection, the folder
 * shown and the files opened. Events are sent to the table's viewport, the view turns them into
 * changes of the pane, and the tests read the result back from the pane. Rows are looked up by
 * file name in the table, so the click helper waits until the table shows the pane's rows again.
 * Double clicks that must open nothing call the view's handlers directly, because they need exact
 * times. A table of cases at the end covers single left clicks with modifiers.
 */
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/ui/pane/FileTableModel.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/PaneViewController.h"
#include "tests/Quillmast/ui/PaneViewFixture.h"
#include "tests/support/QtPrinters.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace {

// A shown list of a folder holding the folder "sub" and the files "a.txt"
// to "d.txt", below the parent entry.
class RowMouseTest : public test::PaneViewFixture
{
protected:
    // Gives the rows 0 "[..]", 1 "sub", 2 "a.txt", 3 "b.txt", 4 "c.txt" and 5 "d.txt".
    void SetUp() override
    {
        m_folder.mkdir("sub");
        for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"})
            m_folder.file(QString::fromLatin1(name), "x");
        m_pane = listedPane(m_folder.path());
        m_view = shownView(*m_pane);
    }

    FileTableView* table() const { return m_view->tableView(); }
    int row(const char* name) const { return rowNamed(*m_view, QString::fromLatin1(name)); }
    // In viewport coordinates, so the point is right only for the current scroll position and the
    // current rows.
    QPoint centreOf(int row) const
    {
        return QPoint(40, table()->rowViewportPosition(row) + table()->rowHeight(row) / 2);
    }
    void click(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, modifiers, centreOf(row));
        ASSERT_TRUE(waitForRows(*m_view));
    }
    QSet<int> selection() const { return m_pane->selectedIndices(); }
    // As a mouse delivers it: a click, then the second press as a double click.
    void doubleClick(int row)
    {
        // Doesn't wait for the rows as click() does, since the double click may already replace
        // the listing.
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(row));
        QTest::mouseDClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(row));
    }

    test::TempDir m_folder;
    std::unique_ptr<PaneManager> m_pane;
    std::unique_ptr<PaneViewController> m_view;
};

TEST_F(RowMouseTest, APlainClickSelectsJustThatRowAndMovesTheCursor)
{
    click(row("b.txt"));
    EXPECT_EQ(m_pane->cursorIndex(), row("b.txt"));
    EXPECT_EQ(selection(), QSet<int>{row("b.txt")});

    click(row("d.txt"));
    EXPECT_EQ(selection(), QSet<int>{row("d.txt")});

    // The parent entry takes the cursor and empties the selection.
    click(0);
    ASSERT_TRUE(m_pane->filteredItems().at(0).isParentDirectoryEntry());
    EXPECT_EQ(m_pane->cursorIndex(), 0);
    EXPECT_TRUE(selection().isEmpty());
}

TEST_F(RowMouseTest, CtrlTogglesAndShiftAddsTheRangeFromTheCursor)
{
    click(row("a.txt"));
    click(row("c.txt"), Qt::ControlModifier);
    EXPECT_EQ(selection(), (QSet<int>{row("a.txt"), row("c.txt")}));
    // Ctrl takes the row out of the selection, yet the cursor still goes there. The Shift click
    // below therefore starts at "a.txt", not at the selected "c.txt", and adds rows 2 to 5.
    click(row("a.txt"), Qt::ControlModifier);
    EXPECT_EQ(selection(), QSet<int>{row("c.txt")});
    EXPECT_EQ(m_pane->cursorIndex(), row("a.txt"));

    click(row("d.txt"), Qt::ShiftModifier);
    EXPECT_EQ(selection(), (QSet<int>{row("a.txt"), row("b.txt"), row("c.txt"), row("d.txt")}));
    EXPECT_EQ(m_pane->cursorIndex(), row("d.txt"));
}

TEST_F(RowMouseTest, APlainPressInsideASelectionWaitsForTheRelease)
{
    m_pane->setSelectedIndices({row("b.txt"), row("c.txt")});
    ASSERT_TRUE(waitForRows(*m_view));
    // A press on a selected row leaves both rows selected; only the release on the same row cuts
    // the selection down to it. Acting on the press would break up the selection before it is
    // known whether the mouse moves.
    QTest::mousePress(table()->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(row("c.txt")));
    EXPECT_EQ(selection(), (QSet<int>{row("b.txt"), row("c.txt")}));
    QTest::mouseRelease(table()->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(row("c.txt")));
    EXPECT_EQ(selection(), QSet<int>{row("c.txt")});
    EXPECT_EQ(m_pane->cursorIndex(), row("c.txt"));
}

TEST_F(RowMouseTest, TheOnlyHighlightIsThePanes)
{
    click(row("a.txt"));
    click(row("c.txt"), Qt::ShiftModifier);
    EXPECT_EQ(selection().size(), 3);
    // Qt's own row selection only mirrors the pane's for accessibility
    // clients and paints nothing.
    EXPECT_EQ(table()->selectionModel()->selectedRows().size(), 3);
    // Qt picks the colour group by whether the window is active, so both have to be transparent.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        EXPECT_EQ(table()->palette().color(group, QPalette::Highlight).alpha(), 0);
}

TEST_F(RowMouseTest, ADoubleClickOnAFolderEntersIt)
{
    const QString sub = m_folder("sub");
    doubleClick(row("sub"));
    // The path may change before the listing has arrived, so the wait needs both conditions.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_pane->currentPath() == sub && !m_pane->isLoading(); }));
}

TEST_F(RowMouseTest, ADoubleClickOnTheParentEntryGoesUp)
{
    const QString parent = m_pane->filteredItems().at(0).path();
    doubleClick(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_pane->currentPath() == parent && !m_pane->isLoading(); }));
}

TEST_F(RowMouseTest, ADoubleClickOpensOnlyTheRowItsFirstClickHit)
{
    const QString start = m_pane->currentPath();
    const quint64 time = 1000;
    // The first click hits a file and the second a folder 100 ms later: quick enough, but on
    // another row, so nothing opens.
    m_view->tableViewClicked(row("a.txt"), Qt::NoModifier, time);
    m_view->tableViewDoubleClicked(row("sub"), time + 100);
    // Too late after the first click on the same row.
    m_view->tableViewClicked(row("sub"), Qt::NoModifier, time);
    // The time is passed in, so no real waiting is needed. With an interval of 400 ms the second
    // click would come 701 ms after the first, beyond what still counts as a pair.
    m_view->tableViewDoubleClicked(row("sub"), time + QApplication::doubleClickInterval() + 301);
    // Opening "sub" would change the path or start loading; running the events first lets either
    // one show.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_pane->currentPath(), start);
    EXPECT_FALSE(m_pane->isLoading());
}

TEST_F(RowMouseTest, ADoubleClickedFileGoesToTheOpener)
{
    QList<ItemOpening> openings;
    QObject::connect(m_view.get(), &PaneViewController::openRequested,
                     [&](ItemOpening opening, const FileItem&) { openings.append(opening); });
    doubleClick(row("b.txt"));
    EXPECT_EQ(openings, QList<ItemOpening>{ItemOpening::openWithDefaultApp});
}

TEST_F(RowMouseTest, TheMousesBackAndForwardButtonsMoveThroughTheHistory)
{
    const QString start = m_pane->currentPath();
    QCoro::waitFor(m_pane->navigate(m_folder("sub")));
    ASSERT_TRUE(waitForRows(*m_view));
    QTest::mouseClick(table()->viewport(), Qt::BackButton, Qt::NoModifier, QPoint(40, 10));
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_pane->currentPath() == start && !m_pane->isLoading(); }));
    // Back has to come first, as it leaves the entry that Forward returns to.
    QTest::mouseClick(table()->viewport(), Qt::ForwardButton, Qt::NoModifier, QPoint(40, 10));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return m_pane->currentPath() == m_folder("sub") && !m_pane->isLoading(); }));
}

TEST_F(RowMouseTest, WithRightClickSelectsTheRightButtonTogglesAndPaints)
{
    m_defaults.set(QStringLiteral("rightClickSelects"), true);
    QTest::mouseClick(table()->viewport(), Qt::RightButton, Qt::NoModifier, centreOf(row("b.txt")));
    EXPECT_EQ(selection(), QSet<int>{row("b.txt")});
    EXPECT_EQ(m_pane->cursorIndex(), row("b.txt"));

    // The pointer jumps from the first row to the last in one move, so the rows between must be
    // filled in. "b.txt" is already selected and stays so: the drag adds rows instead of toggling
    // each one.
    QTest::mousePress(table()->viewport(), Qt::RightButton, Qt::NoModifier, centreOf(row("a.txt")));
    QTest::mouseMove(table()->viewport(), centreOf(row("d.txt")));
    QTest::mouseRelease(table()->viewport(), Qt::RightButton, Qt::NoModifier, centreOf(row("d.txt")));
    EXPECT_EQ(selection(), (QSet<int>{row("a.txt"), row("b.txt"), row("c.txt"), row("d.txt")}));

    // Held still, the press goes to the menu with the selection as it was.
    table()->setRightButtonHoldDelay(std::chrono::milliseconds(0));
    QTest::mousePress(table()->viewport(), Qt::RightButton, Qt::NoModifier, centreOf(row("sub")));
    // Checked before the event loop runs: the press has selected "sub", and the hold delay of 0
    // takes that back only once events are processed.
    EXPECT_TRUE(selection().contains(row("sub")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !selection().contains(row("sub")); }));
    QTest::mouseRelease(table()->viewport(), Qt::RightButton, Qt::NoModifier, centreOf(row("sub")));
    EXPECT_EQ(selection().size(), 4);
}

TEST_F(RowMouseTest, WithoutRightClickSelectsTheRightButtonLeavesTheSelection)
{
    click(row("a.txt"));
    QTest::mouseClick(table()->viewport(), Qt::RightButton, Qt::NoModifier, centreOf(row("c.txt")));
    EXPECT_EQ(selection(), QSet<int>{row("a.txt")});
}

// One click on a shown list, from a given cursor and selection.
struct ClickCase
{
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    const char* cursor;
    QStringList selected;
    const char* clicked;
    Qt::KeyboardModifiers modifiers;
    QStringList expectedSelection;
    const char* expectedCursor;
};

class RowClickTableTest : public RowMouseTest, public ::testing::WithParamInterface<ClickCase>
{
protected:
    // "[..]" names the parent entry.
    int rowNamedOrParent(const char* name) const { return QByteArray(name) == "[..]" ? 0 : row(name); }
    QSet<int> rows(const QStringList& names) const
    {
        QSet<int> result;
        for (const QString& name : names)
            result.insert(rowNamedOrParent(name.toUtf8().constData()));
        return result;
    }
};

TEST_P(RowClickTableTest, MovesTheCursorAndChangesTheSelectionAsTheModifiersSay)
{
    const ClickCase& c = GetParam();
    m_pane->setCursorIndex(rowNamedOrParent(c.cursor));
    m_pane->setSelectedIndices(rows(c.selected));
    // The click is aimed by row positions in the table, so the table must have caught up with the
    // pane first.
    ASSERT_TRUE(waitForRows(*m_view));
    click(rowNamedOrParent(c.clicked), c.modifiers);
    EXPECT_EQ(selection(), rows(c.expectedSelection));
    EXPECT_EQ(m_pane->cursorIndex(), rowNamedOrParent(c.expectedCursor));
}

// Shift takes in the rows from the cursor to the clicked one and keeps what was selected: with the
// cursor on row 2 and row 5 selected, a click on row 4 gives rows 2 to 5. The parent entry stays
// out: from row 0 to row 2 only rows 1 and 2 are added. With Shift and Ctrl together, Shift
// decides.
INSTANTIATE_TEST_SUITE_P(
    Clicks, RowClickTableTest,
    ::testing::Values(
        ClickCase{"plainOnAFile", "a.txt", {"b.txt", "c.txt"}, "d.txt", Qt::NoModifier, {"d.txt"}, "d.txt"},
        ClickCase{"plainOnTheParentEntry", "a.txt", {"b.txt"}, "[..]", Qt::NoModifier, {}, "[..]"},
        ClickCase{
            "ctrlAddsARow", "a.txt", {"a.txt"}, "c.txt", Qt::ControlModifier, {"a.txt", "c.txt"}, "c.txt"},
        ClickCase{
            "ctrlRemovesARow", "a.txt", {"a.txt", "b.txt"}, "b.txt", Qt::ControlModifier, {"a.txt"}, "b.txt"},
        ClickCase{"ctrlOnTheParentEntryOnlyMovesTheCursor",
                  "b.txt",
                  {"b.txt"},
                  "[..]",
                  Qt::ControlModifier,
                  {"b.txt"},
                  "[..]"},
        ClickCase{"shiftAddsTheRangeAndNeverRemoves",
                  "a.txt",
                  {"d.txt"},
                  "c.txt",
                  Qt::ShiftModifier,
                  {"a.txt", "b.txt", "c.txt", "d.txt"},
                  "c.txt"},
        ClickCase{"shiftFromTheParentEntryLeavesItOut",
                  "[..]",
                  {},
                  "a.txt",
                  Qt::ShiftModifier,
                  {"sub", "a.txt"},
                  "a.txt"},
        ClickCase{"shiftWinsOverCtrl",
                  "a.txt",
                  {},
                  "c.txt",
                  Qt::ShiftModifier | Qt::ControlModifier,
                  {"a.txt", "b.txt", "c.txt"},
                  "c.txt"}),
    [](const ::testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

}  // namespace
