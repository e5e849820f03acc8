// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The sensor noise's transform from uniforms to grey levels: the plain version and the SIMD ones.
#include "engine/NoiseKernels.h"

#include "raster/Rounding.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>

#if defined(OVIX_X86)
#include <immintrin.h>
#endif

namespace noise {

namespace {

constexpr double kTwoPi = 6.283185307179586;

//! One sample through the library's log, square root and cosine.
inline std::int32_t plainLevel(double u1, double u2, double mean, double stddev) noexcept
{
    return roundClampByte(mean + stddev * std::sqrt(-2.0 * std::log(u1)) * std::cos(kTwoPi * u2));
}

//! The SIMD versions' lanes whose sample lay within the tie guard of a half (bit i of nearHalves
//! for lane i, from first): their levels are made again the plain way.
inline void plainLevelsAt(int nearHalves, std::size_t first, const double* u1, const double* u2, double mean,
                          double stddev, std::int32_t* out) noexcept
{
    for (std::size_t k = first; nearHalves != 0; ++k, nearHalves >>= 1)
        if ((nearHalves & 1) != 0)
            out[k] = plainLevel(u1[k], u2[k], mean, stddev);
}

} // namespace

void gaussianLevelsPlain(const double* u1, const double* u2, std::size_t count, double mean, double stddev,
                         std::int32_t* out) noexcept
{
    for (std::size_t k = 0; k < count; ++k)
        out[k] = plainLevel(u1[k], u2[k], mean, stddev);
}

#if defined(OVIX_X86)

namespace {

// The SIMD versions replace the library's log and cosine by the series below, which stay within a
// few units in the last place of double over the generator's inputs (u1 a multiple of 2^-53 in
// (0, 1), u2 in [0, 1)): a sample differs from the textbook formula by less than 1e-14 standard
// deviations, far below the rounding to whole levels. A sample of stddev 0 is exactly the mean,
// since 0 times any finite number is 0.
//
// ln u: u = m * 2^e with m in [sqrt(1/2), sqrt(2)); ln m = 2 atanh(s), s = (m - 1) / (m + 1),
// |s| <= 0.1716, summed to s^19 (error below 1e-17).
// cos(2 pi u): the turn is folded exactly in u, not in radians: a = |u - 1/2| gives
// cos(2 pi u) = -cos(2 pi a), and above a quarter turn b = 1/2 - a flips the sign back. The cosine
// of x = 2 pi b in [0, pi/2] is its Taylor series to x^20 (error below 2e-17).
//
// Those few units in the last place still decide the level of a sample that lies on a half, where
// the rounding goes one way or the other: a clamped sample closer than kTieGuard to a half is worked
// out again the plain way, so that every version gives the plain version's levels exactly and a
// recorded noise step draws the same picture on every machine. The guard is thousands of times the
// series' error at the largest deviations the window offers, and a sample falls inside it about
// twice in a billion.
constexpr double kTieGuard = 1e-9;

constexpr double kTwoP52 = 4503599627370496.0;
constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kLn2 = 0.6931471805599453;
//! 1/19, 1/17, ..., 1/3, 1: the atanh series in s^2, highest power first.
constexpr double kLogSeries[] = {1.0 / 19.0, 1.0 / 17.0, 1.0 / 15.0, 1.0 / 13.0, 1.0 / 11.0,
                                 1.0 / 9.0,  1.0 / 7.0,  1.0 / 5.0,  1.0 / 3.0,  1.0};
//! (-1)^k / (2k)! for k = 10 down to 0: the cosine series in x^2, highest power first.
constexpr double kCosSeries[] = {1.0 / 2432902008176640000.0,
                                 -1.0 / 6402373705728000.0,
                                 1.0 / 20922789888000.0,
                                 -1.0 / 87178291200.0,
                                 1.0 / 479001600.0,
                                 -1.0 / 3628800.0,
                                 1.0 / 40320.0,
                                 -1.0 / 720.0,
                                 1.0 / 24.0,
                                 -0.5,
                                 1.0};

// ----- SSE2, two lanes (every x86-64 has it) -----

__attribute__((target("sse2"))) inline __m128d logPositive2(__m128d u) noexcept
{
    const __m128i bits = _mm_castpd_si128(u);
    // Exponent as a double without a 64-bit integer conversion: [0x433][000..0][biased exponent]
    // is 2^52 + biased exponent.
    const __m128d twoP52 = _mm_set1_pd(kTwoP52);
    __m128d e = _mm_sub_pd(_mm_castsi128_pd(_mm_or_si128(_mm_srli_epi64(bits, 52), _mm_castpd_si128(twoP52))),
                           _mm_set1_pd(kTwoP52 + 1023.0));
    // Mantissa with the exponent of 1.0: m in [1, 2); above sqrt(2), halved with one more in e.
    __m128d m = _mm_castsi128_pd(_mm_or_si128(_mm_and_si128(bits, _mm_set1_epi64x(0x000FFFFFFFFFFFFFll)),
                                              _mm_set1_epi64x(0x3FF0000000000000ll)));
    const __m128d above = _mm_cmpgt_pd(m, _mm_set1_pd(kSqrt2));
    m = _mm_or_pd(_mm_andnot_pd(above, m), _mm_and_pd(above, _mm_mul_pd(m, _mm_set1_pd(0.5))));
    e = _mm_add_pd(e, _mm_and_pd(above, _mm_set1_pd(1.0)));

    const __m128d one = _mm_set1_pd(1.0);
    const __m128d s = _mm_div_pd(_mm_sub_pd(m, one), _mm_add_pd(m, one));
    const __m128d s2 = _mm_mul_pd(s, s);
    __m128d p = _mm_set1_pd(kLogSeries[0]);
    for (std::size_t k = 1; k < std::size(kLogSeries); ++k)
        p = _mm_add_pd(_mm_mul_pd(p, s2), _mm_set1_pd(kLogSeries[k]));
    return _mm_add_pd(_mm_mul_pd(e, _mm_set1_pd(kLn2)), _mm_mul_pd(_mm_add_pd(s, s), p));
}

__attribute__((target("sse2"))) inline __m128d cosTurn2(__m128d u) noexcept
{
    const __m128d signMask = _mm_set1_pd(-0.0);
    const __m128d half = _mm_set1_pd(0.5);
    const __m128d a = _mm_andnot_pd(signMask, _mm_sub_pd(u, half)); // |u - 1/2|
    const __m128d folded = _mm_cmpgt_pd(a, _mm_set1_pd(0.25));
    const __m128d b = _mm_or_pd(_mm_andnot_pd(folded, a), _mm_and_pd(folded, _mm_sub_pd(half, a)));
    const __m128d x = _mm_mul_pd(b, _mm_set1_pd(kTwoPi));
    const __m128d y = _mm_mul_pd(x, x);
    __m128d p = _mm_set1_pd(kCosSeries[0]);
    for (std::size_t k = 1; k < std::size(kCosSeries); ++k)
        p = _mm_add_pd(_mm_mul_pd(p, y), _mm_set1_pd(kCosSeries[k]));
    // Not folded: -cos(2 pi a).
    return _mm_xor_pd(p, _mm_andnot_pd(folded, signMask));
}

__attribute__((target("sse2"))) void gaussianLevelsSse2(const double* u1, const double* u2, std::size_t count,
                                                        double mean, double stddev, std::int32_t* out) noexcept
{
    const __m128d vMean = _mm_set1_pd(mean);
    const __m128d vStd = _mm_set1_pd(stddev);
    const __m128d minusTwo = _mm_set1_pd(-2.0);
    const __m128d zero = _mm_setzero_pd();
    const __m128d top = _mm_set1_pd(255.0);
    const __m128d signMask = _mm_set1_pd(-0.0);
    const __m128d nearHalf = _mm_set1_pd(0.5 - kTieGuard);
    for (std::size_t k = 0; k < count; k += 2) {
        const __m128d radius = _mm_sqrt_pd(_mm_mul_pd(minusTwo, logPositive2(_mm_loadu_pd(u1 + k))));
        const __m128d sample = _mm_add_pd(vMean, _mm_mul_pd(_mm_mul_pd(vStd, radius), cosTurn2(_mm_loadu_pd(u2 + k))));
        // max gives its second operand when the first is not a number: NaN gives 0.
        const __m128d clamped = _mm_min_pd(_mm_max_pd(sample, zero), top);
        // Rounds to nearest, halves to even (the program never changes the rounding mode).
        const __m128i levels = _mm_cvtpd_epi32(clamped);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), levels);
        const __m128d off = _mm_andnot_pd(signMask, _mm_sub_pd(clamped, _mm_cvtepi32_pd(levels)));
        const int ties = _mm_movemask_pd(_mm_cmpgt_pd(off, nearHalf));
        if (ties != 0) [[unlikely]]
            plainLevelsAt(ties, k, u1, u2, mean, stddev, out);
    }
}

// ----- AVX2 with FMA, four lanes -----

__attribute__((target("avx2,fma"))) inline __m256d logPositive4(__m256d u) noexcept
{
    const __m256i bits = _mm256_castpd_si256(u);
    const __m256d twoP52 = _mm256_set1_pd(kTwoP52);
    __m256d e =
        _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(_mm256_srli_epi64(bits, 52), _mm256_castpd_si256(twoP52))),
                      _mm256_set1_pd(kTwoP52 + 1023.0));
    __m256d m = _mm256_castsi256_pd(_mm256_or_si256(_mm256_and_si256(bits, _mm256_set1_epi64x(0x000FFFFFFFFFFFFFll)),
                                                    _mm256_set1_epi64x(0x3FF0000000000000ll)));
    const __m256d above = _mm256_cmp_pd(m, _mm256_set1_pd(kSqrt2), _CMP_GT_OQ);
    m = _mm256_blendv_pd(m, _mm256_mul_pd(m, _mm256_set1_pd(0.5)), above);
    e = _mm256_add_pd(e, _mm256_and_pd(above, _mm256_set1_pd(1.0)));

    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d s = _mm256_div_pd(_mm256_sub_pd(m, one), _mm256_add_pd(m, one));
    const __m256d s2 = _mm256_mul_pd(s, s);
    __m256d p = _mm256_set1_pd(kLogSeries[0]);
    for (std::size_t k = 1; k < std::size(kLogSeries); ++k)
        p = _mm256_fmadd_pd(p, s2, _mm256_set1_pd(kLogSeries[k]));
    return _mm256_fmadd_pd(e, _mm256_set1_pd(kLn2), _mm256_mul_pd(_mm256_add_pd(s, s), p));
}

__attribute__((target("avx2,fma"))) inline __m256d cosTurn4(__m256d u) noexcept
{
    const __m256d signMask = _mm256_set1_pd(-0.0);
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d a = _mm256_andnot_pd(signMask, _mm256_sub_pd(u, half));
    const __m256d folded = _mm256_cmp_pd(a, _mm256_set1_pd(0.25), _CMP_GT_OQ);
    const __m256d b = _mm256_blendv_pd(a, _mm256_sub_pd(half, a), folded);
    const __m256d x = _mm256_mul_pd(b, _mm256_set1_pd(kTwoPi));
    const __m256d y = _mm256_mul_pd(x, x);
    __m256d p = _mm256_set1_pd(kCosSeries[0]);
    for (std::size_t k = 1; k < std::size(kCosSeries); ++k)
        p = _mm256_fmadd_pd(p, y, _mm256_set1_pd(kCosSeries[k]));
    return _mm256_xor_pd(p, _mm256_andnot_pd(folded, signMask));
}

__attribute__((target("avx2,fma"))) void gaussianLevelsAvx2(const double* u1, const double* u2, std::size_t count,
                                                            double mean, double stddev, std::int32_t* out) noexcept
{
    const __m256d vMean = _mm256_set1_pd(mean);
    const __m256d vStd = _mm256_set1_pd(stddev);
    const __m256d minusTwo = _mm256_set1_pd(-2.0);
    const __m256d zero = _mm256_setzero_pd();
    const __m256d top = _mm256_set1_pd(255.0);
    const __m256d signMask = _mm256_set1_pd(-0.0);
    const __m256d nearHalf = _mm256_set1_pd(0.5 - kTieGuard);
    for (std::size_t k = 0; k < count; k += 4) {
        const __m256d radius = _mm256_sqrt_pd(_mm256_mul_pd(minusTwo, logPositive4(_mm256_loadu_pd(u1 + k))));
        // No fused multiply-add here: mean + (stddev * radius) * cos rounded step by step, as in
        // the other versions.
        const __m256d sample =
            _mm256_add_pd(vMean, _mm256_mul_pd(_mm256_mul_pd(vStd, radius), cosTurn4(_mm256_loadu_pd(u2 + k))));
        const __m256d clamped = _mm256_min_pd(_mm256_max_pd(sample, zero), top);
        const __m128i levels = _mm256_cvtpd_epi32(clamped);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), levels);
        const __m256d off = _mm256_andnot_pd(signMask, _mm256_sub_pd(clamped, _mm256_cvtepi32_pd(levels)));
        const int ties = _mm256_movemask_pd(_mm256_cmp_pd(off, nearHalf, _CMP_GT_OQ));
        if (ties != 0) [[unlikely]]
            plainLevelsAt(ties, k, u1, u2, mean, stddev, out);
    }
}

} // namespace

#endif

const GaussianLevelsKernels& gaussianLevelsKernels() noexcept
{
    static const GaussianLevelsKernels set =
        GaussianLevelsKernels()
            .add("plain", &gaussianLevelsPlain)
#if defined(OVIX_X86)
            .addIf(true, simd::Isa::sse2, "sse2", &gaussianLevelsSse2) // every x86-64 has SSE2
            .addIf(simd::cpuHasAvx2Fma(), simd::Isa::avx2, "avx2+fma", &gaussianLevelsAvx2)
#endif
        ;
    return set;
}

} // namespace noise
