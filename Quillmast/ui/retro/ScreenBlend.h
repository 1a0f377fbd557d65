#pragma once

class QColor;
class QPainter;
class QRect;

// Screen-mode fills of one colour, which lighten what lies beneath and never
// darken it.
namespace ScreenBlend {

// Gives the pixels of QPainter::CompositionMode_Screen filling area with
// color. Qt composes that mode one pixel at a time in plain code, several
// times slower than a normal blend; on a 32-bit image without clipping,
// scaling or opacity this works on the painter's pixels itself, four at a
// time where the processor can.
void fill(QPainter& painter, const QRect& area, const QColor& color);

}  // namespace ScreenBlend
