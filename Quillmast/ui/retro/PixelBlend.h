#pragma once

class QColor;
class QImage;
class QPainter;
class QRect;

// The CRT overlay's blends, each giving exactly the pixels of the QPainter
// call it stands for. Every frame of a scrolling list repaints the whole
// overlay, and Qt composes a screen-mode fill one pixel at a time in plain
// code and hands each large blend to its thread pool, which costs more than
// the blend on a busy machine. On a 32-bit image without clipping, scaling
// or opacity these work on the painter's pixels themselves, four at a time
// where the processor can; elsewhere they call the painter.
namespace PixelBlend {

// fillRect(area, color) in QPainter::CompositionMode_Screen, which lightens
// what lies beneath and never darkens it.
void fillScreen(QPainter& painter, const QRect& area, const QColor& color);
// fillRect(area, color) in the painter's composition mode.
void fill(QPainter& painter, const QRect& area, const QColor& color);
// drawImage(QPoint(0, 0), image) in the painter's composition mode.
void drawImage(QPainter& painter, const QImage& image);

}  // namespace PixelBlend
