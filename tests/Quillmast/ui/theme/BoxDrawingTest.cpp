/*
 * Checks the strings used to draw text-mode frames: a top border with a centred title, plain
 * horizontal runs and the single characters. The titled borders are a table in which each row runs
 * as its own test. Expected lines are spelled out as code points rather than built from the
 * BoxDrawing constants, so a wrong constant cannot cancel itself out.
 */
#include "Quillmast/ui/theme/BoxDrawing.h"

#include <gtest/gtest.h>

namespace {

struct TopCase
{
    // Shown when a case fails; the test's own name is made from the row's index.
    const char* name;
    QString title;
    int width;
    bool double_;
    QString expected;
};

QString repeat(const QString& text, int count)
{
    return text.repeated(count);
}

class BoxDrawingTitledTop : public ::testing::TestWithParam<TopCase>
{
};

// The corners and the spaces around the title take four characters, and the rest is fill. For
// "abc" in 20 that leaves 20 - 3 - 4 = 13, split into 6 on the left and 7 on the right.
TEST_P(BoxDrawingTitledTop, CentresTheTitleWithTheExtraFillOnTheRight)
{
    const TopCase& c = GetParam();
    const QString line = BoxDrawing::titledTop(c.title, c.width, c.double_);
    EXPECT_EQ(line, c.expected) << c.name;
    // The width is kept only when the title fits. "abc" at width 3 still gives seven characters,
    // because the title is never cut.
    if (c.width >= BoxDrawing::graphemeCount(c.title) + 4)
        EXPECT_EQ(BoxDrawing::graphemeCount(line), c.width) << c.name;
}

// The accented letter counts as one character, so at width 6 one fill character remains and goes
// to the right. "ab" in 10 leaves 4, which splits evenly.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoxDrawingTitledTop,
    ::testing::Values(
        TopCase{"single abc 20", QStringLiteral("abc"), 20, false,
                QStringLiteral("\u250C") + repeat(QStringLiteral("\u2500"), 6) + QStringLiteral(" abc ")
                    + repeat(QStringLiteral("\u2500"), 7) + QStringLiteral("\u2510")},
        TopCase{"double abc 20", QStringLiteral("abc"), 20, true,
                QStringLiteral("\u2554") + repeat(QStringLiteral("\u2550"), 6) + QStringLiteral(" abc ")
                    + repeat(QStringLiteral("\u2550"), 7) + QStringLiteral("\u2557")},
        TopCase{"no fill at title + 4", QStringLiteral("abc"), 7, false, QStringLiteral("\u250C abc \u2510")},
        TopCase{"too narrow: still no fill", QStringLiteral("abc"), 3, false,
                QStringLiteral("\u250C abc \u2510")},
        // "é" as e and a combining accent: two code points, one character.
        TopCase{"one grapheme", QStringLiteral("e\u0301"), 6, false,
                QStringLiteral("\u250C e\u0301 \u2500\u2510")},
        TopCase{"even fill", QStringLiteral("ab"), 10, false,
                QStringLiteral("\u250C\u2500\u2500 ab \u2500\u2500\u2510")}),
    [](const ::testing::TestParamInfo<TopCase>& info) { return "case" + std::to_string(info.index); });

// A count of zero or below gives an empty string, so callers may pass a computed width that has
// run out.
TEST(BoxDrawing, HorizontalLinesRepeatTheirCharacter)
{
    EXPECT_EQ(BoxDrawing::horizontalLine(0, true), QString());
    EXPECT_EQ(BoxDrawing::horizontalLine(0, false), QString());
    EXPECT_EQ(BoxDrawing::horizontalLine(3, false), QStringLiteral("\u2500\u2500\u2500"));
    EXPECT_EQ(BoxDrawing::horizontalLine(2, true), QStringLiteral("\u2550\u2550"));
    EXPECT_EQ(BoxDrawing::horizontalLine(-1, true), QString());
}

TEST(BoxDrawing, CharactersAreTheirCodePoints)
{
    const std::pair<const QString*, char16_t> table[] = {
        {&BoxDrawing::topLeft, 0x250C},
        {&BoxDrawing::topRight, 0x2510},
        {&BoxDrawing::bottomLeft, 0x2514},
        {&BoxDrawing::bottomRight, 0x2518},
        {&BoxDrawing::horizontal, 0x2500},
        {&BoxDrawing::vertical, 0x2502},
        {&BoxDrawing::leftT, 0x251C},
        {&BoxDrawing::rightT, 0x2524},
        {&BoxDrawing::topT, 0x252C},
        {&BoxDrawing::bottomT, 0x2534},
        {&BoxDrawing::cross, 0x253C},
        {&BoxDrawing::doubleTopLeft, 0x2554},
        {&BoxDrawing::doubleTopRight, 0x2557},
        {&BoxDrawing::doubleBottomLeft, 0x255A},
        {&BoxDrawing::doubleBottomRight, 0x255D},
        {&BoxDrawing::doubleHorizontal, 0x2550},
        {&BoxDrawing::doubleVertical, 0x2551},
    };
    for (const auto& [text, codePoint] : table) {
        // Stops here on a wrong size, since reading the first character of an empty string is not
        // allowed. One unit is enough because all these code points fit in 16 bits.
        ASSERT_EQ(text->size(), 1);
        EXPECT_EQ(text->at(0).unicode(), codePoint);
    }
}

}  // namespace
