// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
#include "engine/SpriteKernels.h"

#if defined(OVIX_X86)
#include <immintrin.h>
#endif

namespace sprites {

namespace {

// Always inlined, so that inside the AVX2 version it is compiled as AVX2 code too: a call into
// plain SSE code with dirty upper register halves would be several times slower.
__attribute__((always_inline)) inline void stampPlain(TColor32* dst, std::ptrdiff_t stride, const TColor32* src,
                                                      std::ptrdiff_t srcStride, int w, int h) noexcept
{
    for (int y = 0; y < h; ++y, dst += stride, src += srcStride) {
        for (int x = 0; x < w; ++x) {
            if (src[x] >= dst[x])
                dst[x] = src[x];
        }
    }
}

} // namespace

void maxStampPlain(TColor32* canvas, std::ptrdiff_t stride, const SpriteView* views, const StampRef* stamps,
                   std::size_t n) noexcept
{
    for (std::size_t i = 0; i < n; ++i) {
        const SpriteView& v = views[stamps[i].view];
        stampPlain(canvas + stamps[i].offset, stride, v.src, v.srcStride, v.w, v.h);
    }
}

#if defined(OVIX_X86)

namespace {

// Max is idempotent, so a row is covered by whole chunks from the left plus one chunk ending at the
// row's last pixel, which may overlap the chunk before it: no scalar tail for rows of 4 or more.
// The overlapping chunk is read before the row is written, so that the read never waits on a store
// it half overlaps; its pixels get the same maximum either way.

__attribute__((target("sse4.1"))) inline __m128i load4(const TColor32* p) noexcept
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

__attribute__((target("sse4.1"))) inline void store4(TColor32* p, __m128i v) noexcept
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

__attribute__((target("avx2"))) inline __m256i load8(const TColor32* p) noexcept
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

__attribute__((target("avx2"))) inline void store8(TColor32* p, __m256i v) noexcept
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

__attribute__((target("sse4.1"))) inline void stampSse41(TColor32* dst, std::ptrdiff_t stride, const TColor32* src,
                                                         std::ptrdiff_t srcStride, int w, int h) noexcept
{
    if (w < 4) {
        stampPlain(dst, stride, src, srcStride, w, h);
        return;
    }
    const int tail = w - 4;
    for (int y = 0; y < h; ++y, dst += stride, src += srcStride) {
        const __m128i last = _mm_max_epu32(load4(src + tail), load4(dst + tail));
        for (int x = 0; x < tail; x += 4)
            store4(dst + x, _mm_max_epu32(load4(src + x), load4(dst + x)));
        store4(dst + tail, last);
    }
}

__attribute__((target("avx2"))) inline void stampAvx2(TColor32* dst, std::ptrdiff_t stride, const TColor32* src,
                                                      std::ptrdiff_t srcStride, int w, int h) noexcept
{
    if (w < 8) {
        stampSse41(dst, stride, src, srcStride, w, h);
        return;
    }
    const int tail = w - 8;
    if (w <= 16) {
        // The common sprite sizes (8 to 16 pixels): two chunks per row, the second ending on the last pixel.
        for (int y = 0; y < h; ++y, dst += stride, src += srcStride) {
            const __m256i a = _mm256_max_epu32(load8(src), load8(dst));
            const __m256i b = _mm256_max_epu32(load8(src + tail), load8(dst + tail));
            store8(dst, a);
            store8(dst + tail, b);
        }
        return;
    }
    for (int y = 0; y < h; ++y, dst += stride, src += srcStride) {
        const __m256i last = _mm256_max_epu32(load8(src + tail), load8(dst + tail));
        for (int x = 0; x < tail; x += 8)
            store8(dst + x, _mm256_max_epu32(load8(src + x), load8(dst + x)));
        store8(dst + tail, last);
    }
}

__attribute__((target("sse4.1"))) void maxStampSse41(TColor32* canvas, std::ptrdiff_t stride, const SpriteView* views,
                                                     const StampRef* stamps, std::size_t n) noexcept
{
    for (std::size_t i = 0; i < n; ++i) {
        const SpriteView& v = views[stamps[i].view];
        stampSse41(canvas + stamps[i].offset, stride, v.src, v.srcStride, v.w, v.h);
    }
}

__attribute__((target("avx2"))) void maxStampAvx2(TColor32* canvas, std::ptrdiff_t stride, const SpriteView* views,
                                                  const StampRef* stamps, std::size_t n) noexcept
{
    for (std::size_t i = 0; i < n; ++i) {
        const SpriteView& v = views[stamps[i].view];
        stampAvx2(canvas + stamps[i].offset, stride, v.src, v.srcStride, v.w, v.h);
    }
    // Leave the upper halves clean: plain SSE code after dirty AVX registers runs several times slower.
    _mm256_zeroupper();
}

} // namespace

#endif

const MaxStampKernels& maxStampKernels() noexcept
{
    static const MaxStampKernels set = MaxStampKernels()
                                           .add("plain", &maxStampPlain)
#if defined(OVIX_X86)
                                           .addIf(simd::cpuHasSse41(), simd::Isa::sse41, "sse4.1", &maxStampSse41)
                                           .addIf(simd::cpuHasAvx2(), simd::Isa::avx2, "avx2", &maxStampAvx2)
#endif
        ;
    return set;
}

} // namespace sprites
