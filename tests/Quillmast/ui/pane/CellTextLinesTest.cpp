/*
 * Checks that CellTextLines::draw leaves the same pixels as Qt's own two steps, eliding a text to
 * the cell's width and then drawing it. A Cell holds one text with its rectangle, alignment,
 * elision and font; drawn() paints it on a fresh white image, and two wrappers around drawn()
 * supply either the Qt calls or the CellTextLines call. The parameterized tests compare both
 * images for three layout directions, with the text drawn once and then twice through one
 * CellTextLines. A separate test draws one text at two widths through the same object, where a
 * form elided for another width would show.
 */
#include "Quillmast/ui/pane/CellTextLines.h"

#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/ui/theme/ThemeFonts.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

namespace cellTextLinesTest {

namespace {

// One text and the way its cell shows it. The defaults are those of a name column, so a case names
// just the members in which it differs, up to the last one it changes.
struct Cell
{
    // Becomes the last part of the test's name, so it must be unique in the suite and hold nothing
    // but letters, digits and underscores, as GoogleTest demands.
    const char* name;
    QString text;
    QRectF rect;
    // The horizontal part alone; the Qt reference adds the vertical centring itself, and
    // CellTextLines::draw is handed this value as it is.
    Qt::Alignment horizontal = Qt::AlignLeft;
    Qt::TextElideMode elide = Qt::ElideRight;
    bool monospaced = false;
};

// GoogleTest finds this through the namespace of Cell and prints the case's name on a failure
// instead of the bytes of the struct.
void PrintTo(const Cell& cell, std::ostream* out)
{
    *out << cell.name;
}

QFont fontOf(const Cell& cell)
{
    // The two fonts differ in size and weight as well as in family, so the cases cover two quite
    // different sets of glyph widths.
    if (cell.monospaced)
        return ThemeFonts::monospacedSystemFont(10, QFont::Bold);
    return ThemeFonts::systemFont(13, QFont::Normal);
}

// Runs draw on a new white image with the cell's font, the given direction and one pen colour.
// Since both ways of drawing start from this same state, a difference between two images comes
// from draw alone.
QImage drawn(const Cell& cell, Qt::LayoutDirection direction, const std::function<void(QPainter&)>& draw)
{
    // Wide and high enough for a kRow cell drawn twice: the second one ends at 3 + 61.25 + 180 =
    // 244.25 across and at 1 + 22 = 23 down.
    QImage image(260, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setLayoutDirection(direction);
    painter.setFont(fontOf(cell));
    painter.setPen(QColor(20, 40, 200));
    draw(painter);
    return image;
}

// The same cell again further on, as a later row of the pass draws it.
const QPointF kLaterCell(61.25, 1);

// The drawing the list used before: the elided text, laid out again to draw it.
QImage drawnInTwoCalls(const Cell& cell, Qt::LayoutDirection direction, int times = 1)
{
    // The reference image. Elision has to measure with the painter's own font, which drawn() has
    // set by now, or the cut would not suit the glyphs that are painted.
    return drawn(cell, direction, [&](QPainter& painter) {
        for (int time = 0; time < times; ++time) {
            // The first round multiplies by 0 and leaves the cell in place; the second moves it by
            // 61.25 and 1. The quarter pixel gives the repeated text another position within its
            // pixels.
            const QRectF rect = cell.rect.translated(kLaterCell * time);
            const QString shown
                = QFontMetricsF(painter.font()).elidedText(cell.text, cell.elide, rect.width());
            // Alignment and text flags are separate enums, so they are joined as the int that
            // drawText takes. The single-line flag keeps a text with line breaks, such as
            // "two\nlines", on one line.
            painter.drawText(rect, int(cell.horizontal | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
        }
    });
}

QImage drawnAsCell(const Cell& cell, Qt::LayoutDirection direction, int times = 1)
{
    return drawn(cell, direction, [&](QPainter& painter) {
        // One object serves all rounds, so the second draw meets whatever the first left in it. An
        // object made inside the loop would never be asked for a text it has drawn before.
        CellTextLines lines;
        for (int time = 0; time < times; ++time)
            lines.draw(painter, cell.rect.translated(kLaterCell * time), cell.text, cell.horizontal,
                       cell.elide);
    });
}

// Runs each test below once for each Cell of the Texts suite at the end.
class CellTextLinesTest : public ::testing::TestWithParam<Cell>
{
};

// A list's painter takes the paragraph's direction from the text; the others
// are a painter's fixed directions.
const Qt::LayoutDirection kDirections[]{Qt::LayoutDirectionAuto, Qt::LeftToRight, Qt::RightToLeft};

TEST_P(CellTextLinesTest, DrawsTheSamePixelsAsElidingThenDrawingTheText)
{
    const Cell& cell = GetParam();
    for (const Qt::LayoutDirection direction : kDirections) {
        const QImage expected = drawnInTwoCalls(cell, direction);
        // Two blank images would be equal as well, so the reference must first differ from an
        // image on which nothing was drawn.
        ASSERT_NE(expected, drawn(cell, direction, [](QPainter&) {})) << "the text shows";
        EXPECT_EQ(drawnAsCell(cell, direction), expected) << "direction " << int(direction);
    }
}

// Draws the text twice in one pass, the second time at the shifted place, and compares with two
// independent Qt drawings. This covers a repeat that starts at another fraction of a pixel.
TEST_P(CellTextLinesTest, DrawsATextAgainInThePassAsItDrawsItFirst)
{
    const Cell& cell = GetParam();
    for (const Qt::LayoutDirection direction : kDirections)
        EXPECT_EQ(drawnAsCell(cell, direction, 2), drawnInTwoCalls(cell, direction, 2))
            << "direction " << int(direction);
}

// The usual name cell: 180 wide, so short names fit and the long ones are cut, and 22 high, so
// that it still fits the image when moved down by one.
const QRectF kRow(3, 0, 180, 22);

// One text elided to two widths in a pass, as after a column was resized
// between two rows: each cell shows its own width's shorter form.
TEST(CellTextLinesElision, ElidesATextToEachWidthItIsDrawnIn)
{
    // Both cells hold the same text in the same font and differ in their rectangles. They span 3
    // to 73 and 80.5 to 180.5, so neither paints over the other.
    const Cell narrow{"narrow", QStringLiteral("Yesterday, 11:58 PM"), QRectF(3, 0, 70, 22)};
    const Cell wider{"wider", narrow.text, QRectF(80.5, 0, 100, 22)};
    for (const Qt::LayoutDirection direction : kDirections) {
        const QImage expected = drawn(narrow, direction, [&](QPainter& painter) {
            // The narrow cell comes back after the wider one, so a result kept from the last width
            // would show, as would one kept from the first. Its second drawing lands on top of the
            // first, which thickens the soft glyph edges alike in both images.
            for (const Cell* cell : {&narrow, &wider, &narrow}) {
                const QString shown
                    = QFontMetricsF(painter.font()).elidedText(cell->text, cell->elide, cell->rect.width());
                painter.drawText(cell->rect, int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine,
                                 shown);
            }
        });
        // The cell passed here just selects the font, which both cells share; the lambda draws its
        // own three cells.
        const QImage asCells = drawn(narrow, direction, [&](QPainter& painter) {
            CellTextLines lines;
            for (const Cell* cell : {&narrow, &wider, &narrow})
                lines.draw(painter, cell->rect, cell->text, cell->horizontal, cell->elide);
        });
        EXPECT_EQ(asCells, expected) << "direction " << int(direction);
    }
}

// Names as the list shows them, sizes and dates in the monospaced font,
// markers and Git letters centred, texts that fit and texts cut short.
INSTANTIATE_TEST_SUITE_P(
    Texts, CellTextLinesTest,
    ::testing::Values(
        Cell{"ascii", QStringLiteral("report-2024.txt"), kRow},
        Cell{"asciiElidedInTheMiddle", QStringLiteral("report-2024.txt"), kRow, Qt::AlignLeft,
             Qt::ElideMiddle},
        Cell{"wide", QStringLiteral("\u5831\u544A\u66F8\u30D5\u30A1\u30A4\u30EB.txt"), kRow},
        Cell{"rightToLeft", QStringLiteral("\u05D3\u05D5\u05D7 \u05E9\u05E0\u05EA\u05D9.txt"), kRow},
        Cell{"arabic", QStringLiteral("\u062A\u0642\u0631\u064A\u0631.pdf"), kRow, Qt::AlignLeft,
             Qt::ElideMiddle},
        Cell{"combining", QStringLiteral("Cafe\u0301 e\u0308\u0323 n\u0303o.md"), kRow},
        Cell{"controlsInVisibleForm", DisplayName::shown(QStringLiteral("bell\x07tab\x1B.log")), kRow},
        Cell{"emoji", QStringLiteral("notes \U0001F4DD.txt"), kRow},
        Cell{"tooWideElidedRight", QStringLiteral("a-very-long-file-name-that-cannot-fit-in-its-cell.txt"),
             kRow},
        Cell{"tooWideElidedInTheMiddle",
             QStringLiteral("a-very-long-file-name-that-cannot-fit-in-its-cell.txt"), kRow, Qt::AlignLeft,
             Qt::ElideMiddle},
        Cell{"tooWideNotElided", QStringLiteral("a-very-long-file-name-that-cannot-fit-in-its-cell.txt"),
             kRow, Qt::AlignLeft, Qt::ElideNone},
        Cell{"tooWideRightToLeft",
             QStringLiteral("\u05D3\u05D5\u05D7 \u05E9\u05E0\u05EA\u05D9 \u05D0\u05E8\u05D5\u05DA "
                            "\u05DE\u05D0\u05D5\u05D3 \u05DE\u05D0\u05D5\u05D3 \u05DE\u05D0\u05D5\u05D3.txt"),
             QRectF(3, 0, 90, 22), Qt::AlignLeft, Qt::ElideMiddle},
        Cell{"trailingSpace", QStringLiteral("draft "), kRow},
        Cell{"leadingSpace", QStringLiteral(" draft"), kRow},
        Cell{"lineBreakAndTab", QStringLiteral("two\nlines\tand\rtab"), kRow},
        Cell{"oneCharacterWiderThanItsCell", QStringLiteral("W"), QRectF(3, 0, 4, 22)},
        Cell{"fractionalLeft", QStringLiteral("1,024"), QRectF(57.328125, 0, 60.3, 22)},
        Cell{"lowerThanTheText", QStringLiteral("Tiny row"), QRectF(3, 4, 180, 9)},
        Cell{"size", QStringLiteral("12.4 MB"), kRow, Qt::AlignLeft, Qt::ElideRight, true},
        Cell{"date", QStringLiteral("Today, 9:41 AM"), kRow, Qt::AlignLeft, Qt::ElideRight, true},
        Cell{"dateCutShort", QStringLiteral("Yesterday, 11:58 PM"), QRectF(3, 0, 70, 22), Qt::AlignLeft,
             Qt::ElideRight, true},
        Cell{"marker", QStringLiteral("\u25A0"), QRectF(0, 0, 22, 22), Qt::AlignHCenter, Qt::ElideNone},
        Cell{"gitLetter", QStringLiteral("M"), QRectF(0.5, 0, 21, 22), Qt::AlignHCenter, Qt::ElideNone,
             true}),
    [](const ::testing::TestParamInfo<Cell>& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace cellTextLinesTest
