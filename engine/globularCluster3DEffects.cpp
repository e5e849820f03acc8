// Finishing effects of the cluster engine: foreground stars, sensor noise and the tint ring.
// Each one paints over what bmpWorking holds (so effects add up) and ends by copying the whole
// working raster onto the caller's bitmap.
#include "globularCluster3D.h"

#include "EffectKernels.h"
#include "Random.h"
#include "Rounding.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

#if defined(OVIX_X86)
#include <immintrin.h>
#endif


namespace {

//! The blue channel, the only one the foreground stars and the tint look at.
[[nodiscard]] constexpr std::uint32_t blueOf(TColor32 c) noexcept { return c & 0xFFu; }

//! An opaque grey: [FF][g][g][g].
[[nodiscard]] constexpr TColor32 opaqueGrey(int g) noexcept { return Color32(g, g, g, 255); }

// ---------------------------------------------------------------------------------------------
// Gaussian samples
// ---------------------------------------------------------------------------------------------

constexpr double kTwoPi = 6.283185307179586;

//! First uniform of a Box-Muller pair: drawn again until it is above 0, so that its log is finite.
[[nodiscard]] inline double drawPositiveUniform() noexcept
{
    double u = rng::random();
    while (u <= 0.0)
        u = rng::random();
    return u;
}

//! The library's log, square root and cosine, one sample at a time: the reference, and the
//! version for CPUs without SIMD.
void gaussianLevelsPlain(const double* u1, const double* u2, std::size_t count, double mean, double stddev,
                         std::int32_t* out) noexcept
{
    for (std::size_t k = 0; k < count; ++k)
        out[k] = roundClampByte(mean + stddev * std::sqrt(-2.0 * std::log(u1[k])) * std::cos(kTwoPi * u2[k]));
}

#if defined(OVIX_X86)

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

constexpr double kTwoP52 = 4503599627370496.0;
constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kLn2 = 0.6931471805599453;
//! 1/19, 1/17, ..., 1/3, 1: the atanh series in s^2, highest power first.
constexpr double kLogSeries[] = {1.0 / 19.0, 1.0 / 17.0, 1.0 / 15.0, 1.0 / 13.0, 1.0 / 11.0,
                                 1.0 / 9.0,  1.0 / 7.0,  1.0 / 5.0,  1.0 / 3.0,  1.0};
//! (-1)^k / (2k)! for k = 10 down to 0: the cosine series in x^2, highest power first.
constexpr double kCosSeries[] = {1.0 / 2432902008176640000.0, -1.0 / 6402373705728000.0, 1.0 / 20922789888000.0,
                                 -1.0 / 87178291200.0,        1.0 / 479001600.0,         -1.0 / 3628800.0,
                                 1.0 / 40320.0,               -1.0 / 720.0,              1.0 / 24.0,
                                 -0.5,                        1.0};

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
    for (std::size_t k = 0; k < count; k += 2) {
        const __m128d radius = _mm_sqrt_pd(_mm_mul_pd(minusTwo, logPositive2(_mm_loadu_pd(u1 + k))));
        const __m128d sample = _mm_add_pd(vMean, _mm_mul_pd(_mm_mul_pd(vStd, radius), cosTurn2(_mm_loadu_pd(u2 + k))));
        // max gives its second operand when the first is not a number: NaN gives 0.
        const __m128d clamped = _mm_min_pd(_mm_max_pd(sample, zero), top);
        // Rounds to nearest, halves to even (the program never changes the rounding mode).
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), _mm_cvtpd_epi32(clamped));
    }
}

// ----- AVX2 with FMA, four lanes -----

__attribute__((target("avx2,fma"))) inline __m256d logPositive4(__m256d u) noexcept
{
    const __m256i bits = _mm256_castpd_si256(u);
    const __m256d twoP52 = _mm256_set1_pd(kTwoP52);
    __m256d e = _mm256_sub_pd(
        _mm256_castsi256_pd(_mm256_or_si256(_mm256_srli_epi64(bits, 52), _mm256_castpd_si256(twoP52))),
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
    for (std::size_t k = 0; k < count; k += 4) {
        const __m256d radius = _mm256_sqrt_pd(_mm256_mul_pd(minusTwo, logPositive4(_mm256_loadu_pd(u1 + k))));
        // No fused multiply-add here: mean + (stddev * radius) * cos rounded step by step, as in
        // the other versions.
        const __m256d sample =
            _mm256_add_pd(vMean, _mm256_mul_pd(_mm256_mul_pd(vStd, radius), cosTurn4(_mm256_loadu_pd(u2 + k))));
        const __m256d clamped = _mm256_min_pd(_mm256_max_pd(sample, zero), top);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm256_cvtpd_epi32(clamped));
    }
}

#endif

using GaussianKernelSet = simd::KernelSet<effectkernels::GaussianLevelsFn, 3>;

const GaussianKernelSet& gaussianKernels() noexcept
{
    static const auto set = [] {
        GaussianKernelSet k;
        k.add("plain", &gaussianLevelsPlain);
#if defined(OVIX_X86)
        k.add("sse2", &gaussianLevelsSse2);
        if (simd::cpuHasAvx2Fma())
            k.add("avx2+fma", &gaussianLevelsAvx2);
#endif
        return k;
    }();
    return set;
}

} // namespace

namespace effectkernels {

std::span<const GaussianLevelsKernel> availableGaussianLevelsKernels() noexcept
{
    return gaussianKernels().all();
}

} // namespace effectkernels

namespace {

//! The normal samples are computed in batches: the uniforms are drawn one pixel after the other,
//! so the generator is used in exactly the order of a sample-by-sample walk, and the transform
//! then runs over the whole batch. A multiple of 12: a batch ends on a whole colour pixel and
//! holds whole groups of four lanes.
constexpr std::size_t kNoiseBatch = 384;
static_assert(kNoiseBatch % 12 == 0);

//! Box-Muller pairs, cosine branch only: draw() takes a fresh pair (u1, then u2) for one sample;
//! levels() turns the stored pairs into grey levels. The sine of each pair is never used and
//! nothing is kept from one sample to the next.
struct GaussianNoise
{
    effectkernels::GaussianLevelsFn transform = gaussianKernels().best();
    std::array<double, kNoiseBatch> u1;
    std::array<double, kNoiseBatch> u2;
    std::size_t count = 0;

    void draw() noexcept
    {
        u1[count] = drawPositiveUniform();
        u2[count] = rng::random();
        ++count;
    }

    void levels(double mean, double stddev, std::array<std::int32_t, kNoiseBatch>& out) noexcept
    {
        // Padding lanes up to a multiple of 4; their levels are never read.
        std::size_t lanes = count;
        for (; lanes % 4 != 0; ++lanes) {
            u1[lanes] = 0.5;
            u2[lanes] = 0.0;
        }
        transform(u1.data(), u2.data(), lanes, mean, stddev, out.data());
        count = 0;
    }
};

// ---------------------------------------------------------------------------------------------
// Tint ring
// ---------------------------------------------------------------------------------------------

//! The blend is defined in extended precision. Formed in double, some sums land exactly on a
//! half they only come near (60 * 0.9 + 205 * 0.1 is 74.5 in double, a hair above it in extended,
//! so 75): such sums are formed again in long double, the x87 extended format on x86.
[[gnu::noinline]] int blendChannelExtended(int old, int tint, double w) noexcept
{
    const long double lw = w;
    const long double exact = static_cast<long double>(old) * (1.0L - lw) + static_cast<long double>(tint) * lw;
    const long double rounded = std::nearbyint(exact);
    return rounded <= 0.0L ? 0 : rounded >= 255.0L ? 255 : static_cast<int>(rounded);
}

//! round(old * (1 - w) + tint * w), halves to even, clamped into 0..255 (an intensity outside
//! 0..1 could otherwise leave the byte; a weight that is not a number gives 0). The sum is formed
//! in double, within 1e-13 of the exact value; only a sum within 1e-9 of a half, where that could
//! tip the rounding, is formed again at full precision.
[[nodiscard]] inline int blendChannel(int old, int tint, double w, double keep) noexcept
{
    const double v = old * keep + tint * w;
    if (!(v > -0.5)) // NaN too
        return 0;
    if (v >= 255.5)
        return 255;
    const int r = roundToInt32InRange(v);
    if (std::fabs(std::fabs(v - r) - 0.5) < 1e-9)
        return blendChannelExtended(old, tint, w);
    return r; // -0.5 < v < 255.5: r is in 0..255
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Foreground stars
// ---------------------------------------------------------------------------------------------

void TGlobularCluster3D::DrawAvantPlanStars(TBitmap32& bitmapDestination, std::int32_t nbrStars)
{
    const std::int32_t W = bmpWorking.Width();
    const std::int32_t H = bmpWorking.Height();
    const std::size_t setSize = bmpstarsAvantPlanType1.size();
    // With no foreground set loaded there is nothing to pick from: the picture is only copied.
    if (setSize > 0 && !bmpWorking.Empty()) {
        const auto n = static_cast<std::int32_t>(std::min<std::size_t>(setSize, std::numeric_limits<std::int32_t>::max()));
        // Every sprite is placed within the first sprite's size, whichever sprite is picked: a
        // larger one runs over the right or bottom edge and is clipped there. A first sprite
        // larger than the canvas leaves an empty range, placed at 0. A missing sprite counts as
        // 0 x 0.
        const TBitmap32* first = bmpstarsAvantPlanType1.front().get();
        const std::int32_t w0 = first != nullptr ? first->Width() : 0;
        const std::int32_t h0 = first != nullptr ? first->Height() : 0;
        for (std::int32_t k = 0; k < nbrStars; ++k) {
            const TBitmap32* sprite = bmpstarsAvantPlanType1[static_cast<std::size_t>(rng::randomInt(n))].get();
            const std::int32_t DestX = rng::randomInt(W - w0); // 0 <= DestX < W
            const std::int32_t DestY = rng::randomInt(H - h0); // 0 <= DestY < H
            if (sprite == nullptr)
                continue;
            const std::int32_t rows = std::min(sprite->Height(), H - DestY);
            const std::int32_t cols = std::min(sprite->Width(), W - DestX);
            for (std::int32_t sy = 0; sy < rows; ++sy) {
                const TColor32* src = sprite->ScanLine(sy);
                TColor32* dst = bmpWorking.ScanLine(DestY + sy) + DestX;
                for (std::int32_t sx = 0; sx < cols; ++sx) {
                    // Blue alone decides, and the sprite pixel is taken whole, alpha included:
                    // a transparent black sprite pixel over the black sky leaves $00000000.
                    if (blueOf(src[sx]) >= blueOf(dst[sx]))
                        dst[sx] = src[sx];
                }
            }
        }
    }
    bmpWorking.DrawTo(bitmapDestination, 0, 0);
}

void TGlobularCluster3D::DrawAvantPlanPixel(TBitmap32& bitmapDestination, std::int32_t nbrStars)
{
    (void)nbrStars; // the density follows from the chances alone
    const std::int64_t W = bmpWorking.Width();
    const std::int64_t H = bmpWorking.Height();
    // Below 3 x 3 the run of indices would be meaningless (for 0 x 0 it is not even empty) and a
    // neighbour could fall outside the raster; from 3 x 3 on, W + 1 <= i <= (W-2)(H-2) - 1 keeps
    // i - W >= 1 and i + W <= W * H - W - 2H + 3 inside.
    if (W >= 3 && H >= 3) {
        TColor32* p = bmpWorking.Bits();
        // A deliberate quirk, kept: the run is linear, not a rectangle. It starts at (1, 1) and
        // stops at (W-2)(H-2) - 1, well before the bottom border (on 100 x 100 the last centre is
        // (3, 96)), and neighbours are taken by index, so the left arm of a cross at the start of
        // a row lands on the end of the row above.
        const std::int64_t last = (W - 2) * (H - 2) - 1;
        for (std::int64_t i = W + 1; i <= last; ++i) {
            const std::int32_t t = rng::randomInt(800);
            if (t > 1 && t < 5) {
                p[i] = opaqueGrey(myRandomRange(50, 100));
            } else if (t == 9) {
                p[i] = opaqueGrey(myRandomRange(130, 150));
            } else if (t == 11) {
                // A small cross: drawn blue, then green, then red.
                const std::int32_t b = myRandomRange(100, 160);
                const std::int32_t g = myRandomRange(100, 140);
                const std::int32_t r = myRandomRange(100, 160);
                const TColor32 c = Color32(r, g, b, 255);
                if (blueOf(c) > blueOf(p[i]))
                    p[i] = c;
                const std::int32_t down = myRandomRange(60, 90);
                const TColor32 newc = Color32(r - down, g - down, b - down, 255);
                // The arms go all four or none, whether or not the centre was set.
                const std::uint32_t armBlue = blueOf(newc);
                if (armBlue > blueOf(p[i + 1]) && armBlue > blueOf(p[i - 1]) && armBlue > blueOf(p[i + W]) &&
                    armBlue > blueOf(p[i - W])) {
                    p[i + 1] = newc;
                    p[i - 1] = newc;
                    p[i + W] = newc;
                    p[i - W] = newc;
                }
            }
        }
    }
    bmpWorking.DrawTo(bitmapDestination, 0, 0);
}

// ---------------------------------------------------------------------------------------------
// Sensor noise
// ---------------------------------------------------------------------------------------------

void TGlobularCluster3D::addGaussianNoise(TBitmap32& bitmapDestination, double mean, double stddev, bool colorNoise)
{
    TColor32* p = bmpWorking.Bits();
    const std::size_t count = static_cast<std::size_t>(bmpWorking.Width()) * static_cast<std::size_t>(bmpWorking.Height());
    const std::size_t perPixel = colorNoise ? 3 : 1;

    GaussianNoise noise;
    std::array<std::int32_t, kNoiseBatch> levels;
    std::array<std::size_t, kNoiseBatch> targets; // pixel index of each pending pixel
    std::size_t pending = 0;
    const auto flush = [&] {
        noise.levels(mean, stddev, levels);
        for (std::size_t k = 0; k < pending; ++k) {
            if (colorNoise)
                p[targets[k]] = Color32(levels[3 * k], levels[3 * k + 1], levels[3 * k + 2], 255);
            else
                p[targets[k]] = opaqueGrey(levels[k]);
        }
        pending = 0;
    };

    for (std::size_t i = 0; i < count; ++i) {
        // Only the exact opaque black of the sky is background; any other value, however dark
        // or transparent, is content and stays.
        if (p[i] != clBlack32)
            continue;
        for (std::size_t c = 0; c < perPixel; ++c) // red, then green, then blue
            noise.draw();
        targets[pending++] = i;
        if (noise.count == kNoiseBatch)
            flush();
    }
    if (pending > 0)
        flush();
    bmpWorking.DrawTo(bitmapDestination, 0, 0);
}

void TGlobularCluster3D::addNoise(TBitmap32& bitmapDestination)
{
    TColor32* p = bmpWorking.Bits();
    const std::size_t count = static_cast<std::size_t>(bmpWorking.Width()) * static_cast<std::size_t>(bmpWorking.Height());
    for (std::size_t i = 0; i < count; ++i)
        if (p[i] == clBlack32)
            p[i] = opaqueGrey(rng::randomInt(25));
    bmpWorking.DrawTo(bitmapDestination, 0, 0);
}

// ---------------------------------------------------------------------------------------------
// Tint ring
// ---------------------------------------------------------------------------------------------

void TGlobularCluster3D::tintOvixFast(TBitmap32& bitmapDestination, TColor32 colorSelected, std::int32_t NoEffectRadius,
                                      std::int32_t PeakRadius, std::int32_t MaxDistanceRadius, double intensite)
{
    const std::int32_t W = bmpWorking.Width();
    const std::int32_t H = bmpWorking.Height();
    const std::int64_t cx = W / 2;
    const std::int64_t cy = H / 2;
    const double noEffect = NoEffectRadius;
    const double peak = PeakRadius;
    const double maxDistance = MaxDistanceRadius;
    // Widths of the two bands, exact in double for any two 32-bit radii. A band is entered only
    // when its width is positive, so neither division can be by 0.
    const double risingWidth = peak - noEffect;
    const double fallingWidth = maxDistance - peak;
    const int tintR = RedComponent(colorSelected);
    const int tintG = GreenComponent(colorSelected);
    const int tintB = BlueComponent(colorSelected);

    for (std::int32_t y = 0; y < H; ++y) {
        TColor32* row = bmpWorking.ScanLine(y);
        const std::int64_t dy = y - cy;
        for (std::int32_t x = 0; x < W; ++x) {
            const TColor32 old = row[x];
            // Only pixels with blue above 30 are ever written; the sky and dim pixels are skipped
            // before any arithmetic. Blue alone decides: a pure red star stays as it is.
            if (blueOf(old) <= 30)
                continue;
            const std::int64_t dx = x - cx;
            const double d = std::sqrt(static_cast<double>(dx * dx + dy * dy));
            double w;
            if (d <= noEffect)
                continue;
            if (d <= peak)
                w = std::sqrt((d - noEffect) / risingWidth) * intensite;
            else if (d <= maxDistance)
                w = std::sqrt(1.0 - (d - peak) / fallingWidth) * intensite;
            else
                continue;
            // Written back with alpha 255 even where the weight is 0, at the outer radius.
            const double keep = 1.0 - w;
            row[x] = Color32(blendChannel(RedComponent(old), tintR, w, keep),
                             blendChannel(GreenComponent(old), tintG, w, keep),
                             blendChannel(BlueComponent(old), tintB, w, keep), 255);
        }
    }
    bmpWorking.DrawTo(bitmapDestination, 0, 0);
}
