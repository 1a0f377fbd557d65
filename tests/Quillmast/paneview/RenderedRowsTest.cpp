/*
 * Checks how RenderedRows finds the rows to draw again after the cursor or the selection changes.
 * Each case records a drawn state with drawn(), passes the new state to redraw() and compares the
 * returned rows, which come in ascending order.
 */
#include "Quillmast/model/paneview/RenderedRows.h"

#include <gtest/gtest.h>

namespace {

struct RedrawCase
{
    const char* name;
    int drawnCursor;
    QSet<int> drawnSelection;
    int cursor;
    QSet<int> selection;
    int rowCount;
    QList<int> expected;
};

class RenderedRowsRedraw : public ::testing::TestWithParam<RedrawCase>
{
};

TEST_P(RenderedRowsRedraw, RedrawsOnlyRowsWhoseLookChanged)
{
    const RedrawCase& c = GetParam();
    RenderedRows rows;
    rows.drawn(c.drawnCursor, c.drawnSelection);

    EXPECT_EQ(rows.redraw(c.cursor, c.selection, c.rowCount), c.expected);
    // The new state is kept as given, even a cursor past the end: with nine rows, cursor() still
    // answers 30.
    EXPECT_EQ(rows.cursor(), c.cursor) << "the new state counts as drawn";
    EXPECT_EQ(rows.selection(), c.selection);
}

const QSet<int> tenSelected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

// In rowsBeyondTheListDropped the cursor goes from 5 to 30 and the selection from 8 to 9, so rows
// 5, 8, 9 and 30 changed; with nine rows the last valid one is 8, which leaves 5 and 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderedRowsRedraw,
    ::testing::Values(
        RedrawCase{"cursorMoved", 3, {}, 7, {}, 20, {3, 7}},
        RedrawCase{"nothingChanged", 3, {1, 2}, 3, {1, 2}, 20, {}},
        RedrawCase{"fromNoCursorOnlyTheNewRow", -1, {}, 0, {}, 20, {0}},
        RedrawCase{"oneDeselectedAmongTen", 0, tenSelected, 0, QSet<int>(tenSelected).subtract({4}), 20, {4}},
        RedrawCase{"selectionAndCursorTogether", 2, {2}, 3, {2, 3}, 20, {2, 3}},
        RedrawCase{"rowsBeyondTheListDropped", 5, {8}, 30, {9}, 9, {5, 8}},
        RedrawCase{"cursorEqualToRowCountDropped", 2, {}, 4, {}, 4, {2}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
