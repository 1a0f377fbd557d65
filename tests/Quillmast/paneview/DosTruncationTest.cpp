/*
 * Checks how a name is cut to a number of character cells and how many whole cells fit a width.
 * The two dots that mark a cut use up two of the cells. The parts meet at zero: a width without
 * cells gives 0, and with 0 cells the text is returned whole.
 */
#include "Quillmast/model/paneview/DosTruncation.h"

#include <gtest/gtest.h>

namespace {

// The name contains spaces, which a test name may not, so it appears only in the failure message
// and the tests are numbered by index.
struct TruncationCase
{
    const char* name;
    QString text;
    int cells;
    QString shown;
};

class DosTruncationTest : public ::testing::TestWithParam<TruncationCase>
{
};

TEST_P(DosTruncationTest, KeepsTheHeadAndMarksTheCut)
{
    const TruncationCase& c = GetParam();
    EXPECT_EQ(DosTruncation::visibleText(c.text, c.cells), c.shown) << c.name;
}

// Nine characters in 8 cells keep 6 plus the dots, and 3 cells keep 1; with 2 cells no letter
// would be left beside the dots, so the text stays whole. Length is counted in visible characters:
// five accented letters are ten UTF-16 units but five characters, so 4 cells keep two of them.
INSTANTIATE_TEST_SUITE_P(
    Names, DosTruncationTest,
    ::testing::Values(
        TruncationCase{"21 characters in 12 cells", QStringLiteral("abcdefghijklmnopq.txt"), 12,
                       QStringLiteral("abcdefghij..")},
        TruncationCase{"6 characters fit", QStringLiteral("ab.txt"), 12, QStringLiteral("ab.txt")},
        TruncationCase{"exactly the cells", QStringLiteral("abcdefgh"), 8, QStringLiteral("abcdefgh")},
        TruncationCase{"one over", QStringLiteral("abcdefghi"), 8, QStringLiteral("abcdef..")},
        TruncationCase{"two cells show all, clipped", QStringLiteral("abcdefghi"), 2,
                       QStringLiteral("abcdefghi")},
        TruncationCase{"three cells", QStringLiteral("abcd"), 3, QStringLiteral("a..")},
        TruncationCase{"no cells", QStringLiteral("abcd"), 0, QStringLiteral("abcd")},
        TruncationCase{"empty", QString(), 5, QString()},
        // e + combining acute is one character; so is a flag of two regional indicators.
        TruncationCase{"combining marks count once", QStringLiteral("e\u0301e\u0301e\u0301e\u0301e\u0301"), 4,
                       QStringLiteral("e\u0301e\u0301..")},
        TruncationCase{"accents fit as characters", QStringLiteral("e\u0301e\u0301e\u0301e\u0301"), 4,
                       QStringLiteral("e\u0301e\u0301e\u0301e\u0301")},
        TruncationCase{"emoji count once", QStringLiteral("\U0001F600\U0001F600\U0001F600\U0001F600x"), 4,
                       QStringLiteral("\U0001F600\U0001F600..")}),
    [](const ::testing::TestParamInfo<TruncationCase>& info) { return std::to_string(info.index); });

// Partial cells are dropped, so 100 / 8 = 12.5 gives 12. A negative width or a cell width of zero
// gives 0 and never reaches the division.
TEST(DosTruncationCellsTest, AWidthHoldsWholeCells)
{
    EXPECT_EQ(DosTruncation::cellsIn(100, 8), 12);
    EXPECT_EQ(DosTruncation::cellsIn(20, 8), 2);
    EXPECT_EQ(DosTruncation::cellsIn(0, 8), 0);
    EXPECT_EQ(DosTruncation::cellsIn(100, 0), 0) << "a zero-width W never truncates";
    EXPECT_EQ(DosTruncation::cellsIn(-5, 8), 0);
}

}  // namespace
