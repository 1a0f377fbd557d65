/*
 * Checks the right-button gesture, which toggles a row on a short click, gives the selection back
 * when the button is held still, and paints rows when dragged. The tests feed press(), move(),
 * holdExpired() and release() by hand, with no timer, and read the result from the pane's
 * selection and cursor.
 */
#include "Quillmast/model/paneview/RightButtonSelection.h"

#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/Quillmast/pane/PaneFixture.h"

namespace {

// Six files, rows 0 to 5.
class RightButtonSelectionTest : public test::PaneFixture
{
protected:
    std::unique_ptr<PaneManager> m_pane = paneWithRows(test::numberedFiles(6));
    // Takes the rows from m_pane, so it must be declared after it.
    RightButtonSelection m_gesture{m_pane->rows()};
};

TEST_F(RightButtonSelectionTest, AShortClickTogglesOneRow)
{
    m_gesture.press(2, {10, 10});
    m_gesture.release();
    EXPECT_EQ(m_pane->selectedIndices(), QSet<int>{2});
    EXPECT_EQ(m_pane->cursorIndex(), 2);

    m_pane->setSelectedIndices({2, 4});
    m_gesture.press(4, {10, 10});
    m_gesture.release();
    EXPECT_EQ(m_pane->selectedIndices(), QSet<int>{2});
}

TEST_F(RightButtonSelectionTest, HoldingStillGivesTheSelectionBackForTheMenu)
{
    m_pane->setSelectedIndices({1});
    m_gesture.press(3, {10, 10});
    EXPECT_EQ(m_pane->selectedIndices(), (QSet<int>{1, 3}));
    m_gesture.move(3, {12, 12});
    // The press had already added row 3. Expiry takes that back to {1} but leaves the cursor on 3,
    // and it answers true only if no drag has begun.
    EXPECT_TRUE(m_gesture.holdExpired());
    EXPECT_EQ(m_pane->selectedIndices(), QSet<int>{1});
    EXPECT_EQ(m_pane->cursorIndex(), 3);
    EXPECT_FALSE(m_gesture.isActive());
}

TEST_F(RightButtonSelectionTest, ADragPaintsEveryRowPassedAndRowsStayPainted)
{
    m_gesture.press(1, {10, 10});
    m_gesture.move(3, {10, 13});  // within 4 points: not yet a drag
    EXPECT_EQ(m_pane->selectedIndices(), QSet<int>{1});
    // The pointer jumps from row 1 to row 4; rows 2 and 3, which sent no move of their own, are
    // filled in.
    m_gesture.move(4, {10, 60});
    EXPECT_EQ(m_pane->selectedIndices(), (QSet<int>{1, 2, 3, 4}));
    m_gesture.move(2, {10, 30});
    EXPECT_EQ(m_pane->selectedIndices(), (QSet<int>{1, 2, 3, 4}));
    EXPECT_EQ(m_pane->cursorIndex(), 2);
    EXPECT_FALSE(m_gesture.holdExpired());
    m_gesture.release();
    EXPECT_EQ(m_pane->selectedIndices(), (QSet<int>{1, 2, 3, 4}));
}

TEST_F(RightButtonSelectionTest, ADragFromASelectedRowRemovesTheRowsItPasses)
{
    m_pane->setSelectedIndices({0, 1, 2, 3, 4, 5});
    m_gesture.press(4, {10, 80});
    m_gesture.move(1, {10, 20});
    // Row -1 means no row under the pointer, and it changes nothing: rows 4 to 1 stay removed.
    m_gesture.move(-1, {10, 500});
    m_gesture.release();
    EXPECT_EQ(m_pane->selectedIndices(), (QSet<int>{0, 5}));
}

}  // namespace
