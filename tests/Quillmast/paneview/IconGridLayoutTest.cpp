/*
 * Checks the arithmetic of the icon grid without any widget: how many tiles fit a row, where each
 * one lies, where a cursor move lands and how large the name is drawn. A second table covers the
 * role that decides how an item is shown, given its kind and whether it is selected or under the
 * cursor. Both tables feed parameterized tests, one row per test.
 */
#include "Quillmast/model/paneview/IconGridLayout.h"
#include "Quillmast/model/paneview/RetroCellRole.h"
#include "TessalCore/core/FileItem.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"

#include <gtest/gtest.h>

namespace {

TEST(IconGridLayoutTest, TilesFlowInRowsEightApartAndEightFromTheEdges)
{
    // 8 + 3 x 100 + 2 x 8 + 8 = 332 holds three tiles; one point less holds two.
    EXPECT_EQ(IconGridLayout::tilesPerRow(332), 3);
    EXPECT_EQ(IconGridLayout::tilesPerRow(331), 2);
    // A single tile with both margins needs 116, so this width would hold none without the lower
    // limit of one.
    EXPECT_EQ(IconGridLayout::tilesPerRow(50), 1) << "at least one tile a row";
    // Tiles repeat every 108, the tile plus its gap: index 2 starts at 8 + 2 x 108 = 224, and
    // index 3 wraps to the second row at 8 + 108 = 116.
    EXPECT_EQ(IconGridLayout::frame(0, 332), QRect(8, 8, 100, 100));
    EXPECT_EQ(IconGridLayout::frame(2, 332), QRect(224, 8, 100, 100));
    EXPECT_EQ(IconGridLayout::frame(3, 332), QRect(8, 116, 100, 100));
}

// The name becomes part of the test's name, so it must be unique and free of spaces.
struct MoveCase
{
    const char* name;
    IconGridLayout::Move move;
    int cursor;
    int target;
};

// Eleven tiles, four to a row: 0-3, 4-7 and 8-10.
class IconGridMoveTest : public ::testing::TestWithParam<MoveCase>
{
};

TEST_P(IconGridMoveTest, UpAndDownGoByARowLeftAndRightByATileWithinTheTiles)
{
    const MoveCase& c = GetParam();
    EXPECT_EQ(IconGridLayout::moveTarget(c.move, c.cursor, 11, 4), c.target);
}

using Move = IconGridLayout::Move;

// Down adds 4 and stops at the last index: 7 + 4 = 11 and 9 + 4 = 13 both end at 10, so Down in
// the last row goes to the last tile. Up from 2 would be -2 and ends at 0. Left and right step by
// one and pass over row ends.
INSTANTIATE_TEST_SUITE_P(Moves, IconGridMoveTest,
                         ::testing::Values(MoveCase{"DownOneRow", Move::down, 1, 5},
                                           MoveCase{"DownIntoTheShortLastRowStopsAtTheLastTile", Move::down,
                                                    7, 10},
                                           MoveCase{"DownFromTheLastRowStays", Move::down, 9, 10},
                                           MoveCase{"UpOneRow", Move::up, 9, 5},
                                           MoveCase{"UpFromTheFirstRowGoesToTheFirstTile", Move::up, 2, 0},
                                           MoveCase{"RightAcrossTheRowEnd", Move::right, 3, 4},
                                           MoveCase{"RightFromTheLastTileStays", Move::right, 10, 10},
                                           MoveCase{"LeftAcrossTheRowStart", Move::left, 4, 3},
                                           MoveCase{"LeftFromTheFirstTileStays", Move::left, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IconGridLayoutTest, AMoveInAnEmptyGridOrASingleColumnStaysSound)
{
    // Without tiles the last index would be -1, so the target is held at 0.
    EXPECT_EQ(IconGridLayout::moveTarget(Move::down, 0, 0, 4), 0);
    EXPECT_EQ(IconGridLayout::moveTarget(Move::down, 2, 5, 1), 3) << "one tile a row moves one tile";
    EXPECT_EQ(IconGridLayout::moveTarget(Move::down, 2, 5, 0), 3) << "a width holding no tile counts as one";
}

// 14 gives 12, while 10 would give 8 and is raised to 9. Without a list size the result is 11, as
// if the list used 13.
TEST(IconGridLayoutTest, TheNameIsTwoBelowTheListSizeAndAtLeastNine)
{
    EXPECT_EQ(IconGridLayout::nameFontSize(10), 9);
    EXPECT_EQ(IconGridLayout::nameFontSize(std::nullopt), 11);
    EXPECT_EQ(IconGridLayout::nameFontSize(14), 12);
}

struct RoleCase
{
    const char* name;
    bool isDirectory;
    bool isSymlink;
    quint16 permissions;
    bool selected;
    bool cursor;
    RetroCellRole role;
};

class RetroCellRoleTest : public ::testing::TestWithParam<RoleCase>
{
};

// The first condition that holds decides, so the item's kind matters only when it is neither
// selected nor under the cursor.
TEST_P(RetroCellRoleTest, SelectionThenCursorThenKind)
{
    const RoleCase& c = GetParam();
    FileItem item = test::fileItem(QStringLiteral("x"));
    item.setDirectory(c.isDirectory);
    item.setSymlink(c.isSymlink);
    item.setPosixPermissions(c.permissions);
    EXPECT_EQ(retroCellRole(item, c.selected, c.cursor), c.role) << c.name;
}

// The rows follow that order of precedence. A folder is tested before the execute bits, since 0755
// is usual for folders and would make them look like programs. The bits come before the link: 0001
// shows that one execute bit, even the one for others, is enough to make a link executable. Names
// contain spaces here, so the tests are numbered.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RetroCellRoleTest,
    ::testing::Values(
        RoleCase{"selected cursor row is filled", false, false, 0644, true, true, RetroCellRole::selected},
        RoleCase{"cursor", true, false, 0755, false, true, RetroCellRole::cursor},
        RoleCase{"folder with execute bits", true, false, 0755, false, false, RetroCellRole::directory},
        RoleCase{"link with an execute bit", false, true, 0001, false, false, RetroCellRole::executable},
        RoleCase{"link", false, true, 0644, false, false, RetroCellRole::symlink},
        RoleCase{"plain file", false, false, 0644, false, false, RetroCellRole::plain}),
    [](const ::testing::TestParamInfo<RoleCase>& info) { return std::to_string(info.index); });

}  // namespace
