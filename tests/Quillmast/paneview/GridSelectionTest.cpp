/*
 * Checks how tile selections and clicks change the selection and the cursor of a pane.
 * GridSelection is handed the pane's rows, and the outcome is read back from the pane. Steps
 * within a test build on each other, starting from the selection and cursor the step before left
 * behind.
 */
#include "Quillmast/model/paneview/GridSelection.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/Quillmast/pane/PaneFixture.h"

namespace {

using test::PaneFixture;

// Rows: "[..]" at 0, then file1.txt ... file6.txt at 1 to 6.
class GridSelectionTest : public PaneFixture
{
protected:
    // The parent entry at row 0 is asserted because the row numbers in the tests would otherwise
    // all be off by one.
    void SetUp() override
    {
        m_pane = paneWithRows(test::numberedFiles(6));
        ASSERT_TRUE(m_pane->filteredItems().first().isParentDirectoryEntry());
    }

    std::unique_ptr<PaneManager> m_pane;
};

TEST_F(GridSelectionTest, SelectingSeveralTilesAddsThemAllAndMovesTheCursorToOne)
{
    // The second argument holds the rows to add, the third the rows to remove; rows in neither
    // keep their state.
    GridSelection::apply(m_pane->rows(), {2, 4, 5}, {});
    EXPECT_EQ(m_pane->selectedIndices(), QSet<int>({2, 4, 5}));
    EXPECT_EQ(m_pane->cursorIndex(), 5) << "the last visited";

    GridSelection::apply(m_pane->rows(), {}, {4});
    EXPECT_EQ(m_pane->selectedIndices(), QSet<int>({2, 5})) << "just that one leaves";
}

TEST_F(GridSelectionTest, TheParentEntryTakesTheCursorButNoSelection)
{
    GridSelection::apply(m_pane->rows(), {0}, {});
    EXPECT_EQ(m_pane->cursorIndex(), 0);
    EXPECT_TRUE(m_pane->selectedIndices().isEmpty());
}

TEST_F(GridSelectionTest, ClicksSelectLikeTheGridsOfTheDesktop)
{
    GridSelection::click(m_pane->rows(), 2, Qt::NoModifier);
    EXPECT_EQ(m_pane->selectedIndices(), QSet<int>({2}));
    EXPECT_EQ(m_pane->cursorIndex(), 2);

    GridSelection::click(m_pane->rows(), 4, Qt::ControlModifier);
    EXPECT_EQ(m_pane->selectedIndices(), QSet<int>({2, 4})) << "Ctrl adds";
    GridSelection::click(m_pane->rows(), 2, Qt::ControlModifier);
    EXPECT_EQ(m_pane->selectedIndices(), QSet<int>({4})) << "Ctrl again removes";

    // Removing row 2 left the cursor on 4, so Shift reaches from 4 to 6. Had the cursor moved to
    // 2, rows 2 and 3 would be selected as well.
    GridSelection::click(m_pane->rows(), 6, Qt::ShiftModifier);
    EXPECT_EQ(m_pane->selectedIndices(), QSet<int>({4, 5, 6})) << "Shift adds from the cursor";
    EXPECT_EQ(m_pane->cursorIndex(), 6);

    GridSelection::click(m_pane->rows(), 1, Qt::NoModifier);
    EXPECT_EQ(m_pane->selectedIndices(), QSet<int>({1})) << "a plain click leaves that row alone";

    // Row -1 stands for a click that hit no tile.
    GridSelection::click(m_pane->rows(), -1, Qt::NoModifier);
    EXPECT_TRUE(m_pane->selectedIndices().isEmpty()) << "empty space clears";
}

}  // namespace
