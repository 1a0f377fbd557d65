#pragma once

#include <QtGlobal>

// The CRT overlay's blends of one colour over a row of premultiplied 32-bit
// pixels, four at a time where the processor has SSE2 (more where it has
// wider steps), rounded exactly as Qt's raster engine rounds the painter
// call each stands for.
namespace PixelRows {

// Qt's rounding of x * a / 255 on each byte of a pixel.
inline quint32 multiplyBytes(quint32 x, quint32 a)
{
    quint32 rb = (x & 0xff00ff) * a;
    rb = ((rb + ((rb >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    quint32 ag = ((x >> 8) & 0xff00ff) * a;
    ag = (ag + ((ag >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return rb | ag;
}

// Screen mode on each byte of the pixels, alpha included, rounded as Qt's
// raster engine rounds it: 255 - (255 - s) * (255 - d) / 255.
void screenRow(quint32* pixels, int count, quint32 source);

// Source over on premultiplied pixels: s + d * (255 - alpha of s) / 255.
// The source steps by sourceStep (0 for one colour).
void sourceOverRow(quint32* pixels, int count, const quint32* source, int sourceStep);

// The pixels of from with source over of one premultiplied colour, written
// to to: from is read once and to written once past the processor's caches,
// as a whole window of them does not fit there.
void sourceOverInto(const quint32* from, quint32* to, int count, quint32 colour);
// The pixels written to kept past the processor's caches, as they are, and
// one premultiplied colour laid over them in place (source over), each
// pixel read once: a composed frame is kept before the flicker darkens it.
// A clear colour only copies them.
void keepAndDarken(quint32* pixels, quint32* kept, int count, quint32 colour);

}  // namespace PixelRows
