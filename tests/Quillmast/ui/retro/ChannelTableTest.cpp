#include "Quillmast/ui/retro/ChannelTable.h"
#include "Quillmast/ui/retro/PixelBlend.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

// Every value of every component, in more pixels than one wide step takes.
QImage everyValue()
{
    QImage image(256, 3, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qPremultiply(qRgba(x, (x * 7 + y) % 256, 255 - x, 255 - (x * 3 + y) % 256)));
    }
    return image;
}

QColor withAlpha(QColor color, float alpha)
{
    color.setAlphaF(alpha);
    return color;
}

// A haze, a line and a flicker, as the painter lays them.
void paintStack(QImage& image, const QRect& area)
{
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Screen);
    painter.fillRect(area, withAlpha(QColor(0xFF, 0xB0, 0x00), 0.075f));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.fillRect(area, withAlpha(Qt::black, 0.4f));
    painter.fillRect(area, withAlpha(Qt::black, 0.03f));
}

TEST(ChannelTableTest, LooksUpThePixelsOfTheLayersItWasMadeFrom)
{
    // Lengths around the steps of sixteen pixels, one row each.
    for (const int length : {1, 15, 16, 17, 250, 256}) {
        const QRect area(0, 1, length, 1);
        QImage expected = everyValue();
        paintStack(expected, area);

        const ChannelTable table([](quint32* pixels, int count) {
            QImage run(reinterpret_cast<uchar*>(pixels), count, 1, QImage::Format_ARGB32_Premultiplied);
            paintStack(run, run.rect());
        });
        QImage actual = everyValue();
        table.apply(reinterpret_cast<quint32*>(actual.scanLine(1)), length);
        EXPECT_EQ(actual, expected) << length << " pixels";
    }
}

}  // namespace
