#include "SpriteKernels.h"

#include <array>

#if defined(__x86_64__) || defined(__i386__)
#define OVIX_X86 1
#include <immintrin.h>
#endif

namespace sprites {

void maxStampPlain(TColor32* dst, std::ptrdiff_t dstStride, const TColor32* src, int w, int h) noexcept
{
    for (int y = 0; y < h; ++y, dst += dstStride, src += w) {
        for (int x = 0; x < w; ++x) {
            if (src[x] >= dst[x])
                dst[x] = src[x];
        }
    }
}

#if defined(OVIX_X86)

namespace {

// Max is idempotent, so a row is covered by whole chunks from the left plus one chunk ending at the
// row's last pixel, which may overlap the chunk before it: no scalar tail for rows of 4 or more.

__attribute__((target("sse4.1"))) inline void maxChunk4(TColor32* dst, const TColor32* src) noexcept
{
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_max_epu32(s, d));
}

__attribute__((target("avx2"))) inline void maxChunk8(TColor32* dst, const TColor32* src) noexcept
{
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_max_epu32(s, d));
}

__attribute__((target("sse4.1"))) void maxStampSse41(TColor32* dst, std::ptrdiff_t dstStride, const TColor32* src,
                                                     int w, int h) noexcept
{
    if (w < 4) {
        maxStampPlain(dst, dstStride, src, w, h);
        return;
    }
    for (int y = 0; y < h; ++y, dst += dstStride, src += w) {
        int x = 0;
        for (; x + 4 <= w; x += 4)
            maxChunk4(dst + x, src + x);
        if (x < w)
            maxChunk4(dst + (w - 4), src + (w - 4));
    }
}

__attribute__((target("avx2"))) void maxStampAvx2(TColor32* dst, std::ptrdiff_t dstStride, const TColor32* src,
                                                  int w, int h) noexcept
{
    if (w < 8) {
        maxStampSse41(dst, dstStride, src, w, h);
        return;
    }
    if (w <= 16) {
        // The common sprite sizes (9 to 16 pixels): two chunks per row, the second ending on the last pixel.
        const int tail = w - 8;
        for (int y = 0; y < h; ++y, dst += dstStride, src += w) {
            maxChunk8(dst, src);
            maxChunk8(dst + tail, src + tail);
        }
        return;
    }
    for (int y = 0; y < h; ++y, dst += dstStride, src += w) {
        int x = 0;
        for (; x + 8 <= w; x += 8)
            maxChunk8(dst + x, src + x);
        if (x < w)
            maxChunk8(dst + (w - 8), src + (w - 8));
    }
}

struct KernelTable
{
    std::array<MaxStampKernel, 3> items{};
    std::size_t count = 0;
};

KernelTable detectKernels() noexcept
{
    KernelTable t;
    t.items[t.count++] = {"plain", &maxStampPlain};
    __builtin_cpu_init();
    if (__builtin_cpu_supports("sse4.1"))
        t.items[t.count++] = {"sse4.1", &maxStampSse41};
    if (__builtin_cpu_supports("avx2"))
        t.items[t.count++] = {"avx2", &maxStampAvx2};
    return t;
}

const KernelTable& kernels() noexcept
{
    static const KernelTable table = detectKernels();
    return table;
}

} // namespace

std::span<const MaxStampKernel> availableMaxStampKernels() noexcept
{
    const KernelTable& t = kernels();
    return {t.items.data(), t.count};
}

MaxStampFn bestMaxStamp() noexcept
{
    const KernelTable& t = kernels();
    return t.items[t.count - 1].fn;
}

#else // not x86: the plain rule only

namespace {
constexpr std::array<MaxStampKernel, 1> kPlainOnly{{{"plain", &maxStampPlain}}};
} // namespace

std::span<const MaxStampKernel> availableMaxStampKernels() noexcept
{
    return kPlainOnly;
}

MaxStampFn bestMaxStamp() noexcept
{
    return &maxStampPlain;
}

#endif

} // namespace sprites
