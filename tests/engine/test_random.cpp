// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The program's generator: bounded integers, the range function and the seeding for tests.
#include "base/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace {

rng::Generator generator;

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

TEST(Random, IntegersBelowNAndNothingDrawnForEmptyRanges)
{
    generator.seed(1);
    for (std::int32_t n : {0, -1, kMin}) {
        const std::uint64_t before = generator.state().s[0];
        EXPECT_EQ(generator.randomInt(n), 0);
        EXPECT_EQ(generator.state().s[0], before) << "no draw for n = " << n;
    }
    for (std::int32_t n : {1, 2, 7, 10001, kMax}) {
        std::int32_t hi = 0;
        for (int i = 0; i < 20000; ++i) {
            const std::int32_t v = generator.randomInt(n);
            ASSERT_GE(v, 0);
            ASSERT_LT(v, n);
            hi = std::max(hi, v);
        }
        if (n <= 10001) {
            EXPECT_EQ(hi, n - 1) << "the top value is reached for n = " << n;
        }
    }
    for (int i = 0; i < 1000; ++i) {
        const double r = generator.random();
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
    }
}

TEST(Random, RangeLeavesTheUpperEndOut)
{
    struct Case
    {
        std::int32_t a, b, lo, hi; // expected smallest and largest results
    };
    const Case cases[] = {
        {3, 7, 3, 6},
        {7, 3, 3, 6}, // the bounds swap roles
        {5, 5, 5, 5},
        {-2, 2, -2, 1},
        {kMin, kMax, kMin, kMax - 1}, // a width beyond 31 bits
        {kMax, kMin, kMin, kMax - 1},
        {kMax - 1, kMax, kMax - 1, kMax - 1},
    };
    generator.seed(2);
    for (const Case& c : cases) {
        std::int32_t lo = kMax;
        std::int32_t hi = kMin;
        for (int i = 0; i < 20000; ++i) {
            const std::int32_t v = generator.randomRange(c.a, c.b);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        EXPECT_GE(lo, c.lo) << c.a << ", " << c.b;
        EXPECT_LE(hi, c.hi) << c.a << ", " << c.b;
        if (static_cast<std::int64_t>(c.hi) - c.lo < 100) {
            EXPECT_EQ(lo, c.lo) << c.a << ", " << c.b;
            EXPECT_EQ(hi, c.hi) << c.a << ", " << c.b;
        } else {
            // Spread over the whole range, not stuck at one end.
            EXPECT_LT(lo, c.lo / 2) << c.a << ", " << c.b;
            EXPECT_GT(hi, c.hi / 2) << c.a << ", " << c.b;
        }
    }
}

TEST(Random, PinnedReseedingIsRepeatableAndMovesOn)
{
    rng::pinRandomizeForTests(500);
    generator.randomize();
    const std::uint64_t first = generator.next();
    generator.randomize();
    const std::uint64_t second = generator.next();
    EXPECT_NE(first, second);
    generator.seed(500);
    EXPECT_EQ(generator.next(), first);
    generator.seed(501);
    EXPECT_EQ(generator.next(), second);
    rng::unpinRandomize();
}

} // namespace
