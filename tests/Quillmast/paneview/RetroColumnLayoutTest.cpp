/*
 * Checks the geometry of a list that fills columns from top to bottom and scrolls sideways. The
 * view height gives the rows per column, and from that follow the content size, the frame of an
 * item, the item under a point, the target of a cursor move and the scroll offset that brings the
 * cursor into view. The layout is a plain value, so each expectation can build its own with
 * layout().
 */
#include "Quillmast/model/paneview/RetroColumnLayout.h"

#include <gtest/gtest.h>

#include <optional>

namespace retroColumnLayoutTest {

namespace {

using Move = RetroColumnLayout::Move;

// The cell size is left at its default, which the expected frames show to be 200 by 20.
RetroColumnLayout layout(double viewHeight, double offset = 0)
{
    RetroColumnLayout result;
    result.viewHeight = viewHeight;
    result.scrollOffsetX = offset;
    return result;
}

TEST(RetroColumnLayoutTest, RowsPerColumnIsTheWholeNumberOfRowsAndAtLeastOne)
{
    // The height is divided by 20 and rounded down: 419 holds 20 whole rows. Heights of 19 and 10
    // would give 0, which is raised to 1 so that every item still has a column.
    EXPECT_EQ(layout(400).rowsPerColumn(), 20);
    EXPECT_EQ(layout(419).rowsPerColumn(), 20);
    EXPECT_EQ(layout(39).rowsPerColumn(), 1) << "below two item heights";
    EXPECT_EQ(layout(19).rowsPerColumn(), 1);
    EXPECT_EQ(layout(10).rowsPerColumn(), 1);
}

TEST(RetroColumnLayoutTest, ItemsFillColumnsTopToBottom)
{
    const RetroColumnLayout twenty = layout(400);
    EXPECT_EQ(twenty.contentSize(20), QSizeF(200, 400)) << "one full column";
    EXPECT_EQ(twenty.contentSize(21), QSizeF(400, 400));
    EXPECT_EQ(twenty.frame(20), QRectF(200, 0, 200, 20)) << "item 20 tops the second column";
    // 27 is one column of 20 plus 7, so x is 1 * 200 and y is 7 * 20 = 140.
    EXPECT_EQ(twenty.frame(27), QRectF(200, 140, 200, 20));
    EXPECT_EQ(twenty.contentSize(45), QSizeF(600, 400));
    EXPECT_EQ(twenty.columnCount(45), 3);
    // A default QSizeF is invalid, -1 by -1, and differs from a size of 0 by 0.
    EXPECT_EQ(twenty.contentSize(0), QSizeF());

    const RetroColumnLayout single = layout(19);
    EXPECT_EQ(single.frame(1), QRectF(200, 0, 200, 20)) << "one row per column: one item each";
}

TEST(RetroColumnLayoutTest, TheOffsetShiftsEveryCellLeft)
{
    const RetroColumnLayout shifted = layout(400, 200);
    EXPECT_EQ(shifted.frame(0), QRectF(-200, 0, 200, 20));
    EXPECT_FALSE(shifted.frame(0).intersects(QRectF(0, 0, 300, 400)));
    // The offset is added back: x is 10 + 200 = 210, in column 1, and y 45 is in row 2, so the
    // item is 20 + 2 = 22. The next point lands in column 2, row 5, which would be item 45, one
    // past the last.
    EXPECT_EQ(shifted.indexAt(QPointF(10, 45), 45), 22);
    EXPECT_EQ(shifted.indexAt(QPointF(250, 110), 45), -1) << "past the last item";
    // y 405 would be row 20 of the first column. Without a check on the row it would wrongly
    // answer item 20, which is at the top of the next column.
    EXPECT_EQ(layout(400).indexAt(QPointF(10, 405), 45), -1) << "below the last row";
}

struct MoveCase
{
    const char* name;
    Move move;
    int cursor;
    std::optional<int> target;
};

class RetroCursorMoves : public ::testing::TestWithParam<MoveCase>
{
};

// 45 rows, 20 rows per column: three columns of 20, 20 and 5.
TEST_P(RetroCursorMoves, FollowTheColumns)
{
    const MoveCase& c = GetParam();
    // The name goes into the message because the tests are named by index: the case names contain
    // spaces, which a gtest name may not.
    EXPECT_EQ(layout(400).moveTarget(c.move, c.cursor, 45), c.target) << c.name;
}

// Left and right step by 20 and are clamped: 25 + 20 = 45 becomes 44, and 3 - 20 becomes 0. At the
// very first or last row they give no target, while up at 0 and down at 44 answer the row itself.
INSTANTIATE_TEST_SUITE_P(
    FortyFiveRows, RetroCursorMoves,
    ::testing::Values(MoveCase{"right from 5", Move::right, 5, 25},
                      MoveCase{"right from 25", Move::right, 25, 44},
                      MoveCase{"left from 44", Move::left, 44, 24},
                      MoveCase{"left at 0 does nothing", Move::left, 0, std::nullopt},
                      MoveCase{"left from 3 stops at 0", Move::left, 3, 0},
                      MoveCase{"right at the last row does nothing", Move::right, 44, std::nullopt},
                      MoveCase{"page down from the last column's top", Move::pageDown, 40, 44},
                      MoveCase{"page up is a column", Move::pageUp, 30, 10},
                      MoveCase{"up from no cursor", Move::up, -1, 0}, MoveCase{"up at 0", Move::up, 0, 0},
                      MoveCase{"down at the end", Move::down, 44, 44}, MoveCase{"first", Move::first, 30, 0},
                      MoveCase{"last", Move::last, 3, 44}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::to_string(info.index); });

TEST(RetroColumnLayoutTest, LastOfAnEmptyPaneIsRowZero)
{
    // Row count minus one would be -1 here, so the result has to be held at 0.
    EXPECT_EQ(layout(400).moveTarget(Move::last, -1, 0), 0);
}

TEST(RetroColumnLayoutTest, ScrollingKeepsTheCursorColumnFlushWithTheEdgeItLeft)
{
    // 45 rows in three columns of 200; 300 points are visible.
    EXPECT_EQ(layout(400).offsetShowing(44, 45, 300), 300) << "hidden to the right: flush right";
    EXPECT_EQ(layout(400, 300).offsetShowing(5, 45, 300), 0) << "hidden to the left: flush left";
    EXPECT_EQ(layout(400, 100).offsetShowing(25, 45, 300), 100) << "in view: unchanged";
    // The content is 600 wide and 300 are visible, so the largest offset is 600 - 300 = 300, and
    // 500 is pulled back to it.
    EXPECT_EQ(layout(400, 500).offsetShowing(44, 45, 300), 300) << "never beyond the last column";
    // The view is wider than the content: 600 - 1000 is negative, so the limit has to be raised to
    // 0.
    EXPECT_EQ(layout(400).offsetShowing(44, 45, 1000), 0) << "never below 0";
    EXPECT_EQ(layout(400, 120).offsetShowing(-1, 45, 300), 120) << "no cursor: no change";
}

}  // namespace

}  // namespace retroColumnLayoutTest
