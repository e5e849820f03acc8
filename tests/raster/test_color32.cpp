// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// Packed colours and the hexcone HSV conversion.
#include "raster/Color32.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(Color32, PacksAndSplitsChannels)
{
    struct Case
    {
        int r, g, b, a;
        TColor32 packed;
    };
    const Case cases[] = {
        {0, 0, 0, 255, 0xFF000000u},     {255, 255, 255, 255, 0xFFFFFFFFu}, {0x12, 0x34, 0x56, 0x78, 0x78123456u},
        {250, 128, 114, 0, 0x00FA8072u}, {1, 0, 0, 0, 0x00010000u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Color32(c.r, c.g, c.b, c.a), c.packed);
        EXPECT_EQ(RedComponent(c.packed), c.r);
        EXPECT_EQ(GreenComponent(c.packed), c.g);
        EXPECT_EQ(BlueComponent(c.packed), c.b);
        EXPECT_EQ(AlphaComponent(c.packed), c.a);
    }
    EXPECT_EQ(Color32(1, 2, 3), 0xFF010203u); // alpha defaults to opaque
    EXPECT_EQ(clBlack32, Color32(0, 0, 0, 255));
    // Bits above a byte are dropped rather than spilling into the next channel.
    EXPECT_EQ(Color32(0x1FF, 0x100, -1, 0x1FE), 0xFEFF00FFu);
}

TEST(Color32, RgbToHsvKnownColours)
{
    struct Case
    {
        TColor32 colour;
        float h, s, v;
    };
    const Case cases[] = {
        {0xFFFA8072u, 0.01715686f, 0.544f, 0.98039216f}, // salmon
        {0xFF000000u, 0.0f, 0.0f, 0.0f},
        {0xFFFFFFFFu, 0.0f, 0.0f, 1.0f},
        {0xFF808080u, 0.0f, 0.0f, 128.0f / 255.0f},
        {0xFFFF0000u, 0.0f, 1.0f, 1.0f},
        {0xFF00FF00u, 1.0f / 3.0f, 1.0f, 1.0f},
        {0xFF0000FFu, 2.0f / 3.0f, 1.0f, 1.0f},
        {0xFFFF0001u, 1.0f - 1.0f / (6.0f * 255.0f), 1.0f, 1.0f}, // just below a full turn
        {0x00336699u, 7.0f / 12.0f, 2.0f / 3.0f, 0.6f},           // alpha plays no part
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.colour);
        float h = -1, s = -1, v = -1;
        RGBToHSV(c.colour, h, s, v);
        EXPECT_NEAR(h, c.h, 1e-6);
        EXPECT_NEAR(s, c.s, 1e-6);
        EXPECT_NEAR(v, c.v, 1e-6);
    }
}

TEST(Color32, EveryRgbColourSurvivesARoundTrip)
{
    int failures = 0;
    for (TColor32 rgb = 0; rgb <= 0xFFFFFFu && failures < 10; ++rgb) {
        float h, s, v;
        RGBToHSV(rgb | 0xFF000000u, h, s, v);
        const TColor32 back = HSVtoRGB(h, s, v, 255);
        if (back != (rgb | 0xFF000000u)) {
            ++failures;
            ADD_FAILURE() << std::hex << rgb << " came back as " << back;
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST(Color32, HsvToRgbUsesTheGivenAlpha)
{
    for (int a : {0, 1, 77, 254, 255})
        EXPECT_EQ(HSVtoRGB(0.0f, 1.0f, 1.0f, a), Color32(255, 0, 0, a));
    EXPECT_EQ(HSVtoRGB(0.0f, 0.0f, 0.5f), Color32(128, 128, 128, 255)); // 127.5 rounds to the even 128
    EXPECT_EQ(HSVtoRGB(0.5f, 0.0f, 1.0f, 300), 0xFFFFFFFFu);            // alpha clamps into a byte
    EXPECT_EQ(HSVtoRGB(0.5f, 0.0f, 1.0f, -4), 0x00FFFFFFu);
}

TEST(Color32, HsvToRgbOutOfRangeInputsStayDefined)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float h, s, v;
        TColor32 expected;
    };
    const Case cases[] = {
        {1.0f, 1.0f, 1.0f, Color32(255, 0, 0)},         // a full turn is red again
        {-1.0f / 3.0f, 1.0f, 1.0f, Color32(0, 0, 255)}, // hue wraps from below
        {-1e-30f, 1.0f, 1.0f, Color32(255, 0, 0)},      // wraps to just below a full turn: still red
        {-std::numeric_limits<float>::denorm_min(), 1.0f, 1.0f, Color32(255, 0, 0)},
        {0.0f, 2.0f, 1.0f, Color32(255, 0, 0)}, // saturation clamps at 1
        {0.0f, -1.0f, 1.0f, Color32(255, 255, 255)},
        {0.0f, 1.0f, 5.0f, Color32(255, 0, 0)}, // value clamps at 1
        {nan, 1.0f, 1.0f, Color32(255, 0, 0)},
        {inf, 1.0f, 1.0f, Color32(255, 0, 0)},
        {0.0f, nan, 1.0f, Color32(255, 255, 255)},
        {0.0f, 1.0f, nan, Color32(0, 0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HSVtoRGB(c.h, c.s, c.v), c.expected) << c.h << " " << c.s << " " << c.v;
}

} // namespace
