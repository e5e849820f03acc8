// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// Finishing effects of the cluster engine: foreground stars, sensor noise and the tint ring.
// Each one paints over what bmpWorking holds (so effects add up) and ends by copying the whole
// working raster onto the caller's bitmap.
#include "engine/globularCluster3D.h"

#include "engine/NoiseKernels.h"
#include "raster/Rounding.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace {

//! The blue channel, the only one the foreground stars and the tint look at.
[[nodiscard]] constexpr std::uint32_t blueOf(TColor32 c) noexcept
{
    return c & 0xFFu;
}

//! The highest of the red, green and blue channels: how bright a pixel looks beside the grain.
[[nodiscard]] constexpr std::uint32_t highestChannel(TColor32 c) noexcept
{
    return std::max({(c >> 16) & 0xFFu, (c >> 8) & 0xFFu, c & 0xFFu});
}

//! An opaque grey: [FF][g][g][g].
[[nodiscard]] constexpr TColor32 opaqueGrey(int g) noexcept
{
    return Color32(g, g, g, 255);
}

// ---------------------------------------------------------------------------------------------
// Gaussian samples
// ---------------------------------------------------------------------------------------------

//! First uniform of a Box-Muller pair: drawn again until it is above 0, so that its log is finite.
[[nodiscard]] inline double drawPositiveUniform(rng::Generator& g) noexcept
{
    double u = g.random();
    while (u <= 0.0)
        u = g.random();
    return u;
}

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
    noise::GaussianLevelsFn transform = noise::gaussianLevelsKernels().best();
    std::array<double, kNoiseBatch> u1;
    std::array<double, kNoiseBatch> u2;
    std::size_t count = 0;

    void draw(rng::Generator& g) noexcept
    {
        u1[count] = drawPositiveUniform(g);
        u2[count] = g.random();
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
// Tint ring: channel blend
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
        const auto n =
            static_cast<std::int32_t>(std::min<std::size_t>(setSize, std::numeric_limits<std::int32_t>::max()));
        // Every sprite is placed within the first sprite's size, whichever sprite is picked: a
        // larger one runs over the right or bottom edge and is clipped there. A first sprite
        // larger than the canvas leaves an empty range, placed at 0. A missing sprite counts as
        // 0 x 0.
        const TBitmap32* first = bmpstarsAvantPlanType1.front().get();
        const std::int32_t w0 = first != nullptr ? first->Width() : 0;
        const std::int32_t h0 = first != nullptr ? first->Height() : 0;
        for (std::int32_t k = 0; k < nbrStars; ++k) {
            const TBitmap32* sprite = bmpstarsAvantPlanType1[static_cast<std::size_t>(random->randomInt(n))].get();
            const std::int32_t DestX = random->randomInt(W - w0); // 0 <= DestX < W
            const std::int32_t DestY = random->randomInt(H - h0); // 0 <= DestY < H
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
            const std::int32_t t = random->randomInt(800);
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

void TGlobularCluster3D::DrawAvantPlanStarsSeeded(TBitmap32& bitmapDestination, std::int32_t nbrStars,
                                                  std::uint64_t seed)
{
    random->seed(seed);
    DrawAvantPlanStars(bitmapDestination, nbrStars);
}

void TGlobularCluster3D::DrawAvantPlanPixelSeeded(TBitmap32& bitmapDestination, std::int32_t nbrStars,
                                                  std::uint64_t seed)
{
    random->seed(seed);
    DrawAvantPlanPixel(bitmapDestination, nbrStars);
}

// ---------------------------------------------------------------------------------------------
// Sensor noise
// ---------------------------------------------------------------------------------------------

void TGlobularCluster3D::addGaussianNoise(TBitmap32& bitmapDestination, double mean, double stddev, bool colorNoise,
                                          NoiseFill fill)
{
    TColor32* p = bmpWorking.Bits();
    const std::size_t count =
        static_cast<std::size_t>(bmpWorking.Width()) * static_cast<std::size_t>(bmpWorking.Height());
    const std::size_t perPixel = colorNoise ? 3 : 1;
    const bool brighter = fill == NoiseFill::Brighter;

    GaussianNoise noise;
    std::array<std::int32_t, kNoiseBatch> levels;
    std::array<std::size_t, kNoiseBatch> targets; // pixel index of each pending pixel
    std::size_t pending = 0;
    const auto flush = [&] {
        noise.levels(mean, stddev, levels);
        for (std::size_t k = 0; k < pending; ++k) {
            const TColor32 grain =
                colorNoise ? Color32(levels[3 * k], levels[3 * k + 1], levels[3 * k + 2], 255) : opaqueGrey(levels[k]);
            TColor32& pixel = p[targets[k]];
            // Under the brighter rule a pixel the grain does not outshine keeps its value, so the
            // dim halo of a star melts into the grain and a bright star stays as it is.
            if (!brighter || highestChannel(grain) > highestChannel(pixel))
                pixel = grain;
        }
        pending = 0;
    };

    for (std::size_t i = 0; i < count; ++i) {
        // Under the black-sky rule only the exact opaque black of the sky is background; any other
        // value, however dark or transparent, is content and stays. Under the brighter rule every
        // pixel draws its grain, so the grain of the sky does not depend on the stars.
        if (!brighter && p[i] != clBlack32)
            continue;
        for (std::size_t c = 0; c < perPixel; ++c) // red, then green, then blue
            noise.draw(*random);
        targets[pending++] = i;
        if (noise.count == kNoiseBatch)
            flush();
    }
    if (pending > 0)
        flush();
    bmpWorking.DrawTo(bitmapDestination, 0, 0);
}

void TGlobularCluster3D::addGaussianNoiseSeeded(TBitmap32& bitmapDestination, double mean, double stddev,
                                                bool colorNoise, std::uint64_t seed, NoiseFill fill)
{
    random->seed(seed);
    addGaussianNoise(bitmapDestination, mean, stddev, colorNoise, fill);
}

void TGlobularCluster3D::addNoise(TBitmap32& bitmapDestination)
{
    TColor32* p = bmpWorking.Bits();
    const std::size_t count =
        static_cast<std::size_t>(bmpWorking.Width()) * static_cast<std::size_t>(bmpWorking.Height());
    for (std::size_t i = 0; i < count; ++i)
        if (p[i] == clBlack32)
            p[i] = opaqueGrey(random->randomInt(25));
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
