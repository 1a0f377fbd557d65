#include "Quillmast/ui/retro/PixelBlend.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRgba64>

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Qt's own rounding of x / 255 for x up to 255 * 255.
inline quint32 divideBy255(quint32 x)
{
    return (x + (x >> 8) + 0x80) >> 8;
}

// Screen mode on each byte of the pixels, alpha included, rounded as Qt's
// raster engine rounds it: 255 - (255 - s) * (255 - d) / 255.
void screenRow(quint32* pixels, int count, quint32 source)
{
    int i = 0;
#if defined(__SSE2__)
    const auto inverse = [source](int shift) { return short(255 - ((source >> shift) & 0xff)); };
    // Bytes lie in memory as blue, green, red, alpha.
    const __m128i inverseSource = _mm_setr_epi16(inverse(0), inverse(8), inverse(16), inverse(24), inverse(0),
                                                 inverse(8), inverse(16), inverse(24));
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi8(char(0xff));
    const __m128i half = _mm_set1_epi16(0x80);
    const auto product = [&](__m128i inverseDestination) {
        const __m128i x = _mm_mullo_epi16(inverseDestination, inverseSource);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), half), 8);
    };
    for (; i + 4 <= count; i += 4) {
        auto* at = reinterpret_cast<__m128i*>(pixels + i);
        const __m128i inverted = _mm_xor_si128(_mm_loadu_si128(at), ones);
        const __m128i products = _mm_packus_epi16(product(_mm_unpacklo_epi8(inverted, zero)),
                                                  product(_mm_unpackhi_epi8(inverted, zero)));
        _mm_storeu_si128(at, _mm_xor_si128(products, ones));
    }
#endif
    for (; i < count; ++i) {
        quint32 out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const quint32 s = (source >> shift) & 0xff;
            const quint32 d = (pixels[i] >> shift) & 0xff;
            out |= (255 - divideBy255((255 - s) * (255 - d))) << shift;
        }
        pixels[i] = out;
    }
}

// Qt's rounding of x * a / 255 on each byte of a pixel.
inline quint32 multiplyBytes(quint32 x, quint32 a)
{
    quint32 rb = (x & 0xff00ff) * a;
    rb = ((rb + ((rb >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    quint32 ag = ((x >> 8) & 0xff00ff) * a;
    ag = (ag + ((ag >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return rb | ag;
}

// Source over on premultiplied pixels: s + d * (255 - alpha of s) / 255.
// The source steps by sourceStep (0 for one colour).
void sourceOverRow(quint32* pixels, int count, const quint32* source, int sourceStep)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i lowBytes = _mm_set1_epi16(0x00ff);
    const __m128i half = _mm_set1_epi16(0x80);
    const __m128i full = _mm_set1_epi32(255);
    const auto multiply = [&](__m128i x, __m128i alpha) {
        const __m128i product = _mm_mullo_epi16(x, alpha);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(product, _mm_srli_epi16(product, 8)), half), 8);
    };
    for (; i + 4 <= count; i += 4) {
        const __m128i s = sourceStep ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i))
                                     : _mm_set1_epi32(int(*source));
        // Clear pixels leave the destination as it is: half the rows of the
        // scanlines are clear.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, _mm_setzero_si128())) == 0xffff)
            continue;
        auto* at = reinterpret_cast<__m128i*>(pixels + i);
        const __m128i d = _mm_loadu_si128(at);
        const __m128i inverse = _mm_sub_epi32(full, _mm_srli_epi32(s, 24));
        const __m128i alpha = _mm_or_si128(inverse, _mm_slli_epi32(inverse, 16));
        const __m128i rb = multiply(_mm_and_si128(d, lowBytes), alpha);
        const __m128i ag = _mm_slli_epi16(multiply(_mm_srli_epi16(d, 8), alpha), 8);
        _mm_storeu_si128(at, _mm_add_epi8(s, _mm_or_si128(rb, ag)));
    }
#endif
    for (; i < count; ++i) {
        const quint32 s = source[i * sourceStep];
        pixels[i] = s + multiplyBytes(pixels[i], 255 - (s >> 24));
    }
}

// The painter's own image, when the fill may work on its pixels directly.
QImage* directTarget(QPainter& painter)
{
    QPaintEngine* engine = painter.paintEngine();
    const QTransform transform = painter.deviceTransform();
    if (!engine || engine->type() != QPaintEngine::Raster || painter.hasClipping() || painter.opacity() != 1.0
        || transform.type() > QTransform::TxTranslate || transform.dx() != std::trunc(transform.dx())
        || transform.dy() != std::trunc(transform.dy()))
        return nullptr;
    QPaintDevice* device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    const bool thirtyTwoBit
        = image->format() == QImage::Format_RGB32 || image->format() == QImage::Format_ARGB32_Premultiplied;
    // Writing to a shared image would detach it from the painter.
    return thirtyTwoBit && image->isDetached() ? image : nullptr;
}

// Calls run(pixels, count, x, y) for each run of the painter's own pixels
// inside area, x and y being the painter's coordinates of the run's first
// pixel; false, calling nothing, when the painter is not one to write to.
template <typename Run> bool forEachRun(QPainter& painter, const QRect& area, Run&& run)
{
    QImage* image = directTarget(painter);
    if (!image)
        return false;
    const QTransform transform = painter.deviceTransform();
    const QPoint offset(int(transform.dx()), int(transform.dy()));
    QRegion region = QRegion(area.translated(offset)) & QRegion(image->rect());
    const QRegion systemClip = painter.paintEngine()->systemClip();
    if (!systemClip.isEmpty())
        region &= systemClip;
    for (const QRect& rect : region) {
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            run(reinterpret_cast<quint32*>(image->scanLine(y)) + rect.left(), rect.width(),
                rect.left() - offset.x(), y - offset.y());
    }
    return true;
}

bool isSourceOver(const QPainter& painter)
{
    return painter.compositionMode() == QPainter::CompositionMode_SourceOver;
}

}  // namespace

namespace PixelBlend {

void fillScreen(QPainter& painter, const QRect& area, const QColor& color)
{
    // The colour as the raster engine blends it.
    const quint32 source = qPremultiply(color.rgba64()).toArgb32();
    const bool done = forEachRun(
        painter, area, [source](quint32* pixels, int count, int, int) { screenRow(pixels, count, source); });
    if (done)
        return;
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Screen);
    painter.fillRect(area, color);
    painter.restore();
}

void fill(QPainter& painter, const QRect& area, const QColor& color)
{
    const quint32 source = qPremultiply(color.rgba64()).toArgb32();
    const bool done
        = isSourceOver(painter) && forEachRun(painter, area, [&source](quint32* pixels, int count, int, int) {
              sourceOverRow(pixels, count, &source, 0);
          });
    if (!done)
        painter.fillRect(area, color);
}

void drawImage(QPainter& painter, const QImage& image)
{
    const bool plain
        = image.format() == QImage::Format_ARGB32_Premultiplied && image.devicePixelRatio() == 1.0;
    const bool done
        = plain && isSourceOver(painter)
        && forEachRun(painter, image.rect(), [&image](quint32* pixels, int count, int x, int y) {
               sourceOverRow(pixels, count, reinterpret_cast<const quint32*>(image.constScanLine(y)) + x, 1);
           });
    if (!done)
        painter.drawImage(QPoint(0, 0), image);
}

}  // namespace PixelBlend
