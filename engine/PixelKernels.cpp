// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
#include "engine/PixelKernels.h"

#include "raster/Rounding.h"

#include <cstddef>

#if defined(OVIX_X86)
#include <immintrin.h>
#endif

namespace pixels {

void plotPlain(const TCartesien* stars, std::size_t n, const Target& t) noexcept
{
    for (std::size_t i = 0; i < n; ++i) {
        std::int32_t rx;
        std::int32_t ry;
        if (!tryRoundToInt32(static_cast<double>(stars[i].x) * t.zoom, rx) ||
            !tryRoundToInt32(static_cast<double>(stars[i].y) * t.zoom, ry))
            continue;
        const std::int64_t px = static_cast<std::int64_t>(rx) + t.originX;
        const std::int64_t py = static_cast<std::int64_t>(ry) + t.originY;
        if (px > 0 && px < t.width && py > 0 && py < t.height)
            t.bits[py * t.width + px] = stars[i].color;
    }
}

#if defined(OVIX_X86)

namespace {

static_assert(offsetof(TCartesien, x) == 0 && offsetof(TCartesien, y) == 4 && offsetof(TCartesien, color) == 12,
              "x, y, z and colour are read as one 16-byte row");

// Four stars at a time: positions, rounding and bounds in vectors, then the pixels of the stars
// that passed written one after the other in star order, so that the later star still wins.
__attribute__((target("avx2"))) void plotAvx2(const TCartesien* stars, std::size_t n, const Target& t) noexcept
{
    const __m256d zoom = _mm256_set1_pd(t.zoom);
    // The rounded value fits in 32 bits exactly for these inputs (as tryRoundToInt32 decides).
    const __m256d low = _mm256_set1_pd(-2147483648.5);
    const __m256d high = _mm256_set1_pd(2147483647.5);
    const __m256i originX = _mm256_set1_epi64x(t.originX);
    const __m256i originY = _mm256_set1_epi64x(t.originY);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i width = _mm256_set1_epi64x(t.width);
    const __m256i height = _mm256_set1_epi64x(t.height);
    alignas(32) std::int64_t index[4];
    alignas(16) std::uint32_t color[4];
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128 r0 = _mm_loadu_ps(&stars[i].x); // [x y z colour] of one star
        __m128 r1 = _mm_loadu_ps(&stars[i + 1].x);
        __m128 r2 = _mm_loadu_ps(&stars[i + 2].x);
        __m128 r3 = _mm_loadu_ps(&stars[i + 3].x);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3); // r0 = four x, r1 = four y, r3 = four colours
        const __m256d vx = _mm256_mul_pd(_mm256_cvtps_pd(r0), zoom);
        const __m256d vy = _mm256_mul_pd(_mm256_cvtps_pd(r1), zoom);
        // Ordered comparisons: a position that is not a number fails them.
        const __m256d fits =
            _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(vx, low, _CMP_GE_OQ), _mm256_cmp_pd(vx, high, _CMP_LT_OQ)),
                          _mm256_and_pd(_mm256_cmp_pd(vy, low, _CMP_GE_OQ), _mm256_cmp_pd(vy, high, _CMP_LT_OQ)));
        // cvtpd2dq rounds in the current mode, nearest with ties to even; lanes that do not fit
        // give a placeholder that the mask below discards.
        const __m256i px = _mm256_add_epi64(_mm256_cvtepi32_epi64(_mm256_cvtpd_epi32(vx)), originX);
        const __m256i py = _mm256_add_epi64(_mm256_cvtepi32_epi64(_mm256_cvtpd_epi32(vy)), originY);
        const __m256i inside =
            _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi64(px, zero), _mm256_cmpgt_epi64(width, px)),
                             _mm256_and_si256(_mm256_cmpgt_epi64(py, zero), _mm256_cmpgt_epi64(height, py)));
        auto lanes = static_cast<unsigned>(_mm256_movemask_pd(_mm256_and_pd(fits, _mm256_castsi256_pd(inside))));
        if (lanes == 0)
            continue;
        // Inside the canvas both are below 2^15, so the low halves multiply exactly.
        _mm256_store_si256(reinterpret_cast<__m256i*>(index), _mm256_add_epi64(_mm256_mul_epi32(py, width), px));
        _mm_store_si128(reinterpret_cast<__m128i*>(color), _mm_castps_si128(r3));
        for (; lanes != 0; lanes &= lanes - 1) {
            const int lane = __builtin_ctz(lanes);
            t.bits[index[lane]] = color[lane];
        }
    }
    // Leave the upper halves clean: plain SSE code after dirty AVX registers runs several times slower.
    _mm256_zeroupper();
    plotPlain(stars + i, n - i, t);
}

} // namespace

#endif

const PlotKernels& plotKernels() noexcept
{
    static const PlotKernels set = PlotKernels()
                                       .add("plain", &plotPlain)
#if defined(OVIX_X86)
                                       .addIf(simd::cpuHasAvx2(), simd::Isa::avx2, "avx2", &plotAvx2)
#endif
        ;
    return set;
}

} // namespace pixels
