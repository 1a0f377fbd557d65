#pragma once

#include <QColor>
#include <QList>

class QImage;
class QPainter;
class QPoint;
class QRect;

// The CRT overlay's blends, each giving exactly the pixels of the QPainter
// call it stands for. Every frame of a scrolling list repaints the whole
// overlay, and Qt composes a screen-mode fill one pixel at a time in plain
// code and hands each large blend to its thread pool in pieces of 64 rows,
// whose wake-ups cost more than the blend on a busy machine. On a 32-bit
// image without clipping, scaling or opacity these work on the painter's
// pixels themselves, the whole stack over eight pixels at a time in one pass
// where the processor can, a large area cut into a few parts for the
// overlay's own threads; elsewhere they call the painter.
namespace PixelBlend {

// One layer of a stack laid over the painter's pixels.
struct Layer
{
    enum class Kind {
        // fillRect(area, color) in the painter's composition mode.
        fill,
        // fillRect(area, color) in QPainter::CompositionMode_Screen.
        screen,
        // drawImage(QPoint(0, 0), *image) inside area, in the painter's
        // composition mode.
        image,
        // drawImage(QPoint(0, 0), black) inside area, in the painter's
        // composition mode, black being black at the alpha of each pixel of
        // *image, an Format_Alpha8 image: a quarter of the pixels to read.
        shade,
        // Each row y of area filled with the pixel (0, y) of *image, in the
        // painter's composition mode: lines across the whole width.
        rows,
    };
    Kind kind;
    QColor color;
    // Not owned; lives at least as long as the blend.
    const QImage* image = nullptr;
};

// The layers laid over area one after another, bottom first, with the
// pixels of the painter calls they stand for. Where the pixels can be
// written directly each run of them is read and written once, all layers
// applied to it while it is in the processor's cache: a stack of
// full-window layers costs little more than one.
void blend(QPainter& painter, const QRect& area, const QList<Layer>& layers);

// blend(painter, area, layers), then fill(painter, area, over), in one pass
// over the painter's own pixels that also writes each pixel to keep, at its
// place in the painter's coordinates, as the layers leave it before over.
// False when the pixels cannot be written directly, and nothing is done.
bool blendAndKeep(QPainter& painter, const QRect& area, const QList<Layer>& layers, const QColor& over,
                  QImage& keep);

// blend(painter, area, layers) where the painter's own pixels can be
// written directly; false when they cannot, and nothing is done.
bool blendInPlace(QPainter& painter, const QRect& area, const QList<Layer>& layers);

// fillRect(area, color) in QPainter::CompositionMode_Screen, which lightens
// what lies beneath and never darkens it.
void fillScreen(QPainter& painter, const QRect& area, const QColor& color);
// fillRect(area, color) in the painter's composition mode.
void fill(QPainter& painter, const QRect& area, const QColor& color);
// drawImage(QPoint(0, 0), image) in the painter's composition mode.
void drawImage(QPainter& painter, const QImage& image);

// The pixels of source written into target with their origin at offset,
// each with fillRect(color) laid over it in source over; both images 32-bit
// and premultiplied. Source is read once and target written once.
void fillInto(QImage& target, QPoint offset, const QImage& source, const QColor& color);
// The pixels of source inside area written into target with their origin
// at offset, as they are.
void copyAreaInto(QImage& target, QPoint offset, const QImage& source, const QRect& area);

}  // namespace PixelBlend
