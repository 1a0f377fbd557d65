/*
 * Measures and paints rows of overlapping tag dots, picks dot colours for lists of tag names, and
 * draws the single dot shown in menus. The painting checks render onto a small white image and
 * read single pixels back. Their coordinates follow from the spacing: dot i covers about 5i + 1 to
 * 5i + 10, inside a 1-point margin. The colour cases first write one tag into the shared colour
 * record, then ask for the colours.
 */
#include "Quillmast/ui/pane/TagDots.h"

#include "Quillmast/ui/theme/SystemColors.h"
#include "TessalCore/tags/FinderTagColors.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Five different colours, so a dot painted out of place or out of order shows the wrong colour at
// its sample point.
const QList<QColor> kFive{Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::magenta};

QImage drawn(const QList<QColor>& colors, const QColor& ring)
{
    // Five dots need 4 × 5 + 11 = 31 points, so a width of 40 leaves white pixels to check on the
    // right.
    QImage image(40, 11, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    TagDots::paint(painter, QRectF(0, 0, TagDots::width(colors.size()), 11), colors, ring);
    return image;
}

class TagDotsCountTest : public ::testing::TestWithParam<int>
{
};

TEST_P(TagDotsCountTest, EachDotIsNinePointsFivePastTheLastAndDrawnOverIt)
{
    const int count = GetParam();
    const QList<QColor> colors = kFive.mid(0, count);
    EXPECT_EQ(TagDots::width(count), count == 0 ? 0 : (count - 1) * 5 + 11);
    EXPECT_EQ(TagDots::height(count), count == 0 ? 9 : 11);

    const QImage image = drawn(colors, Qt::black);
    for (int i = 0; i < count; ++i) {
        // Well inside dot i, where only the dot before lies beneath it.
        EXPECT_EQ(image.pixelColor(5 * i + 3, 5), colors.at(i)) << "dot " << i;
    }
    if (count > 0) {
        // The last dot ends at 5 × (count − 1) + 10; the margin and beyond stay clear.
        EXPECT_EQ(image.pixelColor(5 * (count - 1) + 11, 5), QColor(Qt::white));
        EXPECT_EQ(image.pixelColor(0, 5), QColor(Qt::white));
        // The first dot, without a ring, leaves the 1-point margin above and below clear.
        EXPECT_EQ(image.pixelColor(5, 0), QColor(Qt::white));
        EXPECT_EQ(image.pixelColor(5, 10), QColor(Qt::white));
    } else {
        // With no dots the ring colour must not matter: a black and a white ring give the same
        // image.
        EXPECT_EQ(image, drawn({}, Qt::white));
    }
}

// The upper bound is left out, so the counts run from 0 to 5, as many as kFive holds.
INSTANTIATE_TEST_SUITE_P(Counts, TagDotsCountTest, ::testing::Range(0, 6));

TEST(TagDotsTest, EveryDotAfterTheFirstIsRingedInTheRowColour)
{
    const QImage white = drawn(kFive.mid(0, 4), Qt::white);
    const QImage black = drawn(kFive.mid(0, 4), Qt::black);
    // The two images differ only in ring colour, so a pixel that differs between them belongs to a
    // ring.
    const auto ringedNear = [&](int left, int right) {
        for (int x = left; x <= right; ++x) {
            for (int y = 0; y < 11; ++y) {
                if (white.pixelColor(x, y) != black.pixelColor(x, y))
                    return true;
            }
        }
        return false;
    };
    // The first dot's left edge has no ring; each later dot's has one.
    EXPECT_FALSE(ringedNear(0, 2));
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(ringedNear(5 * i, 5 * i + 2)) << "dot " << i;
}

TEST(TagDotsTest, AColourlessTagIsAHollowRing)
{
    const QImage image = drawn({QColor(Qt::transparent)}, Qt::black);
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::white));
    EXPECT_NE(image.pixelColor(1, 5), QColor(Qt::white));
    EXPECT_NE(image.pixelColor(9, 5), QColor(Qt::white));
}

struct ColorsCase
{
    const char* title;
    QStringList tags;
    QList<std::optional<int>> expected;  // colour indices; none for the clear dot
};

class TagDotsColorsTest : public ::testing::TestWithParam<ColorsCase>
{
};

TEST_P(TagDotsColorsTest, TheLastThreeColouredTagsOrOneClearDot)
{
    const ColorsCase& c = GetParam();
    // The record is shared, so an earlier entry is dropped first. Index 0 then makes the tag known
    // but colourless.
    FinderTagColors::forget({"Custom84"});
    FinderTagColors::record("Custom84", 0);
    QList<QColor> expected;
    // Index 0 has no dot colour to dereference, so a colourless dot is written as none in the
    // cases.
    for (const std::optional<int>& index : c.expected)
        expected.append(index ? *TagDots::dotColor(*index) : QColor(Qt::transparent));
    EXPECT_EQ(TagDots::colors(c.tags), expected);
}

// In "many" the coloured tags are Red, Orange, Yellow, Green and Blue; the last three give 5, 2,
// 4. A colourless tag counts only when no tag has a colour.
INSTANTIATE_TEST_SUITE_P(
    Cases, TagDotsColorsTest,
    ::testing::Values(ColorsCase{"noTags", {}, {}}, ColorsCase{"colourless", {"Custom84"}, {std::nullopt}},
                      ColorsCase{"mixed", {"Red", "Custom84", "Grey"}, {6, 1}},
                      ColorsCase{
                          "many", {"Red", "Orange", "Custom84", "Yellow", "Green", "Blue"}, {5, 2, 4}}));

TEST(TagDotsTest, TheMenuSwatchIsFilledOrAThinRing)
{
    const QImage filled = TagDots::dotImage(QColor(Qt::red), 14).toImage();
    EXPECT_EQ(filled.size(), QSize(14, 14));
    EXPECT_EQ(filled.pixelColor(7, 7), QColor(Qt::red));
    EXPECT_EQ(filled.pixelColor(0, 7).alpha(), 0);

    const QImage ring = TagDots::dotImage(std::nullopt, 14).toImage();
    EXPECT_EQ(ring.pixelColor(7, 7).alpha(), 0);
    // The thin edge may fall in either pixel column, so the two alphas are added.
    EXPECT_GT(ring.pixelColor(1, 7).alpha() + ring.pixelColor(2, 7).alpha(), 0);
}

TEST(TagDotsTest, ColoursOutsideOneToSevenAreNone)
{
    for (const int index : {0, 8, -1})
        EXPECT_FALSE(TagDots::dotColor(index)) << index;
    EXPECT_EQ(TagDots::dotColor(6), systemColor(SystemColor::systemRed));
}

}  // namespace
