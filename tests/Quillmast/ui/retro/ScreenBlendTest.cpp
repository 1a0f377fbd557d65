/*
 * Checks that ScreenBlend::fill leaves exactly the pixels that QPainter's own Screen composition
 * mode gives. Each parameterised case paints the same rectangle on two copies of one test image,
 * once with Qt's mode and once with the fill, after the same painter setup, and the first
 * differing pixel is reported. A last test renders a PhosphorGlowView as the child of a window and
 * compares it with a Screen fill of its geometry, so the blend is also checked at a widget's
 * offset.
 */
#include "Quillmast/ui/retro/ScreenBlend.h"
#include "Quillmast/ui/retro/PhosphorGlowView.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <functional>

namespace {

// Every value of every channel somewhere, translucent pixels included.
QImage everyValue(QImage::Format format)
{
    // At 256 pixels wide, each row holds every red value once before premultiplying, and every
    // green value too, as 7 shares no factor with 256.
    QImage image(256, 64, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Alpha falls by four a row, from 255 at y = 0 to 3 at y = 63. The other formats get
            // opaque pixels, so the conversion has no alpha to drop.
            const int alpha = format == QImage::Format_ARGB32_Premultiplied ? 255 - (y * 4 % 256) : 255;
            image.setPixel(x, y, qPremultiply(qRgba(x, (x * 7 + y) % 256, (255 - x + y * 3) % 256, alpha)));
        }
    }
    return image.convertToFormat(format);
}

// "" when the images are alike, else where and how they first differ.
std::string firstDifference(const QImage& actual, const QImage& expected)
{
    if (actual.size() != expected.size() || actual.format() != expected.format())
        return "size or format";
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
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

struct BlendCase
{
    const char* name;
    QImage::Format format;
    QColor color;
    // Sets the painter up before the fill.
    std::function<void(QPainter&)> prepare;
};

class ScreenFill : public ::testing::TestWithParam<BlendCase>
{
};

TEST_P(ScreenFill, GivesExactlyThePixelsOfQtsScreenMode)
{
    const BlendCase& c = GetParam();
    // The area ends inside the 256 by 64 image, so paint spilling over its edge counts as a
    // difference. At half scale its corner falls between pixels: 5 becomes 2.5.
    const QRect area(5, 3, 230, 50);
    QImage expected = everyValue(c.format);
    {
        QPainter painter(&expected);
        c.prepare(painter);
        painter.setCompositionMode(QPainter::CompositionMode_Screen);
        painter.fillRect(area, c.color);
    }
    QImage actual = everyValue(c.format);
    {
        QPainter painter(&actual);
        c.prepare(painter);
        ScreenBlend::fill(painter, area, c.color);
        // The fill has to leave the painter in its default mode, or whatever is drawn next would
        // be blended too.
        EXPECT_EQ(painter.compositionMode(), QPainter::CompositionMode_SourceOver) << c.name;
    }
    EXPECT_EQ(firstDifference(actual, expected), "") << c.name;
}

QColor withAlpha(QColor color, float alpha)
{
    color.setAlphaF(alpha);
    return color;
}

const auto nothing = [](QPainter&) {};

// Test names may hold only letters, digits and underscores, so they come from the index, and the
// readable name goes into the failure messages.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenFill,
    ::testing::Values(
        BlendCase{"amber haze on RGB32", QImage::Format_RGB32, withAlpha(QColor(0xFF, 0xB0, 0x00), 0.075f),
                  nothing},
        BlendCase{"green haze on premultiplied", QImage::Format_ARGB32_Premultiplied,
                  withAlpha(QColor(0x33, 0xFF, 0x66), 0.225f), nothing},
        BlendCase{"opaque white", QImage::Format_RGB32, QColor(Qt::white), nothing},
        BlendCase{"translated", QImage::Format_RGB32, withAlpha(QColor(0xFF, 0xB0, 0x00), 0.3f),
                  [](QPainter& painter) { painter.translate(7, 4); }},
        BlendCase{"clipped", QImage::Format_RGB32, withAlpha(QColor(0xFF, 0xB0, 0x00), 0.3f),
                  [](QPainter& painter) { painter.setClipRect(20, 10, 40, 30); }},
        BlendCase{"scaled", QImage::Format_ARGB32_Premultiplied, withAlpha(QColor(0x10, 0x80, 0xF0), 0.5f),
                  [](QPainter& painter) { painter.scale(0.5, 0.5); }},
        BlendCase{"half opacity", QImage::Format_RGB32, withAlpha(QColor(0xFF, 0xB0, 0x00), 0.3f),
                  [](QPainter& painter) { painter.setOpacity(0.5); }},
        BlendCase{"24-bit image", QImage::Format_RGB888, withAlpha(QColor(0xFF, 0xB0, 0x00), 0.3f), nothing}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(ScreenFill, AGlowLayerInsideAWindowLightensOnlyItsOwnArea)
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
        painter.setCompositionMode(QPainter::CompositionMode_Screen);
        // The haze's alpha is a quarter of the intensity.
        painter.fillRect(glow->geometry(), withAlpha(glow->hazeColor(), 0.2f));
    }
    // DrawChildren alone leaves out the window's own background, so the glow blends with the grey
    // already in the image.
    window.render(&actual, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(firstDifference(actual, expected), "");
}

}  // namespace
