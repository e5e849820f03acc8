// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
#include "engine/RotationKernels.h"

#include <cstddef>

#if defined(OVIX_X86)
#include <immintrin.h>
#endif

namespace rotation {

void rotatePlain(const TCartesien* src, TCartesien* dst, std::size_t n, const Turn& t) noexcept
{
    const double cx = t.cx, sx = t.sx, cy = t.cy, sy = t.sy, cz = t.cz, sz = t.sz;
    for (std::size_t i = 0; i < n; ++i) {
        const double x0 = src[i].x;
        const double y0 = src[i].y;
        const double z0 = src[i].z;
        // About X. Float products are exact in double, so each line is one rounding to double
        // and one to float.
        const double y1 = static_cast<float>(y0 * cx + z0 * sx);
        const double z1 = static_cast<float>(-y0 * sx + z0 * cx);
        // About Y.
        const double x2 = static_cast<float>(x0 * cy + z1 * sy);
        const double z2 = static_cast<float>(-x0 * sy + z1 * cy);
        // About Z.
        TCartesien& out = dst[i];
        out.x = static_cast<float>(x2 * cz - y1 * sz);
        out.y = static_cast<float>(x2 * sz + y1 * cz);
        out.z = static_cast<float>(z2);
        out.color = src[i].color;
        out.star = src[i].star;
    }
}

#if defined(OVIX_X86)

namespace {

// The AVX2 version reads x, y, z and colour of four stars as four 16-byte rows, transposes them
// into one vector per field, turns four stars at once in double and transposes back.
static_assert(offsetof(TCartesien, x) == 0 && offsetof(TCartesien, y) == 4 && offsetof(TCartesien, z) == 8 &&
                  offsetof(TCartesien, color) == 12,
              "x, y, z and colour are read and written as one 16-byte row");

//! Rounds four doubles to float and widens them back: the float a plain step stores.
__attribute__((target("avx2"))) inline __m256d throughFloat(__m256d v) noexcept
{
    return _mm256_cvtps_pd(_mm256_cvtpd_ps(v));
}

__attribute__((target("avx2"))) void rotateAvx2(const TCartesien* src, TCartesien* dst, std::size_t n,
                                                const Turn& t) noexcept
{
    const __m256d cx = _mm256_set1_pd(t.cx), sx = _mm256_set1_pd(t.sx);
    const __m256d cy = _mm256_set1_pd(t.cy), sy = _mm256_set1_pd(t.sy);
    const __m256d cz = _mm256_set1_pd(t.cz), sz = _mm256_set1_pd(t.sz);
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128 r0 = _mm_loadu_ps(&src[i].x); // [x y z colour] of one star
        __m128 r1 = _mm_loadu_ps(&src[i + 1].x);
        __m128 r2 = _mm_loadu_ps(&src[i + 2].x);
        __m128 r3 = _mm_loadu_ps(&src[i + 3].x);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3); // now r0 = four x, r1 = four y, r2 = four z, r3 = colour bits
        const __m256d x0 = _mm256_cvtps_pd(r0);
        const __m256d y0 = _mm256_cvtps_pd(r1);
        const __m256d z0 = _mm256_cvtps_pd(r2);
        // -a * s + b * c of the plain version equals b * c - a * s exactly.
        const __m256d y1 = throughFloat(_mm256_add_pd(_mm256_mul_pd(y0, cx), _mm256_mul_pd(z0, sx)));
        const __m256d z1 = throughFloat(_mm256_sub_pd(_mm256_mul_pd(z0, cx), _mm256_mul_pd(y0, sx)));
        const __m256d x2 = throughFloat(_mm256_add_pd(_mm256_mul_pd(x0, cy), _mm256_mul_pd(z1, sy)));
        const __m128 z2 = _mm256_cvtpd_ps(_mm256_sub_pd(_mm256_mul_pd(z1, cy), _mm256_mul_pd(x0, sy)));
        __m128 x3 = _mm256_cvtpd_ps(_mm256_sub_pd(_mm256_mul_pd(x2, cz), _mm256_mul_pd(y1, sz)));
        __m128 y3 = _mm256_cvtpd_ps(_mm256_add_pd(_mm256_mul_pd(x2, sz), _mm256_mul_pd(y1, cz)));
        __m128 z3 = z2;
        __m128 c3 = r3;
        _MM_TRANSPOSE4_PS(x3, y3, z3, c3);
        _mm_storeu_ps(&dst[i].x, x3);
        _mm_storeu_ps(&dst[i + 1].x, y3);
        _mm_storeu_ps(&dst[i + 2].x, z3);
        _mm_storeu_ps(&dst[i + 3].x, c3);
        dst[i].star = src[i].star;
        dst[i + 1].star = src[i + 1].star;
        dst[i + 2].star = src[i + 2].star;
        dst[i + 3].star = src[i + 3].star;
    }
    // Leave the upper halves clean: plain SSE code after dirty AVX registers runs several times slower.
    _mm256_zeroupper();
    rotatePlain(src + i, dst + i, n - i, t);
}

} // namespace

#endif

const RotateKernels& rotateKernels() noexcept
{
    static const RotateKernels set = RotateKernels()
                                         .add("plain", &rotatePlain)
#if defined(OVIX_X86)
                                         .addIf(simd::cpuHasAvx2(), simd::Isa::avx2, "avx2", &rotateAvx2)
#endif
        ;
    return set;
}

} // namespace rotation
