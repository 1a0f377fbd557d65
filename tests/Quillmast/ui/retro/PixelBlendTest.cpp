/*
 * Checks PixelBlend's drawing against QPainter, pixel for pixel. The parameterised tests start
 * from two identical images, paint one with plain painter calls and the other through PixelBlend,
 * and expect firstDifference to return an empty string. The source pictures are computed from
 * coordinates alone, so building one twice gives the same pixels. Painters live in inner blocks or
 * temporaries so that they have ended before their images are read. The last test goes through a
 * widget instead, rendering a PhosphorGlowView into an image.
 */
#include "Quillmast/ui/retro/PixelBlend.h"
#include "Quillmast/ui/retro/PhosphorGlowView.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <functional>

namespace pixelBlendTest {

namespace {

// Every value of every channel somewhere; translucent pixels on formats
// that keep alpha.
QImage everyValue(QImage::Format format, QSize size = QSize(256, 64))
{
    // Built premultiplied whatever the format asked for, because setPixel stores the value as
    // given and the conversion at the end does the rest.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // With alpha kept, each row is 4 less opaque than the one above: 255 at row 0, 3 at
            // row 63, and 255 again at row 64. Other formats stay at 255, so converting to them
            // drops no transparency.
            const int alpha = format == QImage::Format_ARGB32_Premultiplied ? 255 - (y * 4 % 256) : 255;
            // Canvases may be wider than 256, so the pattern repeats: column 300 has the red of
            // column 44.
            const int u = x % 256;
            // Seven is odd, so green passes through all 256 values along 256 columns. The 511
            // keeps blue's sum positive before the remainder: at x 10 and y 2 the pixel has red
            // 10, green 72 and blue 507 % 256 = 251, before premultiplying.
            image.setPixel(x, y, qPremultiply(qRgba(u, (u * 7 + y) % 256, (511 - u + y * 3) % 256, alpha)));
        }
    }
    return image.convertToFormat(format);
}

// A layer to lay over it: every alpha, clear and opaque pixels included.
QImage layer(QImage::Format format = QImage::Format_ARGB32_Premultiplied)
{
    // Filled unpremultiplied so that the colours can be set freely from the alpha. The default
    // argument then premultiplies them, while asking for ARGB32 returns the pixels as they are.
    QImage image(230, 50, QImage::Format_ARGB32);
    // Alpha rises by 1 a column and by 41 a row, wrapping at 256: pixel 0,0 is clear and pixel
    // 214,1 is opaque, since 214 + 41 = 255.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba((x * 3) % 256, y * 5, 255 - x, (x + y * 41) % 256));
    }
    return image.convertToFormat(format);
}

// "" when the images are alike, else where and how they first differ.
std::string firstDifference(const QImage& actual, const QImage& expected)
{
    // Must come first: the loops below take their bounds from actual alone, so a smaller expected
    // would be read outside its edges.
    if (actual.size() != expected.size() || actual.format() != expected.format())
        return "size or format";
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            // Compares exactly, with no tolerance, so a rounding difference of one in a single
            // channel counts. On premultiplied images these are the stored, premultiplied values,
            // and the message prints them in hexadecimal.
            if (actual.pixel(x, y) != expected.pixel(x, y))
                return QStringLiteral("at %1,%2: %3 instead of %4")
                    .arg(x)
                    .arg(y)
                    .arg(actual.pixel(x, y), 8, 16)
                    .arg(expected.pixel(x, y), 8, 16)
                    .toStdString();
        }
    }
    return {};
}

QColor withAlpha(QColor color, float alpha)
{
    // Changes the by-value copy, so shared constants such as amber can be passed in without being
    // altered.
    color.setAlphaF(alpha);
    return color;
}

using Paint = std::function<void(QPainter&)>;

// One comparison of a PixelBlend call with the painter calls it must match. The builders below
// fill it by position, so the order of the fields matters.
struct BlendCase
{
    const char* name;
    QImage::Format format;
    // Sets the painter up before the blend.
    Paint prepare;
    // Both closures run on a painter that prepare has already set up, each over its own copy of
    // the same background.
    Paint ours;
    Paint qts;
};

class Blend : public ::testing::TestWithParam<BlendCase>
{
};

TEST_P(Blend, GivesExactlyThePixelsOfThePainterCallItStandsFor)
{
    const BlendCase& c = GetParam();
    QImage expected = everyValue(c.format);
    {
        QPainter painter(&expected);
        c.prepare(painter);
        c.qts(painter);
    }
    QImage actual = everyValue(c.format);
    {
        QPainter painter(&actual);
        c.prepare(painter);
        // Read after prepare, so a mode set there, such as Multiply, is the one that must still be
        // in force after our call.
        const QPainter::CompositionMode mode = painter.compositionMode();
        c.ours(painter);
        // Only our side is checked for this: the painter side of a screen case switches the mode
        // and leaves it switched.
        EXPECT_EQ(painter.compositionMode(), mode) << c.name;
    }
    EXPECT_EQ(firstDifference(actual, expected), "") << c.name;
}

// As large as layer() but starting at 5,3, so fills begin away from the image's first column and
// row. Moved by translated it covers columns 12 to 241 and rows 7 to 56, still inside the 256 by
// 64 background.
const QRect area(5, 3, 230, 50);
const QColor amber = withAlpha(QColor(0xFF, 0xB0, 0x00), 0.075f);

BlendCase screen(
    const char* name, QImage::Format format, QColor color, Paint prepare = [](QPainter&) {})
{
    // The colour is captured by value because the case outlives this call; area is a namespace
    // constant and needs no capture.
    return {name, format, std::move(prepare),
            [color](QPainter& p) { PixelBlend::fillScreen(p, area, color); },
            [color](QPainter& p) {
                p.setCompositionMode(QPainter::CompositionMode_Screen);
                p.fillRect(area, color);
            }};
}

BlendCase over(
    const char* name, QImage::Format format, QColor color, Paint prepare = [](QPainter&) {})
{
    // The painter side sets no composition mode, so whatever prepare chose applies. In the
    // multiplying case fill must therefore multiply as well, not lay the colour over.
    return {name, format, std::move(prepare), [color](QPainter& p) { PixelBlend::fill(p, area, color); },
            [color](QPainter& p) { p.fillRect(area, color); }};
}

BlendCase image(
    const char* name, QImage::Format format, QImage picture, Paint prepare = [](QPainter&) {})
{
    // Takes no target rectangle: the picture goes with its top left corner at the painter's
    // origin, wherever prepare moved it.
    return {name, format, std::move(prepare), [picture](QPainter& p) { PixelBlend::drawImage(p, picture); },
            [picture](QPainter& p) { p.drawImage(QPoint(0, 0), picture); }};
}

// Black at the alphas of an Alpha8 image, against the black image drawn.
BlendCase shade(
    const char* name, QImage::Format format, Paint prepare = [](QPainter&) {})
{
    // Alpha8 keeps only the alpha of each pixel, so the layer's colours are gone before either
    // side paints.
    const QImage alphas = layer().convertToFormat(QImage::Format_Alpha8);
    return {name, format, std::move(prepare),
            [alphas](QPainter& p) {
                // The layer holds a pointer to the picture. It points at the closure's own copy,
                // which lives through the call.
                PixelBlend::blend(p, alphas.rect(), {{PixelBlend::Layer::Kind::shade, QColor(), &alphas}});
            },
            [alphas](QPainter& p) {
                p.drawImage(QPoint(0, 0), alphas.convertToFormat(QImage::Format_ARGB32_Premultiplied));
            }};
}

const auto translated = [](QPainter& p) { p.translate(7, 4); };
// Keeps columns 20 to 59 and rows 10 to 39, which cuts into area on all four sides.
const auto clipped = [](QPainter& p) { p.setClipRect(20, 10, 40, 30); };
// Puts area's edges between pixels, from 2.5 to 117.5 across and from 1.5 to 26.5 down, so ours
// must settle the edges as the painter does.
const auto scaled = [](QPainter& p) { p.scale(0.5, 0.5); };
const auto halfOpaque = [](QPainter& p) { p.setOpacity(0.5); };
const auto multiplying = [](QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_Multiply); };

// Tests are named by index because the case names hold spaces and commas, which gtest does not
// accept in a test name. The readable name appears in the failure message instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, Blend,
    ::testing::Values(
        screen("amber haze on RGB32", QImage::Format_RGB32, amber),
        screen("green haze on premultiplied", QImage::Format_ARGB32_Premultiplied,
               withAlpha(QColor(0x33, 0xFF, 0x66), 0.225f)),
        screen("opaque white", QImage::Format_RGB32, Qt::white),
        screen("screen, translated", QImage::Format_RGB32, amber, translated),
        screen("screen, clipped", QImage::Format_RGB32, amber, clipped),
        screen("screen, scaled", QImage::Format_ARGB32_Premultiplied, amber, scaled),
        screen("screen at half opacity", QImage::Format_RGB32, amber, halfOpaque),
        screen("screen on a 24-bit image", QImage::Format_RGB888, amber),
        over("dark flicker on RGB32", QImage::Format_RGB32, withAlpha(Qt::black, 0.03f)),
        over("translucent colour on premultiplied", QImage::Format_ARGB32_Premultiplied,
             withAlpha(QColor(0x80, 0x20, 0xF0), 0.6f)),
        over("opaque colour, translated", QImage::Format_RGB32, QColor(0x10, 0x20, 0x30), translated),
        over("fill, multiplying", QImage::Format_RGB32, withAlpha(Qt::black, 0.3f), multiplying),
        over("fill, clipped", QImage::Format_RGB32, withAlpha(Qt::black, 0.3f), clipped),
        image("layer on RGB32", QImage::Format_RGB32, layer()),
        image("layer on premultiplied", QImage::Format_ARGB32_Premultiplied, layer()),
        image("layer, translated", QImage::Format_RGB32, layer(), translated),
        image("layer, clipped", QImage::Format_RGB32, layer(), clipped),
        image("layer, multiplying", QImage::Format_RGB32, layer(), multiplying),
        image("unpremultiplied layer", QImage::Format_RGB32, layer(QImage::Format_ARGB32)),
        shade("shade on RGB32", QImage::Format_RGB32),
        shade("shade on premultiplied", QImage::Format_ARGB32_Premultiplied),
        shade("shade, translated", QImage::Format_RGB32, translated),
        shade("shade, clipped", QImage::Format_RGB32, clipped)),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Lines one pixel a row: every third row dark, the others clear.
QImage everyThirdRow()
{
    // One column stands for a whole line, and the picture has 64 rows, so areas that reach further
    // down get no lines there.
    QImage rows(1, 64, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < rows.height(); ++y)
        rows.setPixel(0, y, y % 3 == 0 ? qPremultiply(qRgba(0, 0, 0, 100)) : 0);
    return rows;
}

// The shade, the amber screen and the lines painted over area one after
// another, as the painter would.
void paintShadedStack(QPainter& painter, const QRect& area, const QImage& alphas, const QImage& rows)
{
    // Confines the picture to area, while the screen and the lines below are limited by their own
    // rectangles. Intersecting keeps a clip set by prepare, which replacing would widen, and
    // restore brings that clip back.
    painter.save();
    painter.setClipRect(area, Qt::IntersectClip);
    painter.drawImage(QPoint(0, 0), alphas.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    painter.restore();
    painter.setCompositionMode(QPainter::CompositionMode_Screen);
    painter.fillRect(area, amber);
    // Left in force on return: callers lay the final darkness over the stack and rely on this
    // mode.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Rows are looked up by the painter's own y, not counted from the top of area. An area from -3
    // to 36 reads rows 0 to 36, and one 301 rows high stops at 63. The stored pixels are
    // unpremultiplied because QColor expects plain colour values.
    for (int y = std::max(area.top(), 0); y <= std::min(area.bottom(), rows.height() - 1); ++y)
        painter.fillRect(QRect(area.left(), y, area.width(), 1),
                         QColor::fromRgba(qUnpremultiply(rows.pixel(0, y))));
}

// A stack of layers over one area. The area is in the painter's coordinates, before any
// translation in prepare, while canvas is the size of the image painted on.
struct StackCase
{
    const char* name;
    QImage::Format format;
    QRect area;
    Paint prepare;
    QSize canvas{256, 64};
};

class Stack : public ::testing::TestWithParam<StackCase>
{
};

TEST_P(Stack, GivesExactlyThePixelsOfItsLayersPaintedOneAfterAnother)
{
    const StackCase& c = GetParam();
    const QImage picture = layer();
    const QImage rows = everyThirdRow();
    const QColor dark = withAlpha(Qt::black, 0.03f);
    QImage expected = everyValue(c.format, c.canvas);
    {
        QPainter painter(&expected);
        c.prepare(painter);
        // Picture pixel x,y belongs at painter position x,y, so the same rectangle serves as
        // source and target. For the area starting at -5,-3 with size 200 by 40 it is 0,0 with
        // size 195 by 37.
        const QRect part = c.area & picture.rect();
        painter.drawImage(part.topLeft(), picture, part);
        painter.setCompositionMode(QPainter::CompositionMode_Screen);
        painter.fillRect(c.area, amber);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        for (int y = std::max(c.area.top(), 0); y <= std::min(c.area.bottom(), rows.height() - 1); ++y)
            painter.fillRect(QRect(c.area.left(), y, c.area.width(), 1),
                             QColor::fromRgba(qUnpremultiply(rows.pixel(0, y))));
        painter.fillRect(c.area, dark);
    }
    QImage actual = everyValue(c.format, c.canvas);
    {
        QPainter painter(&actual);
        c.prepare(painter);
        using Kind = PixelBlend::Layer::Kind;
        // Layers are listed from the bottom up, in the order of the painter calls above. Each of
        // those calls rounds to 8 bits before the next one, and the combined pass has to end on
        // the same values. The pictures are passed by address and must outlive the call.
        PixelBlend::blend(painter, c.area,
                          {{Kind::image, QColor(), &picture},
                           {Kind::screen, amber},
                           {Kind::rows, QColor(), &rows},
                           {Kind::fill, dark}});
    }
    EXPECT_EQ(firstDifference(actual, expected), "") << c.name;
}

TEST_P(Stack, WithAShadeBeneathGivesThePixelsOfItsLayersPaintedOneAfterAnother)
{
    const StackCase& c = GetParam();
    const QImage alphas = layer().convertToFormat(QImage::Format_Alpha8);
    const QImage rows = everyThirdRow();
    const QColor dark = withAlpha(Qt::black, 0.03f);
    QImage expected = everyValue(c.format, c.canvas);
    {
        QPainter painter(&expected);
        c.prepare(painter);
        paintShadedStack(painter, c.area, alphas, rows);
        // Laid over normally, since paintShadedStack leaves the painter in SourceOver.
        painter.fillRect(c.area, dark);
    }
    QImage actual = everyValue(c.format, c.canvas);
    {
        QPainter painter(&actual);
        c.prepare(painter);
        using Kind = PixelBlend::Layer::Kind;
        PixelBlend::blend(painter, c.area,
                          {{Kind::shade, QColor(), &alphas},
                           {Kind::screen, amber},
                           {Kind::rows, QColor(), &rows},
                           {Kind::fill, dark}});
    }
    EXPECT_EQ(firstDifference(actual, expected), "") << c.name;
}

// The area starting at -5,-3 is moved by 7,4, so it lands at 2,1: negative for the layers yet
// wholly on the canvas. The two large cases cover 301000 and 261000 pixels, against 16384 for the
// default canvas.
INSTANTIATE_TEST_SUITE_P(
    Cases, Stack,
    ::testing::Values(
        StackCase{"whole picture on RGB32", QImage::Format_RGB32, QRect(0, 0, 256, 64), [](QPainter&) {}},
        StackCase{"premultiplied", QImage::Format_ARGB32_Premultiplied, QRect(0, 0, 256, 64),
                  [](QPainter&) {}},
        // Runs whose length leaves a few pixels after the widest steps.
        StackCase{"odd area", QImage::Format_RGB32, QRect(3, 1, 245, 60), [](QPainter&) {}},
        StackCase{"translated", QImage::Format_RGB32, QRect(0, 0, 240, 50), translated},
        // The layers' pictures start at the origin: nothing of them lies above or left of it.
        StackCase{"reaching above and left of the origin", QImage::Format_RGB32, QRect(-5, -3, 200, 40),
                  translated},
        StackCase{"clipped", QImage::Format_RGB32, QRect(0, 0, 240, 50), clipped},
        StackCase{"24-bit image", QImage::Format_RGB888, QRect(0, 0, 240, 50), [](QPainter&) {}},
        // Enough pixels to be cut into parts for several threads, at rows
        // that do not fall on a line of the scanlines.
        StackCase{"a window's worth", QImage::Format_RGB32, QRect(0, 0, 1000, 301), [](QPainter&) {},
                  QSize(1000, 301)},
        StackCase{"a window's worth, premultiplied", QImage::Format_ARGB32_Premultiplied,
                  QRect(7, 5, 900, 290), [](QPainter&) {}, QSize(1000, 301)}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// A copy of a source into a larger target with a colour laid over it in the same call.
struct FillIntoCase
{
    const char* name;
    QColor color;
    // Where the source's origin lies in the target.
    QPoint offset;
    QSize source;
};

class FillInto : public ::testing::TestWithParam<FillIntoCase>
{
};

TEST_P(FillInto, WritesTheSourceWithTheFillOfThePainterOverIt)
{
    const FillIntoCase& c = GetParam();
    const QImage source = everyValue(QImage::Format_ARGB32_Premultiplied, c.source);
    QImage expected(300, 80, QImage::Format_ARGB32_Premultiplied);
    // A background unlike what is written, so that a pixel touched outside the source's rectangle,
    // or one left out inside it, shows up.
    expected.fill(QColor(9, 99, 199));
    QImage actual = expected;
    {
        QPainter painter(&expected);
        // Source replaces the target's pixels, alpha included. Under SourceOver the translucent
        // rows of the source would let the background through.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(c.offset, source);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.fillRect(QRect(c.offset, c.source), c.color);
    }
    PixelBlend::fillInto(actual, c.offset, source, c.color);
    EXPECT_EQ(firstDifference(actual, expected), "") << c.name;
}

// Past the edge, the source would reach 356 by 94 in a target of 300 by 80, so only its first 200
// columns and 50 rows may be written.
INSTANTIATE_TEST_SUITE_P(
    Cases, FillInto,
    ::testing::Values(
        FillIntoCase{"a faint darkness", withAlpha(Qt::black, 0.03f), QPoint(0, 0), QSize(256, 64)},
        FillIntoCase{"the strongest darkness", Qt::black, QPoint(3, 1), QSize(256, 64)},
        FillIntoCase{"no darkness: a plain copy", Qt::transparent, QPoint(0, 0), QSize(256, 64)},
        // Rows that start and end between the wide steps' boundaries.
        FillIntoCase{"no darkness, off the alignment", Qt::transparent, QPoint(5, 2), QSize(241, 61)},
        FillIntoCase{"a darkness off the alignment", withAlpha(Qt::black, 0.2f), QPoint(7, 3),
                     QSize(243, 60)},
        FillIntoCase{"a colour", withAlpha(QColor(200, 40, 10), 0.5f), QPoint(1, 0), QSize(255, 64)},
        FillIntoCase{"past the target's edge", withAlpha(Qt::black, 0.1f), QPoint(100, 30), QSize(256, 64)}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The area is in the source's coordinates. A pixel lands at its source position plus offset, so an
// area at 40,10 with offset -40,-10 starts at the target's 0,0.
struct CopyAreaIntoCase
{
    const char* name;
    // The source's pixels copied, and where the source's origin lies in the target.
    QRect area;
    QPoint offset;
};

class CopyAreaInto : public ::testing::TestWithParam<CopyAreaIntoCase>
{
};

TEST_P(CopyAreaInto, WritesOnlyTheSourcesPixelsInsideTheArea)
{
    const CopyAreaIntoCase& c = GetParam();
    const QImage source = everyValue(QImage::Format_ARGB32_Premultiplied, QSize(256, 64));
    QImage expected(300, 80, QImage::Format_ARGB32_Premultiplied);
    expected.fill(QColor(9, 99, 199));
    QImage actual = expected;
    {
        QPainter painter(&expected);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // Moves the area by the offset for the target and leaves it as it is for the source, which
        // is the mapping copyAreaInto must follow.
        painter.drawImage(c.area.translated(c.offset), source, c.area);
    }
    PixelBlend::copyAreaInto(actual, c.offset, source, c.area);
    EXPECT_EQ(firstDifference(actual, expected), "") << c.name;
}

// Past the source's edge, an area of 100 by 30 at 200,50 holds only 56 by 14 pixels of the 256 by
// 64 source; the remainder must keep the background.
INSTANTIATE_TEST_SUITE_P(
    Cases, CopyAreaInto,
    ::testing::Values(CopyAreaIntoCase{"the whole source", QRect(0, 0, 256, 64), QPoint(0, 0)},
                      // Rows that start and end between the wide steps' boundaries.
                      CopyAreaIntoCase{"a band off the alignment", QRect(5, 7, 201, 3), QPoint(3, 2)},
                      CopyAreaIntoCase{"back to the target's origin", QRect(40, 10, 60, 20),
                                       QPoint(-40, -10)},
                      CopyAreaIntoCase{"past the source's edge", QRect(200, 50, 100, 30), QPoint(0, 0)},
                      CopyAreaIntoCase{"past the target's edge", QRect(0, 0, 256, 64), QPoint(100, 30)}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// One blend that yields two results: the darkened picture on the painter's image, and the picture
// without the darkness in a second image.
struct KeepCase
{
    const char* name;
    QImage::Format format;
    QRect area;
    QColor darkness;
    QSize canvas{256, 64};
};

class BlendAndKeep : public ::testing::TestWithParam<KeepCase>
{
};

TEST_P(BlendAndKeep, KeepsThePixelsBeneathTheDarknessAndShowsThemDarkened)
{
    const KeepCase& c = GetParam();
    const QImage alphas = layer().convertToFormat(QImage::Format_Alpha8);
    const QImage rows = everyThirdRow();
    // First holds the finished stack without the darkness, which is what the keep image should
    // contain.
    QImage kept = everyValue(c.format, c.canvas);
    {
        QPainter painter(&kept);
        paintShadedStack(painter, c.area, alphas, rows);
    }
    QImage shown = kept;
    // The temporary painter ends with this statement, so shown is complete before it is compared.
    // Writing to shown detaches it, and kept stays undarkened.
    QPainter(&shown).fillRect(c.area, c.darkness);

    QImage actual = everyValue(c.format, c.canvas);
    // As large as the canvas and addressed by the same coordinates, so the kept pixels are
    // expected at area's own position, not at the corner.
    QImage keep(c.canvas, QImage::Format_ARGB32_Premultiplied);
    keep.fill(Qt::transparent);
    {
        QPainter painter(&actual);
        using Kind = PixelBlend::Layer::Kind;
        // The darkness is passed apart from the layers because it must reach the painter's image
        // but not keep. Comparing the images makes sense only if the call reports success, hence
        // the assertion.
        ASSERT_TRUE(PixelBlend::blendAndKeep(
            painter, c.area,
            {{Kind::shade, QColor(), &alphas}, {Kind::screen, amber}, {Kind::rows, QColor(), &rows}},
            c.darkness, keep));
    }
    EXPECT_EQ(firstDifference(actual, shown), "") << c.name;
    // Only area is compared in keep. The expected pixels are converted first because
    // firstDifference also compares formats; coming from RGB32 they are opaque, so keep must hold
    // full alpha there too.
    EXPECT_EQ(firstDifference(keep.copy(c.area),
                              kept.copy(c.area).convertToFormat(QImage::Format_ARGB32_Premultiplied)),
              "")
        << c.name;
}

// The darkness need not be black: one case lays a translucent colour, and one with alpha 0 expects
// both images to show the same picture.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlendAndKeep,
    ::testing::Values(
        KeepCase{"the flicker's darkness", QImage::Format_RGB32, QRect(0, 0, 256, 64),
                 withAlpha(Qt::black, 0.03f)},
        KeepCase{"no darkness", QImage::Format_RGB32, QRect(0, 0, 256, 64), QColor(Qt::transparent)},
        // Runs that start and end between the wide steps' boundaries.
        KeepCase{"odd area", QImage::Format_RGB32, QRect(3, 1, 245, 60), withAlpha(Qt::black, 0.5f)},
        KeepCase{"translucent colour on premultiplied", QImage::Format_ARGB32_Premultiplied,
                 QRect(5, 2, 250, 61), withAlpha(QColor(0x80, 0x20, 0xF0), 0.6f)},
        // Cut into parts for several threads.
        KeepCase{"a window's worth", QImage::Format_RGB32, QRect(7, 5, 900, 290), withAlpha(Qt::black, 0.03f),
                 QSize(1000, 301)}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Checks the blend when a widget's painter is offset to its place in the window. Creating widgets
// requires a running QApplication.
TEST(Blend, AGlowLayerInsideAWindowLightensOnlyItsOwnArea)
{
    QWidget window;
    window.resize(60, 40);
    auto* glow = new PhosphorGlowView(&window);
    glow->setGeometry(10, 5, 30, 20);
    glow->setHazeColor(QColor(0xFF, 0xB0, 0x00));
    glow->setGlowIntensity(0.8);

    QImage expected(window.size(), QImage::Format_RGB32);
    expected.fill(QColor(40, 40, 40));
    QImage actual = expected;
    {
        QPainter painter(&expected);
        // Screening can only lighten. At alpha 0.2 the haze's red is 51, so the grey's 40 becomes
        // 51 + 40 - 51 * 40 / 255 = 83, while blue stays at 40 because the haze has none.
        painter.setCompositionMode(QPainter::CompositionMode_Screen);
        // The haze's alpha is a quarter of the intensity.
        painter.fillRect(glow->geometry(), withAlpha(glow->hazeColor(), 0.2f));
    }
    // With DrawChildren alone the window's own background is not painted, so the grey stays around
    // the glow and serves as its backdrop.
    window.render(&actual, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(firstDifference(actual, expected), "");
}

}  // namespace

}  // namespace pixelBlendTest
