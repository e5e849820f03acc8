// Every fast version of the sprite rule against the plain one, on random pixels.
#include "SpriteKernels.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

TEST(SpriteKernels, FastVersionsMatchThePlainRule)
{
    const auto kernels = sprites::availableMaxStampKernels();
    ASSERT_FALSE(kernels.empty());
    EXPECT_STREQ(kernels[0].name, "plain");
    EXPECT_EQ(sprites::bestMaxStamp(), kernels.back().fn);

    std::mt19937 gen(2024);
    // Values near each other in every byte, so that signed and unsigned comparisons disagree
    // often and ties happen.
    const TColor32 palette[] = {0u,          1u,          0x7FFFFFFFu, 0x80000000u, 0xFF000000u,
                                0xFFFFFFFFu, 0x00FFFFFFu, 0xFE123456u, 0x80000001u, 0x7F000000u};
    auto pixel = [&] {
        return gen() % 3 == 0 ? palette[gen() % std::size(palette)] : static_cast<TColor32>(gen());
    };

    constexpr int kGuard = 9; // untouched pixels on each side of the stamped block
    for (int w = 1; w <= 40; ++w) {
        for (int h : {1, 2, 5}) {
            const int stride = w + 2 * kGuard;
            const int rows = h + 2;
            std::vector<TColor32> src(static_cast<std::size_t>(w * h));
            std::vector<TColor32> dst(static_cast<std::size_t>(stride * rows));
            for (auto& p : src)
                p = pixel();
            for (auto& p : dst)
                p = pixel();
            // Some sprite pixels equal the ones under them.
            for (int i = 0; i < w * h; i += 3)
                dst[static_cast<std::size_t>((1 + i / w) * stride + kGuard + i % w)] = src[static_cast<std::size_t>(i)];

            std::vector<TColor32> expected = dst;
            sprites::maxStampPlain(expected.data() + stride + kGuard, stride, src.data(), w, h);
            for (const sprites::MaxStampKernel& k : kernels) {
                std::vector<TColor32> got = dst;
                k.fn(got.data() + stride + kGuard, stride, src.data(), w, h);
                ASSERT_EQ(got, expected) << k.name << " w " << w << " h " << h;
            }
        }
    }
}

TEST(SpriteKernels, PlainRuleKeepsTheLargerUnsignedValue)
{
    TColor32 dst[4] = {0xFF000000u, 0xFF000000u, 5u, 0x80000000u};
    const TColor32 src[4] = {0xFEFFFFFFu, 0xFF000001u, 5u, 0x7FFFFFFFu};
    sprites::maxStampPlain(dst, 4, src, 4, 1);
    EXPECT_EQ(dst[0], 0xFF000000u); // alpha below 255 loses against the opaque sky
    EXPECT_EQ(dst[1], 0xFF000001u);
    EXPECT_EQ(dst[2], 5u);
    EXPECT_EQ(dst[3], 0x80000000u); // compared unsigned, not signed
}

} // namespace
