#pragma once

// The CRT overlay's loops run eight or sixteen pixels at a time where the
// processor has AVX2 or AVX-512 (the build targets processors without
// either), with the arithmetic and rounding of the four-pixel loops, which
// finish what is left.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

#define QM_PIXELBLEND_X86 1
#define QM_AVX2 __attribute__((target("avx2")))
#define QM_AVX512 __attribute__((target("avx512f,avx512bw")))

inline const bool hasAvx2 = __builtin_cpu_supports("avx2");
inline const bool hasAvx512 = __builtin_cpu_supports("avx512bw");

// Qt's rounding of x * a / 255 on each 16-bit lane.
QM_AVX2 inline __m256i multiplyWide(__m256i x, __m256i alpha)
{
    const __m256i product = _mm256_mullo_epi16(x, alpha);
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_add_epi16(product, _mm256_srli_epi16(product, 8)), _mm256_set1_epi16(0x80)),
        8);
}

QM_AVX512 inline __m512i multiplyWidest(__m512i x, __m512i factor)
{
    const __m512i product = _mm512_mullo_epi16(x, factor);
    return _mm512_srli_epi16(
        _mm512_add_epi16(_mm512_add_epi16(product, _mm512_srli_epi16(product, 8)), _mm512_set1_epi16(0x80)),
        8);
}
#endif
