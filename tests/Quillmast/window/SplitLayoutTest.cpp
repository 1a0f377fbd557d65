/*
 * Tests the rules for the window's splits: how far a divider may move, which subviews may
 * collapse, which stored widths are accepted and how the orientation is read. Split names choose
 * the rule, and names without a rule of their own get a general one. The functions keep no state,
 * so most checks are tables of input and expected output; only the widths need a defaults file.
 */
#include "Quillmast/model/window/SplitLayout.h"
#include "Quillmast/model/window/SplitOrientation.h"
#include "TessalCore/platform/UserDefaults.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Expected bounds for one divider; proposed is where the user drags it.
struct RangeCase
{
    QString split;
    int divider;
    double length;
    double proposed;
    double minimum;
    double maximum;
};

void PrintTo(const RangeCase& c, std::ostream* os)
{
    *os << c.split.toStdString() << " divider " << c.divider << " of " << c.length;
}

class DividerRangeTest : public ::testing::TestWithParam<RangeCase>
{
};

TEST_P(DividerRangeTest, BoundsTheDivider)
{
    const RangeCase& c = GetParam();
    // The bounds are compared exactly, which works because the cases use whole numbers.
    const SplitLayout::Range range = SplitLayout::dividerRange(c.split, c.divider, c.length, c.proposed);
    EXPECT_EQ(range.minimum, c.minimum);
    EXPECT_EQ(range.maximum, c.maximum);
}

// Upper bounds often follow from the length: 1000 - 200 = 800 between the panes, 1200 - 200 = 1000
// before the preview, 600 - 100 = 500 for other splits. The sidebar's 150 to 350 is fixed, and a
// divider without a rule gets its proposed position as both bounds.
INSTANTIATE_TEST_SUITE_P(
    Cases, DividerRangeTest,
    ::testing::Values(RangeCase{"panesSplit", 0, 1000, 500, 200, 800},  // each pane keeps 200
                      RangeCase{"mainSplit", 0, 1200, 100, 150, 350},  // the sidebar's band
                      RangeCase{"mainSplit", 1, 1200, 300, 400, 1000},  // the preview keeps 200
                      RangeCase{"mainSplit", 2, 1200, 77, 77, 77},  // other dividers go where dragged
                      RangeCase{"other", 0, 600, 10, 100, 500}, RangeCase{"", 0, 600, 10, 100, 500}));

struct CollapseCase
{
    QString split;
    int subview;
    int count;
    bool collapses;
};

void PrintTo(const CollapseCase& c, std::ostream* os)
{
    *os << c.split.toStdString() << " subview " << c.subview << " of " << c.count;
}

class CollapseTest : public ::testing::TestWithParam<CollapseCase>
{
};

TEST_P(CollapseTest, OnlyTheSidebarOrTheLastSubviewCollapses)
{
    const CollapseCase& c = GetParam();
    EXPECT_EQ(SplitLayout::canCollapse(c.split, c.subview, c.count), c.collapses);
}

// In "mainSplit" only the first subview collapses, in "panesSplit" neither, elsewhere only index
// count - 1. A count of 0 has no last subview, so index 0 does not collapse.
INSTANTIATE_TEST_SUITE_P(
    Cases, CollapseTest,
    ::testing::Values(CollapseCase{"panesSplit", 0, 2, false}, CollapseCase{"panesSplit", 1, 2, false},
                      CollapseCase{"mainSplit", 0, 3, true}, CollapseCase{"mainSplit", 1, 3, false},
                      CollapseCase{"mainSplit", 2, 3, false}, CollapseCase{"other", 1, 2, true},
                      CollapseCase{"other", 0, 2, false}, CollapseCase{"other", 0, 0, false}));

TEST(SplitLayout, RememberedWidthsFallBackUnlessAboveZero)
{
    test::TempDir dir;
    UserDefaults defaults(dir("defaults.json"));
    EXPECT_EQ(SplitLayout::sidebarWidth(defaults), 200);
    EXPECT_EQ(SplitLayout::previewWidth(defaults), 280);

    // Only numbers above zero are taken. The text "300" and true are refused although QVariant
    // could convert both.
    const QList<std::pair<QVariant, double>> cases = {
        {QVariant(260.5), 260.5}, {QVariant(qint64(240)), 240}, {QVariant(0.0), 200},
        {QVariant(-20.0), 200},   {QVariant("300"), 200},       {QVariant(true), 200},
    };
    for (const auto& [stored, expected] : cases) {
        defaults.set(SplitLayout::sidebarWidthKey, stored);
        EXPECT_EQ(SplitLayout::sidebarWidth(defaults), expected) << stored.toString().toStdString();
    }
    defaults.set(SplitLayout::sidebarWidthKey, 100.0);
    // 100 is above zero and so a valid stored width, but showing the sidebar raises it to 150, the
    // lower bound of its divider.
    EXPECT_EQ(SplitLayout::sidebarShowWidth(defaults), 150);
}

TEST(SplitOrientation, ReadsOnlyItsRawValues)
{
    EXPECT_EQ(splitOrientationFromRaw("horizontal"), SplitOrientation::horizontal);
    EXPECT_EQ(splitOrientationFromRaw("vertical"), SplitOrientation::vertical);
    // No case folding and no trimming: one capital or a leading blank is enough to be refused.
    for (const char* other : {"Horizontal", "", "diagonal", " vertical"})
        EXPECT_EQ(splitOrientationFromRaw(QString::fromLatin1(other)), std::nullopt) << other;
    EXPECT_EQ(toggled(toggled(SplitOrientation::horizontal)), SplitOrientation::horizontal);
    EXPECT_EQ(displayName(SplitOrientation::vertical), "Top and Bottom");
}

}  // namespace
