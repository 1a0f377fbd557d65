#include "Quillmast/ui/retro/PixelRows.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Qt's own rounding of x / 255 for x up to 255 * 255.
inline quint32 divideBy255(quint32 x)
{
    return (x + (x >> 8) + 0x80) >> 8;
}

}  // namespace

void PixelRows::screenRow(quint32* pixels, int count, quint32 source)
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

void PixelRows::sourceOverRow(quint32* pixels, int count, const quint32* source, int sourceStep)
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
