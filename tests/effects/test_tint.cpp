// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The tint ring: the weight's bands and their edges, the blue threshold, the centre, and the
// rounding of the blend.
#include "EffectsTestSupport.h"

#include <climits>
#include <cmath>

using namespace effectstest;

namespace {

//! A one-row canvas 2R + 1 wide: its centre is column R, and column R - d lies at distance d.
std::unique_ptr<TGlobularCluster3D> makeRow(int R, TColor32 fill)
{
    return makeEngine(2 * R + 1, 1, fill);
}

TEST(TintRing, DialogDefaultsTintAWhitePixelAtThePeak)
{
    auto engine = makeRow(32, 0xFFFFFFFFu);
    Destination dest(*engine);
    engine->tintOvixFast(dest, 0xFFFA8072u, 4, 32, 300, 0.1);
    EXPECT_EQ(engine->bmpWorking.Pixel(0, 0), Color32(254, 242, 241, 255));
    EXPECT_EQ(engine->bmpWorking.Pixel(64, 0), Color32(254, 242, 241, 255));
    EXPECT_EQ(engine->bmpWorking.Pixel(32, 0), 0xFFFFFFFFu); // the centre
    expectDestinationIsCopy(*engine, dest);
}

struct BandCase
{
    int noEffect, peak, maxDistance;
    int d;
    int level; //!< red = green = blue after the tint, or -1 when the pixel must stay as it was
};

void PrintTo(const BandCase& c, std::ostream* os)
{
    *os << c.noEffect << "/" << c.peak << "/" << c.maxDistance << " at " << c.d;
}

class TintBands : public testing::TestWithParam<BandCase>
{ };

// White pixels with alpha 0 under a black tint at intensity 0.5: the level is round(255 (1 - w)),
// and a rewritten pixel shows by its alpha 255 even where w is 0.
TEST_P(TintBands, WeightFollowsTheBandsInTheirOrder)
{
    const BandCase& c = GetParam();
    constexpr TColor32 pixel = 0x00FFFFFFu;
    auto engine = makeRow(c.d, pixel);
    Destination dest(*engine);
    // The tint's own alpha plays no part.
    engine->tintOvixFast(dest, 0x12000000u, c.noEffect, c.peak, c.maxDistance, 0.5);
    const TColor32 expected = c.level < 0 ? pixel : Color32(c.level, c.level, c.level, 255);
    EXPECT_EQ(engine->bmpWorking.Pixel(0, 0), expected) << std::hex << engine->bmpWorking.Pixel(0, 0);
}

INSTANTIATE_TEST_SUITE_P(Edges, TintBands,
                         testing::Values(
                             // The usual order: untouched disc, rising band, falling band.
                             BandCase{4, 32, 300, 0, -1}, BandCase{4, 32, 300, 4, -1},
                             BandCase{4, 32, 300, 5, 231},  // w = sqrt(1/28) / 2
                             BandCase{4, 32, 300, 32, 128}, // w = 0.5: 127.5 goes to the even 128
                             BandCase{4, 32, 300, 33, 128}, // w = sqrt(267/268) / 2: 127.74
                             BandCase{4, 32, 300, 300, 255}, BandCase{4, 32, 300, 301, -1},
                             // The centre stays even with no untouched disc.
                             BandCase{0, 0, 10, 0, -1}, BandCase{0, 0, 10, 1, 134}, // w = sqrt(0.9) / 2
                             // Peak inside the untouched disc: the falling band starts below full strength.
                             BandCase{128, 32, 300, 128, -1},
                             BandCase{128, 32, 300, 129, 153}, // w = sqrt(1 - 97/268) / 2
                             // Outer radius inside the peak: it rises to the peak and nothing changes beyond.
                             BandCase{4, 256, 32, 100, 176}, // w = sqrt(96/252) / 2
                             BandCase{4, 256, 32, 256, 128}, BandCase{4, 256, 32, 257, -1},
                             // All three equal: both bands are empty.
                             BandCase{10, 10, 10, 10, -1}, BandCase{10, 10, 10, 11, -1},
                             // Radii at the ends of the integer range: t = 2^31 / (2^32 - 1), w = sqrt(t) / 2.
                             BandCase{INT_MIN, INT_MAX, INT_MAX, 0, 165}, BandCase{INT_MIN, INT_MAX, INT_MAX, 3, 165},
                             BandCase{INT_MAX, INT_MIN, INT_MIN, 3, -1}));

// On a 9 x 5 canvas the centre is (4, 2); with the ring 1 < d <= 2 the changed pixels are those
// at distance sqrt(2) and 2, and no others.
TEST(TintRing, DistanceIsMeasuredFromTheCanvasCentre)
{
    auto engine = makeEngine(9, 5, 0xFFFFFFFFu);
    Destination dest(*engine);
    engine->tintOvixFast(dest, 0xFF000000u, 1, 2, 2, 0.5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x) {
            const int d2 = (x - 4) * (x - 4) + (y - 2) * (y - 2);
            const int level = d2 == 4 ? 128 : d2 == 2 ? 173 : 255; // sqrt(sqrt(2) - 1) / 2 gives 172.94
            EXPECT_EQ(engine->bmpWorking.Pixel(x, y), Color32(level, level, level, 255)) << x << "," << y;
        }
}

TEST(TintRing, OnlyPixelsBluerThan30AreTinted)
{
    const struct
    {
        TColor32 pixel;
        bool tinted;
    } cases[] = {
        {0xFFFF0000u, false},                      // a pure red star
        {0xFFFFFF1Eu, false},                      // blue 30, however bright the rest
        {0xFF00001Fu, true},                       // blue 31
        {clBlack32, false},   {0x000000FFu, true}, // a star pixel with alpha 0 comes back opaque
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.pixel);
        auto engine = makeRow(32, c.pixel);
        Destination dest(*engine);
        engine->tintOvixFast(dest, 0xFFFFFFFFu, 4, 32, 300, 0.5);
        const TColor32 after = engine->bmpWorking.Pixel(0, 0);
        if (c.tinted) {
            EXPECT_EQ(AlphaComponent(after), 255);
            EXPECT_NE(after & 0xFFFFFFu, c.pixel & 0xFFFFFFu);
        } else {
            EXPECT_EQ(after, c.pixel);
        }
        EXPECT_EQ(engine->bmpWorking.Pixel(32, 0), c.pixel); // the centre, whatever it holds
    }
}

// Blends that land within 1e-16 of a half: computed in double they would round the other way.
TEST(TintRing, HalvesAreDecidedAtFullPrecision)
{
    const struct
    {
        TColor32 pixel, tint;
        double intensite;
        TColor32 expected;
    } cases[] = {
        // 60*0.9+205*0.1, 100*0.9+105*0.1 and 123*0.9+138*0.1 lie just above a half;
        {Color32(60, 100, 123), Color32(205, 105, 138), 0.1, Color32(75, 101, 125)},
        // 68*0.9+43*0.1, 84*0.9+29*0.1 and 116*0.9+31*0.1 just below.
        {Color32(68, 84, 116), Color32(43, 29, 31), 0.1, Color32(65, 78, 107)},
        // 255*0.5 is exactly a half: to the even neighbour.
        {Color32(255, 255, 255), Color32(0, 0, 0), 0.5, Color32(128, 128, 128)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.pixel << " " << c.tint);
        auto engine = makeRow(32, c.pixel);
        Destination dest(*engine);
        engine->tintOvixFast(dest, c.tint, 4, 32, 300, c.intensite);
        EXPECT_EQ(engine->bmpWorking.Pixel(0, 0), c.expected) << std::hex << engine->bmpWorking.Pixel(0, 0);
    }
}

// An intensity beyond 0..1 pushes the blend out of the byte; the channel is held at 0 or 255
// rather than wrapping round into another colour.
TEST(TintRing, BlendOutsideTheByteIsClamped)
{
    const struct
    {
        double intensite;
        TColor32 expected;
    } cases[] = {
        {2.0, Color32(255, 0, 255)}, // 100*(1-2) + 255*2 = 410 and 100*(1-2) + 0 = -100
        {-1.0, Color32(0, 200, 0)},  // 100*2 - 255 = -55 and 100*2 - 0 = 200
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.intensite);
        auto engine = makeRow(32, Color32(100, 100, 100));
        Destination dest(*engine);
        engine->tintOvixFast(dest, Color32(255, 0, 255), 4, 32, 300, c.intensite);
        EXPECT_EQ(engine->bmpWorking.Pixel(0, 0), c.expected);
    }
}

TEST(TintRing, EmptyCanvasOnlyCopies)
{
    auto engine = makeEngine(0, 0);
    TBitmap32 dest;
    engine->tintOvixFast(dest, 0xFFFFFFFFu, 4, 32, 300, 0.1);
    EXPECT_TRUE(dest.Empty());
}

} // namespace
