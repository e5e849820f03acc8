// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// A star's colour from its temperature: the matching functions, known temperatures, the table.
#include "engine/PhotoColour.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using photo::LinearRgb;

TEST(PhotoColour, MatchingFunctionsHaveTheirPeaksAndAnEqualEnergyWhite)
{
    double x = 0.0, y = 0.0, z = 0.0;
    photo::cieMatching(555.0, x, y, z);
    EXPECT_NEAR(y, 1.0, 0.02) << "the eye's sensitivity peaks near 555 nm at 1";
    photo::cieMatching(600.0, x, y, z);
    EXPECT_NEAR(x, 1.06, 0.03);
    photo::cieMatching(445.0, x, y, z);
    EXPECT_NEAR(z, 1.77, 0.06);
    // The three functions enclose nearly equal areas (106.9 for the tabulated ones), so that the
    // flat spectrum is white (x = y = 1/3).
    double sx = 0.0, sy = 0.0, sz = 0.0;
    for (int nm = 360; nm <= 830; ++nm) {
        photo::cieMatching(nm, x, y, z);
        sx += x;
        sy += y;
        sz += z;
    }
    EXPECT_NEAR(sy, 106.9, 2.0);
    EXPECT_NEAR(sx / sy, 1.0, 0.02);
    EXPECT_NEAR(sz / sy, 1.0, 0.02);
}

TEST(PhotoColour, KnownTemperaturesHaveTheirColours)
{
    const LinearRgb giant = photo::starColour(3500.0);
    EXPECT_GT(giant.r, 1.3f * giant.g) << "a 3500 K giant is orange";
    EXPECT_GT(giant.g, 2.0f * giant.b);
    const LinearRgb sunLike = photo::starColour(6000.0);
    const float mean = (sunLike.r + sunLike.g + sunLike.b) / 3.0f;
    for (const float c : {sunLike.r, sunLike.g, sunLike.b})
        EXPECT_NEAR(c / mean, 1.0f, 0.2f) << "6000 K is near white";
    EXPECT_GT(sunLike.r, sunLike.b) << "and still slightly warm";
    const LinearRgb hot = photo::starColour(12000.0);
    EXPECT_GT(hot.b, 1.3f * hot.r) << "12000 K is blue-white";
    EXPECT_GT(hot.g, 0.5f * hot.b);
    // The D65 white is the colour of a body near 6500 K: red and blue within a few per cent.
    const LinearRgb white = photo::blackbodyRgb(6504.0);
    EXPECT_NEAR(white.b / white.r, 1.0f, 0.1f);
    // The blue-to-red ratio grows with temperature everywhere in the table.
    double previous = 0.0;
    for (double t = 2000.0; t <= 40000.0; t *= 1.1) {
        const LinearRgb c = photo::starColour(t);
        const double ratio = c.b / c.r;
        EXPECT_GT(ratio, previous) << t;
        previous = ratio;
    }
}

TEST(PhotoColour, LuminanceIsTheVisibleShareOfTheLightInSolarUnits)
{
    EXPECT_NEAR(photo::luminance(photo::blackbodyRgb(photo::kSunTeff)), 1.0, 1e-6);
    // Cool and very hot bodies give less of their light in the visible than the Sun.
    EXPECT_LT(photo::luminance(photo::starColour(3000.0)), 0.5);
    EXPECT_LT(photo::luminance(photo::starColour(30000.0)), 0.5);
    // The table agrees with the integral between its steps and at its ends; out of range and NaN
    // are taken at the nearer end.
    for (const double t : {1000.0, 3210.0, 5772.0, 9876.0, 25000.0, 40000.0}) {
        const LinearRgb a = photo::starColour(t);
        const LinearRgb b = photo::blackbodyRgb(t);
        EXPECT_NEAR(a.g, b.g, 0.003 * std::abs(b.g) + 1e-9) << t;
        EXPECT_NEAR(a.r, std::max(b.r, 0.0f), 0.003 * std::abs(b.r) + 1e-9) << t;
    }
    EXPECT_EQ(photo::starColour(500.0).r, photo::starColour(1000.0).r);
    EXPECT_EQ(photo::starColour(1e6).b, photo::starColour(40000.0).b);
    EXPECT_EQ(photo::starColour(std::nan("")).r, photo::starColour(1000.0).r);
}

} // namespace
