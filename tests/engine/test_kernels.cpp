// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// Every fast version of each hot loop against the plain one, on random input; which version the
// program picks under the OVIX_SIMD cap.
#include "engine/NoiseKernels.h"
#include "engine/PixelKernels.h"
#include "engine/RotationKernels.h"
#include "engine/SpriteKernels.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(SpriteKernels, FastVersionsMatchThePlainRule)
{
    const auto kernels = sprites::maxStampKernels().all();
    ASSERT_FALSE(kernels.empty());
    EXPECT_STREQ(kernels[0].name, "plain");

    std::mt19937 gen(2024);
    // Values near each other in every byte, so that signed and unsigned comparisons disagree
    // often and ties happen.
    const TColor32 palette[] = {0u,          1u,          0x7FFFFFFFu, 0x80000000u, 0xFF000000u,
                                0xFFFFFFFFu, 0x00FFFFFFu, 0xFE123456u, 0x80000001u, 0x7F000000u};
    auto pixel = [&] { return gen() % 3 == 0 ? palette[gen() % std::size(palette)] : static_cast<TColor32>(gen()); };

    // A canvas with a margin that no stamp reaches, so that a fast version writing past a row or a
    // sprite differs from the plain one.
    constexpr int kCanvasW = 80, kCanvasH = 24, kMargin = 9, kMarginRows = 3;
    for (int w = 1; w <= 40; ++w) {
        for (int h : {1, 2, 5}) {
            std::vector<TColor32> canvas(kCanvasW * kCanvasH);
            for (auto& p : canvas)
                p = pixel();
            // Three sprites of this size, each inside a wider image (rows w + 3 apart), stamped
            // twelve times at random places, overlapping one another.
            const int srcStride = w + 3;
            std::vector<std::vector<TColor32>> images(3,
                                                      std::vector<TColor32>(static_cast<std::size_t>(srcStride * h)));
            std::vector<sprites::SpriteView> views;
            for (auto& image : images) {
                for (auto& p : image)
                    p = pixel();
                views.push_back({image.data(), static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h),
                                 static_cast<std::uint16_t>(srcStride)});
            }
            std::vector<sprites::StampRef> stamps;
            for (std::uint32_t i = 0; i < 12; ++i) {
                const int x = kMargin + static_cast<int>(gen() % static_cast<unsigned>(kCanvasW - 2 * kMargin - w + 1));
                const int y =
                    kMarginRows + static_cast<int>(gen() % static_cast<unsigned>(kCanvasH - 2 * kMarginRows - h + 1));
                stamps.push_back({static_cast<std::uint32_t>(y * kCanvasW + x), i % 3});
            }
            // Some sprite pixels equal the ones under them.
            for (int i = 0; i < w * h; i += 3)
                canvas[stamps[0].offset + static_cast<std::size_t>((i / w) * kCanvasW + i % w)] =
                    images[0][static_cast<std::size_t>((i / w) * srcStride + i % w)];

            std::vector<TColor32> expected = canvas;
            sprites::maxStampPlain(expected.data(), kCanvasW, views.data(), stamps.data(), stamps.size());
            for (const sprites::MaxStampKernel& k : kernels) {
                std::vector<TColor32> got = canvas;
                k.fn(got.data(), kCanvasW, views.data(), stamps.data(), stamps.size());
                ASSERT_EQ(got, expected) << k.name << " w " << w << " h " << h;
                // Any order of the stamps gives the same picture.
                std::vector<sprites::StampRef> reversed(stamps.rbegin(), stamps.rend());
                got = canvas;
                k.fn(got.data(), kCanvasW, views.data(), reversed.data(), reversed.size());
                ASSERT_EQ(got, expected) << k.name << " reversed, w " << w << " h " << h;
            }
        }
    }
}

TEST(SpriteKernels, PlainRuleKeepsTheLargerUnsignedValue)
{
    TColor32 dst[4] = {0xFF000000u, 0xFF000000u, 5u, 0x80000000u};
    const TColor32 src[4] = {0xFEFFFFFFu, 0xFF000001u, 5u, 0x7FFFFFFFu};
    const sprites::SpriteView view{src, 4, 1, 4};
    const sprites::StampRef stamp{0, 0};
    sprites::maxStampPlain(dst, 4, &view, &stamp, 1);
    EXPECT_EQ(dst[0], 0xFF000000u); // alpha below 255 loses against the opaque sky
    EXPECT_EQ(dst[1], 0xFF000001u);
    EXPECT_EQ(dst[2], 5u);
    EXPECT_EQ(dst[3], 0x80000000u); // compared unsigned, not signed
}

TEST(RotationKernels, FastVersionsMatchThePlainTurn)
{
    const auto kernels = rotation::rotateKernels().all();
    ASSERT_FALSE(kernels.empty());
    EXPECT_STREQ(kernels[0].name, "plain");

    std::mt19937 gen(77);
    std::uniform_real_distribution<float> coord(-5000.0f, 5000.0f);
    const float specials[] = {0.0f,
                              -0.0f,
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::max(),
                              std::numeric_limits<float>::denorm_min(),
                              1e-30f};
    auto value = [&] { return gen() % 8 == 0 ? specials[gen() % std::size(specials)] : coord(gen); };
    TBitmap32 sprite;
    // Sizes around the four-star blocks of the fast versions, and a large one.
    for (std::size_t n : {0u, 1u, 3u, 4u, 5u, 7u, 8u, 9u, 13u, 1000u}) {
        std::vector<TCartesien> src(n);
        for (TCartesien& s : src) {
            s.x = value();
            s.y = value();
            s.z = value();
            s.color = static_cast<TColor32>(gen()); // any bits, even those of a NaN, are copied as they are
            s.star = gen() % 2 != 0 ? &sprite : nullptr;
        }
        // Angles of the 1/8 degree tables, including the exact quarter turns.
        for (int angleStep : {0, 1, 720, 1441, 2879}) {
            const double a = angleStep * 0.125 * std::numbers::pi / 180.0;
            const double c = static_cast<float>(std::cos(a));
            const double sn = static_cast<float>(std::sin(a));
            const double c2 = static_cast<float>(std::cos(2 * a + 0.3));
            const double s2 = static_cast<float>(std::sin(2 * a + 0.3));
            const rotation::Turn turn{c, sn, c2, s2, sn, c};
            std::vector<TCartesien> expected(n);
            rotation::rotatePlain(src.data(), expected.data(), n, turn);
            for (const rotation::RotateKernel& k : kernels) {
                std::vector<TCartesien> got(n);
                k.fn(src.data(), got.data(), n, turn);
                for (std::size_t i = 0; i < n; ++i) {
                    const auto same = [](float a1, float b1) {
                        return (std::isnan(a1) && std::isnan(b1)) ||
                            std::bit_cast<std::uint32_t>(a1) == std::bit_cast<std::uint32_t>(b1);
                    };
                    ASSERT_TRUE(same(got[i].x, expected[i].x)) << k.name << " star " << i << " of " << n;
                    ASSERT_TRUE(same(got[i].y, expected[i].y)) << k.name << " star " << i << " of " << n;
                    ASSERT_TRUE(same(got[i].z, expected[i].z)) << k.name << " star " << i << " of " << n;
                    ASSERT_EQ(got[i].color, src[i].color) << k.name;
                    ASSERT_EQ(got[i].star, src[i].star) << k.name;
                }
            }
        }
    }
}

TEST(PixelKernels, FastVersionsMatchThePlainPainting)
{
    const auto kernels = pixels::plotKernels().all();
    ASSERT_FALSE(kernels.empty());
    EXPECT_STREQ(kernels[0].name, "plain");

    std::mt19937 gen(5);
    // Positions around a 12 x 9 canvas, many on the same pixels, with halves that round to even,
    // the edges, and values no pixel can hold.
    const float specials[] = {0.5f,
                              1.5f,
                              2.5f,
                              -0.5f,
                              11.5f,
                              12.0f,
                              8.5f,
                              9.0f,
                              1e10f,
                              -3e9f,
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN(),
                              2147483520.0f};
    std::uniform_real_distribution<float> near(-3.0f, 14.0f);
    auto value = [&] { return gen() % 5 == 0 ? specials[gen() % std::size(specials)] : near(gen); };
    struct Frame
    {
        std::int64_t originX, originY;
        double zoom;
    };
    const Frame frames[] = {{0, 0, 1.0}, {6, 4, 0.5},          {-2, 3, 2.0},
                            {5, 5, 0.0}, {2147483647, 0, 1.0}, {-2147483648, -2147483649, 1.0},
                            {1, 1, 1e30}};
    for (std::size_t n : {0u, 1u, 3u, 4u, 5u, 8u, 11u, 2000u}) {
        std::vector<TCartesien> stars(n);
        for (std::size_t i = 0; i < n; ++i) {
            stars[i].x = value();
            stars[i].y = value();
            stars[i].z = value();
            stars[i].color = static_cast<TColor32>(i + 1); // tells which star painted a pixel
        }
        for (const Frame& f : frames) {
            std::vector<TColor32> expected(12 * 9, 0xFF000000u);
            pixels::plotPlain(stars.data(), n, pixels::Target{expected.data(), 12, 9, f.originX, f.originY, f.zoom});
            for (const pixels::PlotKernel& k : kernels) {
                std::vector<TColor32> got(12 * 9, 0xFF000000u);
                k.fn(stars.data(), n, pixels::Target{got.data(), 12, 9, f.originX, f.originY, f.zoom});
                ASSERT_EQ(got, expected) << k.name << " n " << n << " origin " << f.originX << ", " << f.originY
                                         << " zoom " << f.zoom;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The OVIX_SIMD cap
// ---------------------------------------------------------------------------------------------

// What an OVIX_SIMD value makes the program pick from a family of four versions, on CPUs that
// offer some of them: the fastest one within both the cap and the CPU, the plain one at least.
TEST(KernelCap, PicksTheFastestVersionWithinTheCapAndTheCpu)
{
    using Fn = void (*)();
    const struct
    {
        const char* value; // null: unset
        bool sse41;        // what the CPU offers beside SSE2
        bool avx2;
        const char* picked;
        bool understood;
    } cases[] = {
        {nullptr, true, true, "avx2", true},   {"", true, true, "avx2", true},
        {"plain", true, true, "plain", true},  {"plain", false, false, "plain", true},
        {"sse41", true, true, "sse4.1", true}, {"sse41", false, true, "sse2", true},
        {"avx2", true, true, "avx2", true},    {"avx2", true, false, "sse4.1", true},
        {"avx2", false, false, "sse2", true},  {nullptr, false, false, "sse2", true},
        {"AVX2", true, true, "avx2", false},   {"sse4.1", true, true, "avx2", false},
        {"plain ", true, true, "avx2", false}, {"none", false, true, "avx2", false},
    };
    const Fn fn = [] {};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "OVIX_SIMD " << (c.value != nullptr ? c.value : "unset") << ", sse4.1 "
                                        << c.sse41 << ", avx2 " << c.avx2);
        const auto set = simd::KernelSet<Fn, 4>()
                             .add("plain", fn)
                             .addIf(true, simd::Isa::sse2, "sse2", fn)
                             .addIf(c.sse41, simd::Isa::sse41, "sse4.1", fn)
                             .addIf(c.avx2, simd::Isa::avx2, "avx2", fn);
        bool understood = !c.understood;
        const simd::Isa cap = simd::capFromText(c.value, understood);
        EXPECT_EQ(understood, c.understood);
        EXPECT_STREQ(set.bestWithin(cap).name, c.picked);
    }
}

//! The program's version of a family is the fastest in all() within this run's cap, and all()
//! lists the versions from the plainest to the most demanding, so that the cap can cut it.
template <class Fn, std::size_t N>
void expectBestWithinThisRunsCap(const simd::KernelSet<Fn, N>& set, const char* family)
{
    SCOPED_TRACE(family);
    const auto all = set.all();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all[0].isa, simd::Isa::plain);
    for (std::size_t k = 1; k < all.size(); ++k)
        EXPECT_LT(all[k - 1].isa, all[k].isa) << all[k].name;
    std::size_t picked = all.size();
    for (std::size_t k = 0; k < all.size(); ++k)
        if (all[k].fn == set.best())
            picked = k;
    ASSERT_LT(picked, all.size());
    EXPECT_LE(all[picked].isa, simd::cap()) << all[picked].name;
    if (picked + 1 < all.size()) {
        EXPECT_GT(all[picked + 1].isa, simd::cap()) << all[picked].name << " picked before " << all[picked + 1].name;
    }
}

TEST(KernelCap, EveryFamilyHonoursThisRunsCap)
{
    expectBestWithinThisRunsCap(sprites::maxStampKernels(), "sprite rule");
    expectBestWithinThisRunsCap(rotation::rotateKernels(), "turn");
    expectBestWithinThisRunsCap(pixels::plotKernels(), "pixel painting");
    expectBestWithinThisRunsCap(noise::gaussianLevelsKernels(), "noise transform");
}

} // namespace
