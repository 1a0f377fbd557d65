/*
 * Runs a caller's layer stack once over 256 probe pixels to learn what it does to each byte value,
 * then rewrites pixels through the resulting tables. The constructor fills m_values and apply only
 * reads it, so several threads can share one table. Where available() says so, lookUpWide takes
 * sixteen pixels at a time; a scalar loop does the rest.
 */
#include "Quillmast/ui/retro/ChannelTable.h"

#include <array>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QM_CHANNELTABLE_VBMI 1
#endif

namespace {

// Replaces each component of the first pixels from its own table; how many
// it did.
#if defined(QM_CHANNELTABLE_VBMI)
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) int lookUpWide(quint32* pixels, int count,
                                                                      const quint8 (*values)[256])
{
    __m512i quarters[4][4];
    for (int component = 0; component < 4; ++component) {
        // These aligned loads fault on an address that is not a multiple of 64, so m_values has to
        // keep its alignas(64).
        for (int quarter = 0; quarter < 4; ++quarter)
            quarters[component][quarter] = _mm512_load_si512(values[component] + quarter * 64);
    }
    // Bytes lie in memory as blue, green, red, alpha.
    const __mmask64 components[4]
        = {0x1111111111111111ull, 0x2222222222222222ull, 0x4444444444444444ull, 0x8888888888888888ull};
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        auto* at = reinterpret_cast<__m512i*>(pixels + i);
        const __m512i bytes = _mm512_loadu_si512(at);
        // The lookups take seven bits: the eighth picks the table's half.
        const __mmask64 upper = _mm512_movepi8_mask(bytes);
        __m512i result = bytes;
        for (int c = 0; c < 4; ++c) {
            // Byte 200 has 72 in its low seven bits: low gets entry 72, high entry 128 + 72 = 200,
            // and the set eighth bit selects high.
            const __m512i low = _mm512_permutex2var_epi8(quarters[c][0], bytes, quarters[c][1]);
            const __m512i high = _mm512_permutex2var_epi8(quarters[c][2], bytes, quarters[c][3]);
            result = _mm512_mask_mov_epi8(result, components[c] & ~upper, low);
            result = _mm512_mask_mov_epi8(result, components[c] & upper, high);
        }
        _mm512_storeu_si512(at, result);
    }
    return i;
}
#endif

}  // namespace

bool ChannelTable::available()
{
#if defined(QM_CHANNELTABLE_VBMI)
    static const bool vbmi = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
    return vbmi;
#else
    return false;
#endif
}

ChannelTable::ChannelTable(const std::function<void(quint32* pixels, int count)>& stack)
{
    // Pixel v holds v in every component: the stack treats each on its own.
    std::array<quint32, 256> pixels;
    // No component exceeds the alpha, so each probe is a valid premultiplied pixel: 0x80 gives
    // 0x80808080.
    for (quint32 value = 0; value < 256; ++value)
        pixels[value] = value * 0x01010101u;
    stack(pixels.data(), int(pixels.size()));
    for (int component = 0; component < 4; ++component) {
        for (int value = 0; value < 256; ++value)
            m_values[component][value] = quint8(pixels[size_t(value)] >> (8 * component));
    }
}

void ChannelTable::apply(quint32* pixels, int count) const
{
    int i = 0;
#if defined(QM_CHANNELTABLE_VBMI)
    if (available())
        i = lookUpWide(pixels, count, m_values);
#endif
    // The wide loop leaves count % 16 pixels: of 35, i starts at 32 and three remain.
    for (; i < count; ++i) {
        const quint32 pixel = pixels[i];
        pixels[i] = quint32(m_values[0][pixel & 0xff]) | quint32(m_values[1][(pixel >> 8) & 0xff]) << 8
            | quint32(m_values[2][(pixel >> 16) & 0xff]) << 16 | quint32(m_values[3][pixel >> 24]) << 24;
    }
}
