/*
 * Checks how a pane's cursor and selection respond to moves, toggles, ranges, patterns and visual
 * mode. Both are row indices into filteredItems(), so the expected numbers hold only for the row
 * order the fixture helpers set up. That list can mix real entries with group headers and a ".."
 * row, and much of the checking is that these synthetic rows are passed over. The tests build a
 * pane, drive it through its public calls, then read back cursorIndex(), selectedIndices() or the
 * items derived from them. Counters and signal spies are attached after the pane is built, so its
 * setup is not counted.
 */
#include "Quillmast/model/pane/PaneNotifications.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <QSignalSpy>

namespace {

using test::fileItem;
using test::names;

class PaneSelectionTest : public test::PaneFixture
{
protected:
    // Rows at "/": #Zero bytes, a, b, #Under 100 KB, c.
    std::unique_ptr<PaneManager> groupedPane()
    {
        // An item made without a size has 0 bytes, which puts a and b under the first header. A
        // listing at "/" has no ".." row, so that header is row 0.
        auto pane = paneWithRows({fileItem("a"), fileItem("b"), fileItem("c", 10)}, "/");
        pane->setGroupBy(GroupBy::size);
        // Later tests use bare indices such as 2 for b and 4 for c, so the order is checked here.
        // ASSERT_EQ cannot be used, as it returns nothing from a function that must return a pane.
        EXPECT_EQ(names(pane->filteredItems()), (QStringList{"#Zero bytes", "a", "b", "#Under 100 KB", "c"}));
        return pane;
    }

    // Rows: "..", folder d, files a.txt (10 bytes), b.md (20), c.log (30), Report.TXT (40).
    std::unique_ptr<PaneManager> mixedPane()
    {
        // The folder is given last but sorts to row 1, and the files follow by name without regard
        // to case, which puts Report.TXT at row 5.
        return paneWithRows({fileItem("a.txt", 10), fileItem("b.md", 20), fileItem("c.log", 30),
                             fileItem("Report.TXT", 40), fileItem("d", 4096, true)});
    }
};

TEST_F(PaneSelectionTest, TheCursorIsClampedIntoTheRows)
{
    auto pane = paneWithRows(test::numberedFiles(9));  // 10 rows with ".."
    pane->setCursorIndex(-5);
    EXPECT_EQ(pane->cursorIndex(), 0);
    pane->setCursorIndex(100);
    EXPECT_EQ(pane->cursorIndex(), 9);
    pane->moveCursorTo(-3);
    EXPECT_EQ(pane->cursorIndex(), 0);
    pane->setCursorIndex(5);
    pane->moveCursorPageDown(20);
    EXPECT_EQ(pane->cursorIndex(), 9);
    pane->moveCursorPageUp(20);
    EXPECT_EQ(pane->cursorIndex(), 0);
    pane->moveCursorToEnd();
    EXPECT_EQ(pane->cursorIndex(), 9);
    pane->moveCursorToStart();
    EXPECT_EQ(pane->cursorIndex(), 0);

    auto empty = paneWithRows({}, "/");
    empty->setCursorIndex(4);
    // Without rows there is no upper bound to clamp to; only the lower bound of 0 still applies,
    // as the next call shows.
    EXPECT_EQ(empty->cursorIndex(), 4) << "with no rows the cursor stays";
    empty->setCursorIndex(-1);
    EXPECT_EQ(empty->cursorIndex(), 0);
}

// A header is passed in the direction of travel, and when no item lies that way the cursor returns
// to the one it came from. The rows are header 0, a 1, b 2, header 3, c 4.
TEST_F(PaneSelectionTest, TheCursorSkipsHeadersInTheDirectionOfTheMove)
{
    auto pane = groupedPane();
    pane->setCursorIndex(2);  // b
    pane->moveCursor(1, false);
    EXPECT_EQ(pane->cursorIndex(), 4) << "down from b onto the header lands on c";
    pane->moveCursor(-1, false);
    EXPECT_EQ(pane->cursorIndex(), 2) << "up from c onto the header lands on b";
    pane->setCursorIndex(1);
    pane->moveCursor(-1, false);
    EXPECT_EQ(pane->cursorIndex(), 1) << "nothing above the first header: back on a";
    pane->moveCursorToStart();
    // The start of the list is the first row that can hold the cursor, here 1, because row 0 is a
    // header.
    EXPECT_EQ(pane->cursorIndex(), 1);
}

TEST_F(PaneSelectionTest, CursorMovesPostOnlyWhenTheCursorMoved)
{
    auto pane = paneWithRows(test::numberedFiles(3));
    test::NotificationCounter moves(m_center, PaneNotifications::paneCursorDidChange, pane.get());
    QSignalSpy cursorChanged(pane.get(), &PaneManager::cursorIndexChanged);
    pane->moveCursor(1, false);
    pane->setCursorIndex(1);
    pane->moveCursorPageUp(5);
    // The cursor goes from 0 to 1, is set to 1 again, then pages up to 0. The middle call changes
    // nothing, so three calls give two reports.
    EXPECT_EQ(moves.count(), 2);
    EXPECT_EQ(cursorChanged.count(), 2);
}

// An extending move toggles the row it leaves, not the one it reaches. Going down from 1 to 3
// selects 1 and 2; turning back selects 3 on leaving it, and then leaving 2 a second time
// deselects it, which ends with 1 and 3.
TEST_F(PaneSelectionTest, ExtendingMovesToggleTheRowLeftBehind)
{
    auto pane = paneWithRows(test::numberedFiles(5));
    pane->setCursorIndex(1);
    pane->moveCursor(1, true);
    pane->moveCursor(1, true);
    EXPECT_EQ(pane->selectedIndices(), (QSet<int>{1, 2}));
    EXPECT_EQ(pane->cursorIndex(), 3);
    pane->moveCursor(-1, true);
    EXPECT_EQ(pane->selectedIndices(), (QSet<int>{1, 2, 3}));
    EXPECT_EQ(pane->cursorIndex(), 2);
    pane->moveCursor(-1, true);
    EXPECT_EQ(pane->selectedIndices(), (QSet<int>{1, 3}));

    pane->setCursorIndex(0);
    pane->moveCursor(1, true);
    EXPECT_EQ(pane->selectedIndices(), (QSet<int>{1, 3})) << "the \"..\" row is never selected";
}

TEST_F(PaneSelectionTest, SyntheticRowsAreNeverSelected)
{
    auto pane = mixedPane();
    pane->toggleSelection(0);
    // Indices outside the rows are ignored just like the ".." row at 0; the pane has rows 0 to 5.
    pane->toggleSelection(-1);
    pane->toggleSelection(99);
    EXPECT_TRUE(pane->selectedIndices().isEmpty());
    pane->invertSelection();
    EXPECT_EQ(pane->selectedIndices(), (QSet<int>{1, 2, 3, 4, 5}));
    pane->deselectAll();
    pane->selectAll();
    EXPECT_EQ(pane->selectedIndices(), (QSet<int>{1, 2, 3, 4, 5}));
    pane->toggleSelection(2);
    pane->invertSelection();
    // With row 2 toggled off, rows 1, 3, 4 and 5 were selected. Inverting leaves row 2 alone and
    // does not pick up the ".." row.
    EXPECT_EQ(pane->selectedIndices(), QSet<int>{2});

    auto grouped = groupedPane();
    grouped->selectAll();
    EXPECT_EQ(grouped->selectedIndices(), (QSet<int>{1, 2, 4}));
    grouped->setSelectedIndices({0, 3, 4, 17});
    EXPECT_EQ(grouped->selectedIndices(), (QSet<int>{4, 17})) << "headers drop out; rows past the end stay";
    grouped->toggleSelection(3);
    EXPECT_EQ(grouped->selectedIndices(), (QSet<int>{4, 17}));
}

TEST_F(PaneSelectionTest, RangesAddSelectableRowsWithinTheRows)
{
    auto pane = groupedPane();
    pane->toggleSelection(1);
    // The ends may come in either order. Rows 2 to 4 are covered, header 3 is left out, and row 1
    // stays because a range adds to the selection.
    pane->selectRange(4, 2);
    EXPECT_EQ(pane->selectedIndices(), (QSet<int>{1, 2, 4}));
    pane->deselectAll();
    // Ends beyond the list are cut to rows 0 to 4, and the headers at 0 and 3 are skipped.
    pane->selectRange(-3, 99);
    EXPECT_EQ(pane->selectedIndices(), (QSet<int>{1, 2, 4}));
}

// One pattern and the row indices it should match in mixedPane(), whatever was selected before.
struct PatternCase
{
    const char* pattern;
    bool includeFolders;
    QSet<int> matching;
};

class PaneSelectionPatternTest : public PaneSelectionTest, public ::testing::WithParamInterface<PatternCase>
{
};

// Rows: "..", d, a.txt, b.md, c.log, Report.TXT.
TEST_P(PaneSelectionPatternTest, SelectsAndDeselectsTheMatchingRows)
{
    auto pane = mixedPane();
    ASSERT_EQ(names(pane->filteredItems()),
              (QStringList{"[..]", "d", "a.txt", "b.md", "c.log", "Report.TXT"}));
    // Row 4 is selected beforehand to show that a pattern adds to the selection, and that
    // deselecting takes the row away only if the pattern matches it.
    pane->toggleSelection(4);
    const int count = pane->selectByPattern(QString::fromUtf8(GetParam().pattern), GetParam().includeFolders);
    // The result counts matching rows, including one already selected: "[!a]*" gives 3 for rows 3,
    // 4 and 5 although row 4 was selected before.
    EXPECT_EQ(count, GetParam().matching.size());
    EXPECT_EQ(pane->selectedIndices(), GetParam().matching + QSet<int>{4});

    const int removed
        = pane->deselectByPattern(QString::fromUtf8(GetParam().pattern), GetParam().includeFolders);
    EXPECT_EQ(removed, GetParam().matching.size());
    EXPECT_EQ(pane->selectedIndices(), QSet<int>{4} - GetParam().matching);
    // Deselecting counts only rows it really removes, so the same pattern yields 0 the second
    // time.
    EXPECT_EQ(pane->deselectByPattern(QString::fromUtf8(GetParam().pattern), GetParam().includeFolders), 0);
}

// Semicolons separate patterns, blanks around them are dropped, and case is ignored. A pattern
// without wildcards matches anywhere in the name, so "d" finds b.md as well as the folder d, the
// latter only when folders are included. A list of blank patterns matches nothing.
INSTANTIATE_TEST_SUITE_P(Patterns, PaneSelectionPatternTest,
                         ::testing::Values(PatternCase{"*.txt; *.md", false, {2, 3, 5}},
                                           PatternCase{"report", false, {5}},
                                           PatternCase{"[!a]*", false, {3, 4, 5}},
                                           PatternCase{"[!a]*", true, {1, 3, 4, 5}},
                                           PatternCase{"d", false, {3}}, PatternCase{"d", true, {1, 3}},
                                           PatternCase{"c.log", false, {4}}, PatternCase{" ; ", true, {}}));

TEST_F(PaneSelectionTest, TotalsCountTheSelectedRows)
{
    auto pane = mixedPane();
    test::NotificationCounter stateChanges(m_center, PaneNotifications::paneStateDidChange, pane.get());
    pane->setSelectedIndices({1, 2, 3});
    // A selected folder adds its own listed size, here 4096, to the total of 4126.
    EXPECT_EQ(pane->selectedTotalSize(), 4096 + 10 + 20);
    EXPECT_EQ(pane->selectedDirectoryCount(), 1);
    EXPECT_EQ(pane->selectedFileCount(), 2);
    EXPECT_EQ(stateChanges.count(), 1);
    pane->setSelectedIndices({1, 2, 3});
    EXPECT_EQ(stateChanges.count(), 2) << "every assignment reports";
    pane->deselectAll();
    EXPECT_EQ(pane->selectedTotalSize(), 0);
    EXPECT_EQ(pane->selectedFileCount(), 0);
}

TEST_F(PaneSelectionTest, VisualModeSelectsTheRangeFromItsAnchor)
{
    auto pane = mixedPane();
    pane->setCursorIndex(3);
    pane->toggleSelection(5);
    pane->enterVisualMode();
    EXPECT_TRUE(pane->isVisualMode());
    EXPECT_EQ(pane->visualModeAnchor(), 3);
    // Entering adds the anchor row to what is selected, so row 5 survives until the first update
    // replaces the selection.
    EXPECT_EQ(pane->selectedIndices(), (QSet<int>{3, 5}));

    pane->moveCursor(-3, false);
    // The cursor is now at 0, so the range runs from 0 to the anchor at 3. Row 5 lies outside it
    // and is dropped.
    pane->updateVisualSelection(pane->cursorIndex());
    EXPECT_EQ(pane->selectedIndices(), (QSet<int>{1, 2, 3})) << "the range replaces the selection; no \"..\"";
    pane->updateVisualSelection(4);
    EXPECT_EQ(pane->selectedIndices(), (QSet<int>{3, 4}));

    pane->enterVisualMode();
    // The cursor stands at 0 here, so taking a new anchor would have shown up as 0 instead of 3.
    EXPECT_EQ(pane->visualModeAnchor(), 3) << "entering again changes nothing";
    pane->toggleVisualMode();
    EXPECT_FALSE(pane->isVisualMode());
    EXPECT_EQ(pane->selectedIndices(), (QSet<int>{3, 4})) << "leaving keeps the selection";
    pane->updateVisualSelection(1);
    EXPECT_EQ(pane->selectedIndices(), (QSet<int>{3, 4})) << "only in visual mode";

    pane->toggleVisualMode();
    EXPECT_TRUE(pane->isVisualMode());
    // Clearing the selection also ends visual mode.
    pane->deselectAll();
    EXPECT_FALSE(pane->isVisualMode());
    EXPECT_TRUE(pane->selectedIndices().isEmpty());
}

// A QSet has no defined iteration order, so the items must be put in row order. Every third row
// from 40 down to 1 gives 14 scattered rows for neighbours to be compared.
TEST_F(PaneSelectionTest, SelectedItemsComeInRowOrder)
{
    auto pane = paneWithRows(test::numberedFiles(40));
    QSet<int> rows;
    for (int row = 40; row >= 1; row -= 3)
        rows.insert(row);
    pane->setSelectedIndices(rows);
    const QList<FileItem> selected = pane->selectedItems();
    ASSERT_EQ(selected.size(), rows.size());
    for (qsizetype i = 1; i < selected.size(); ++i)
        EXPECT_LT(rowOf(*pane, selected.at(i - 1).name()), rowOf(*pane, selected.at(i).name()));
}

TEST_F(PaneSelectionTest, ViewsOfTheRowsSkipWhatCommandsMustNotTouch)
{
    auto pane = groupedPane();
    pane->setCursorIndex(1);
    ASSERT_TRUE(pane->cursorItem());
    EXPECT_EQ(pane->cursorItem()->name(), "a");
    EXPECT_EQ(names(pane->listedItems()), (QStringList{"a", "b", "c"}));
    pane->setSelectedIndices({2, 4});
    QStringList selected = names(pane->selectedItems());
    selected.sort();
    EXPECT_EQ(selected, (QStringList{"b", "c"}));

    // An empty list is still a choice and hides the selected rows 2 and 4. The cursor item, having
    // nothing to take from it, falls back to the row under the cursor.
    pane->setColumnBrowserSelection(QList<FileItem>{});
    EXPECT_TRUE(pane->selectedItems().isEmpty()) << "the column browser's empty choice wins";
    EXPECT_EQ(pane->cursorItem()->name(), "a");
    pane->setColumnBrowserSelection(QList<FileItem>{fileItem("chosen")});
    EXPECT_EQ(pane->cursorItem()->name(), "chosen");

    auto parentRow = paneWithRows({fileItem("x")});
    EXPECT_FALSE(parentRow->cursorItem()) << "the \"..\" row is not an item to act on";
    ASSERT_TRUE(parentRow->currentItem());
    EXPECT_TRUE(parentRow->currentItem()->isParentDirectoryEntry());
    // Headers are left out of listedItems(), but the ".." row is kept, so x makes two.
    EXPECT_EQ(parentRow->listedItems().size(), 2);
}

}  // namespace
