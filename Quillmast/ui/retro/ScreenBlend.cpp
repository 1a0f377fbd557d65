#include "Quillmast/ui/retro/ScreenBlend.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRgba64>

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

// The painter's own image, when the fill may work on its pixels directly.
QImage* directTarget(QPainter& painter)
{
    QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || painter.hasClipping() || painter.opacity() != 1.0
        || painter.deviceTransform().type() > QTransform::TxTranslate)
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

}  // namespace

namespace ScreenBlend {

void fill(QPainter& painter, const QRect& area, const QColor& color)
{
    QImage* image = directTarget(painter);
    if (!image) {
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_Screen);
        painter.fillRect(area, color);
        painter.restore();
        return;
    }
    // The colour as the raster engine blends it.
    const quint32 source = qPremultiply(color.rgba64()).toArgb32();
    QRegion region = QRegion(painter.deviceTransform().mapRect(area)) & QRegion(image->rect());
    const QRegion systemClip = painter.paintEngine()->systemClip();
    if (!systemClip.isEmpty())
        region &= systemClip;
    for (const QRect& rect : region) {
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            screenRow(reinterpret_cast<quint32*>(image->scanLine(y)) + rect.left(), rect.width(), source);
    }
}

}  // namespace ScreenBlend
