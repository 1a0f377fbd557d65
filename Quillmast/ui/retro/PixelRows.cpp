/*
 * Blends one row of premultiplied 32-bit pixels per call, in place or from one row into another.
 * Each function runs its widest vector loop first and passes the shared index i down to narrower
 * loops, so a row of any length is finished by the scalar or four-pixel code. All widths use the
 * same integer rounding, so a pixel's result does not depend on which loop reached it. The
 * functions that write a second row use streaming stores there, which is why they first step pixel
 * by pixel to an aligned address.
 */
#include "Quillmast/ui/retro/PixelRows.h"

#include "Quillmast/ui/retro/WideLanes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Qt's own rounding of x / 255 for x up to 255 * 255.
inline quint32 divideBy255(quint32 x)
{
    // Exact for multiples of 255: 128 * 255 = 32640 gives (32640 + 127 + 128) >> 8 = 128. The
    // largest input, 65025, sums to 65407, still below 65536, so the vector loops can do the same
    // sum in unsigned 16-bit lanes.
    return (x + (x >> 8) + 0x80) >> 8;
}

// The pixels of from written to to past the processor's caches.
void copyInto(const quint32* from, quint32* to, int count)
{
    int i = 0;
#if defined(__SSE2__)
    // Streaming stores fault on an address that is not 16-byte aligned, so up to three pixels are
    // copied singly first. Only the target is aligned; the source is loaded unaligned.
    for (; i < count && (reinterpret_cast<quintptr>(to + i) & 15) != 0; ++i)
        to[i] = from[i];
    for (; i + 4 <= count; i += 4)
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
#endif
    for (; i < count; ++i)
        to[i] = from[i];
}

#if defined(QM_PIXELBLEND_X86)
// Source over of one premultiplied colour on eight pixels at once.
struct ColourOverWide
{
    // The colour's inverse alpha is worked out once and repeated in each 16-bit lane, ready to
    // scale two channels of every pixel.
    QM_AVX2 explicit ColourOverWide(quint32 colour)
        : source(_mm256_set1_epi32(int(colour)))
        , alpha(_mm256_set1_epi16(short(255 - (colour >> 24))))
    {
    }

    QM_AVX2 __m256i operator()(__m256i d) const
    {
        // Bytes are too narrow for the products, so alternate channels are scaled in two halves,
        // each in 16-bit lanes. The second half is shifted down for the multiplication and back up
        // afterwards, so the two can be joined with a plain or.
        const __m256i rb = multiplyWide(_mm256_and_si256(d, _mm256_set1_epi16(0x00ff)), alpha);
        const __m256i ag = _mm256_slli_epi16(multiplyWide(_mm256_srli_epi16(d, 8), alpha), 8);
        // The byte addition cannot overflow while the colour is premultiplied: no channel exceeds
        // its alpha a, and the scaled destination is at most 255 - a. Black at alpha 128 over
        // opaque white gives 0 + 127 in the colour channels and 128 + 127 = 255 in alpha.
        return _mm256_add_epi8(source, _mm256_or_si256(rb, ag));
    }

    __m256i source;
    __m256i alpha;
};

// sourceOverInto eight pixels at a time, to 32-byte aligned; how many it did.
QM_AVX2 int sourceOverIntoWide(const quint32* from, quint32* to, int count, quint32 colour)
{
    const ColourOverWide over(colour);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
        _mm256_stream_si256(reinterpret_cast<__m256i*>(to + i), over(d));
    }
    // A multiple of eight; the caller finishes the up to seven pixels left.
    return i;
}

// keepAndDarken eight pixels at a time, kept to 32-byte aligned; how many
// it did.
QM_AVX2 int keepAndDarkenWide(quint32* pixels, quint32* kept, int count, quint32 colour)
{
    const ColourOverWide over(colour);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        auto* at = reinterpret_cast<__m256i*>(pixels + i);
        const __m256i d = _mm256_loadu_si256(at);
        // The loaded value d goes to kept unblended, and the same register then feeds the blend,
        // so pixels is not read again.
        _mm256_stream_si256(reinterpret_cast<__m256i*>(kept + i), d);
        _mm256_storeu_si256(at, over(d));
    }
    return i;
}

// keepAndDarken sixteen pixels at a time, kept to 64-byte aligned; how many
// it did.
QM_AVX512 int keepAndDarkenWidest(quint32* pixels, quint32* kept, int count, quint32 colour)
{
    const __m512i lowBytes = _mm512_set1_epi16(0x00ff);
    const __m512i s = _mm512_set1_epi32(int(colour));
    const __m512i alpha = _mm512_set1_epi16(short(255 - (colour >> 24)));
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        auto* at = reinterpret_cast<__m512i*>(pixels + i);
        const __m512i d = _mm512_loadu_si512(at);
        _mm512_stream_si512(reinterpret_cast<__m512i*>(kept + i), d);
        // The arithmetic of ColourOverWide, written out for 512-bit registers.
        const __m512i rb = multiplyWidest(_mm512_and_si512(d, lowBytes), alpha);
        const __m512i ag = _mm512_slli_epi16(multiplyWidest(_mm512_srli_epi16(d, 8), alpha), 8);
        _mm512_storeu_si512(at, _mm512_add_epi8(s, _mm512_or_si512(rb, ag)));
    }
    return i;
}
#endif

}  // namespace

void PixelRows::screenRow(quint32* pixels, int count, quint32 source)
{
    int i = 0;
#if defined(__SSE2__)
    // Screen mode needs only 255 - s of the source, so that is taken once per channel, alpha
    // included, before the loop.
    const auto inverse = [source](int shift) { return short(255 - ((source >> shift) & 0xff)); };
    // Bytes lie in memory as blue, green, red, alpha.
    const __m128i inverseSource = _mm_setr_epi16(inverse(0), inverse(8), inverse(16), inverse(24), inverse(0),
                                                 inverse(8), inverse(16), inverse(24));
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi8(char(0xff));
    const __m128i half = _mm_set1_epi16(0x80);
    // Products reach 65025, beyond a signed short, so the shifts must be the logical ones, which
    // treat the lanes as unsigned.
    const auto product = [&](__m128i inverseDestination) {
        const __m128i x = _mm_mullo_epi16(inverseDestination, inverseSource);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), half), 8);
    };
    for (; i + 4 <= count; i += 4) {
        auto* at = reinterpret_cast<__m128i*>(pixels + i);
        // Flipping all bits of a byte is 255 - d. The same flip on the products completes the
        // formula: s = d = 128 gives 127 * 127 = 16129, divided to 63, and 255 - 63 = 192.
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

// sourceStep must be 0 or 1: the vector loop reads four neighbouring pixels for any step but 0,
// while the scalar loop multiplies the index by it.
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
        // Here alpha differs from pixel to pixel, so each inverse is copied into both 16-bit
        // halves of its pixel: alpha 192 gives 63, then 0x003f003f.
        const __m128i inverse = _mm_sub_epi32(full, _mm_srli_epi32(s, 24));
        const __m128i alpha = _mm_or_si128(inverse, _mm_slli_epi32(inverse, 16));
        const __m128i rb = multiply(_mm_and_si128(d, lowBytes), alpha);
        const __m128i ag = _mm_slli_epi16(multiply(_mm_srli_epi16(d, 8), alpha), 8);
        _mm_storeu_si128(at, _mm_add_epi8(s, _mm_or_si128(rb, ag)));
    }
#endif
    for (; i < count; ++i) {
        const quint32 s = source[i * sourceStep];
        // One addition serves all four channels, as a premultiplied source leaves no carry from
        // one byte to the next.
        pixels[i] = s + multiplyBytes(pixels[i], 255 - (s >> 24));
    }
}

void PixelRows::sourceOverInto(const quint32* from, quint32* to, int count, quint32 colour)
{
    // A transparent colour leaves every pixel as it is: the kept copy of each
    // composed frame, and a flicker frame without darkness, do no arithmetic.
    if (colour == 0) {
        copyInto(from, to, count);
        return;
    }
    const auto over = [colour](quint32 d) { return colour + multiplyBytes(d, 255 - (colour >> 24)); };
    int i = 0;
    // Streaming stores need aligned targets.
    for (; i < count && (reinterpret_cast<quintptr>(to + i) & 31) != 0; ++i)
        to[i] = over(from[i]);
#if defined(QM_PIXELBLEND_X86)
    // The loop above has reached 32-byte alignment, which this step requires and which also
    // satisfies the 16-byte stores below. From there, 15 pixels go as eight here, four in the next
    // loop and three singly.
    if (hasAvx2)
        i += sourceOverIntoWide(from + i, to + i, count - i, colour);
#endif
#if defined(__SSE2__)
    const __m128i lowBytes = _mm_set1_epi16(0x00ff);
    const __m128i half = _mm_set1_epi16(0x80);
    const __m128i s = _mm_set1_epi32(int(colour));
    const __m128i alpha = _mm_set1_epi16(short(255 - (colour >> 24)));
    const auto multiply = [&](__m128i x) {
        const __m128i product = _mm_mullo_epi16(x, alpha);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(product, _mm_srli_epi16(product, 8)), half), 8);
    };
    for (; i + 4 <= count; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        const __m128i rb = multiply(_mm_and_si128(d, lowBytes));
        const __m128i ag = _mm_slli_epi16(multiply(_mm_srli_epi16(d, 8)), 8);
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + i), _mm_add_epi8(s, _mm_or_si128(rb, ag)));
    }
#endif
    for (; i < count; ++i)
        to[i] = over(from[i]);
}

void PixelRows::keepAndDarken(quint32* pixels, quint32* kept, int count, quint32 colour)
{
    // A clear colour darkens nothing: about half of the composed frames.
    if (colour == 0) {
        copyInto(pixels, kept, count);
        return;
    }
    int i = 0;
#if defined(QM_PIXELBLEND_X86)
    // An alignment of 1 makes the mask zero, so without wide registers the loop below does not run
    // and the whole row falls to the last block.
    const quintptr alignment = hasAvx512 ? 64 : hasAvx2 ? 32 : 1;
    // Streaming stores need aligned targets.
    for (; i < count && (reinterpret_cast<quintptr>(kept + i) & (alignment - 1)) != 0; ++i) {
        // The copy must come before the blend, or kept would hold the darkened pixel.
        kept[i] = pixels[i];
        pixels[i] = colour + multiplyBytes(pixels[i], 255 - (colour >> 24));
    }
    if (hasAvx512)
        i += keepAndDarkenWidest(pixels + i, kept + i, count - i, colour);
    // Also runs after the sixteen-pixel step, taking eight of the up to 15 pixels left; kept + i
    // is still aligned, having moved in whole 64-byte steps.
    if (hasAvx2)
        i += keepAndDarkenWide(pixels + i, kept + i, count - i, colour);
#endif
    if (i < count) {
        // Again the copy comes first, since sourceOverRow overwrites pixels. copyInto does its own
        // aligning, and the step of 0 repeats the one colour.
        copyInto(pixels + i, kept + i, count - i);
        sourceOverRow(pixels + i, count - i, &colour, 0);
    }
}
