// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// Rounding to the nearest integer with halves to the even neighbour.
#include "raster/Rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Rounding, HalvesGoToTheEvenNeighbour)
{
    const struct
    {
        double in, out;
    } cases[] = {
        {0.5, 0.0},
        {1.5, 2.0},
        {2.5, 2.0},
        {3.5, 4.0},
        {-0.5, -0.0},
        {-1.5, -2.0},
        {-2.5, -2.0},
        {254.5, 254.0},
        {255.5, 256.0},
        {0.49999999999999994, 0.0},
        {2.5000000000000004, 3.0},
        {1e300, 1e300},
    };
    for (const auto& c : cases)
        EXPECT_EQ(roundHalfEven(c.in), c.out) << c.in;
    EXPECT_TRUE(std::isnan(roundHalfEven(kNaN)));
    EXPECT_EQ(roundHalfEven(kInf), kInf);
    EXPECT_EQ(roundHalfEven(-kInf), -kInf);
}

TEST(Rounding, TryRoundToInt32AcceptsOnlyWhatFits)
{
    const struct
    {
        double in;
        bool fits;
        std::int32_t out;
    } cases[] = {
        {0.5, true, 0},
        {2.5, true, 2},
        {-2.5, true, -2},
        {2147483646.5, true, 2147483646},
        {2147483647.0, true, 2147483647},
        {2147483647.4, true, 2147483647},
        {2147483647.5, false, 0}, // rounds to 2^31
        {2147483648.0, false, 0},
        {-2147483648.0, true, std::numeric_limits<std::int32_t>::min()},
        {-2147483648.5, true, std::numeric_limits<std::int32_t>::min()}, // the even neighbour fits
        {-2147483648.75, false, 0},
        {-2147483649.0, false, 0},
        {kNaN, false, 0},
        {kInf, false, 0},
        {-kInf, false, 0},
    };
    for (const auto& c : cases) {
        std::int32_t out = 12345;
        EXPECT_EQ(tryRoundToInt32(c.in, out), c.fits) << c.in;
        EXPECT_EQ(out, c.fits ? c.out : 12345) << c.in; // untouched on refusal
    }
}

TEST(Rounding, RoundClampByte)
{
    const struct
    {
        double in;
        int out;
    } cases[] = {
        {-1.0, 0},    {0.5, 0},   {1.5, 2},   {127.5, 128}, {254.5, 254}, {254.6, 255},
        {255.5, 255}, {1e9, 255}, {-kInf, 0}, {kInf, 255},  {kNaN, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(roundClampByte(c.in), c.out) << c.in;
}

} // namespace
