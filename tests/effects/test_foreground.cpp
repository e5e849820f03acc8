// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// Foreground stars: sprites stamped by the blue rule, and single pixels and crosses scattered
// along a run of linear indices.
#include "EffectsTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

using namespace effectstest;

namespace {

// ---------------------------------------------------------------------------------------------
// DrawAvantPlanStars
// ---------------------------------------------------------------------------------------------

struct BlueRuleCase
{
    TColor32 canvas;
    TColor32 sprite;
    TColor32 expected;
};

TEST(ForegroundSprites, BlueAloneDecidesAndThePixelIsTakenWhole)
{
    const BlueRuleCase cases[] = {
        {0xFFC8C832u, 0xFF00003Cu, 0xFF00003Cu}, // (0,0,60) over (200,200,50): more blue wins
        {0xFFC8C832u, 0xFFFFFF28u, 0xFFC8C832u}, // (255,255,40) is brighter but less blue
        {0xFF000000u, 0x00000000u, 0x00000000u}, // equal blue replaces: transparent black over the sky
        {0xFF0000FFu, 0x7F1020FFu, 0x7F1020FFu}, // equal blue, alpha and all taken
        {0xFF000001u, 0xFFFFFF00u, 0xFF000001u}, // white without blue loses to blue 1
    };
    for (const BlueRuleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "canvas " << c.canvas << " sprite " << c.sprite);
        // A 1 x 1 sprite on a 1 x 1 canvas: Random(0) places it at (0, 0) every time.
        auto engine = makeEngine(1, 1, c.canvas);
        engine->bmpstarsAvantPlanType1 = {makeSprite(1, 1, c.sprite)};
        Destination dest(*engine);
        engine->DrawAvantPlanStars(dest, 1);
        EXPECT_EQ(engine->bmpWorking.Pixel(0, 0), c.expected);
        expectDestinationIsCopy(*engine, dest);
    }
}

TEST(ForegroundSprites, NothingToStampStillCopiesTheCanvas)
{
    struct Case
    {
        const char* what;
        TSpriteList set;
        int nbrStars;
    };
    const Case cases[] = {
        {"no set loaded", {}, 8},
        {"zero stars", {makeSprite(1, 1, 0xFFFFFFFFu)}, 0},
        {"negative count", {makeSprite(1, 1, 0xFFFFFFFFu)}, -3},
        {"only a missing sprite", {nullptr}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto engine = makeEngine(4, 3);
        engine->bmpWorking.SetPixel(2, 1, 0x00123456u);
        const auto before = pixelsOf(engine->bmpWorking);
        engine->bmpstarsAvantPlanType1 = c.set;
        Destination dest(*engine);
        engine->DrawAvantPlanStars(dest, c.nbrStars);
        EXPECT_EQ(pixelsOf(engine->bmpWorking), before);
        expectDestinationIsCopy(*engine, dest);
    }
}

// The marker sits at the sprite's top-left corner; the rest of the sprite has blue 0 and never
// replaces the canvas's blue 1, so each marker on the canvas is one (DestX, DestY).
TEST(ForegroundSprites, PlacementRangeComesFromTheFirstSprite)
{
    constexpr TColor32 marker = 0xFF0000FFu;
    auto engine = makeEngine(100, 100, 0xFF000001u);
    auto first = makeSprite(5, 5, 0x00000000u);
    first->SetPixel(0, 0, marker);
    engine->bmpstarsAvantPlanType1 = {first};
    Destination dest(*engine);
    engine->DrawAvantPlanStars(dest, 20000);

    int minX = 100, maxX = -1, minY = 100, maxY = -1;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const TColor32 c = engine->bmpWorking.Pixel(x, y);
            if (c == marker) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            } else {
                ASSERT_EQ(c, 0xFF000001u) << x << "," << y;
            }
        }
    EXPECT_EQ(minX, 0);
    EXPECT_EQ(maxX, 94);
    EXPECT_EQ(minY, 0);
    EXPECT_EQ(maxY, 94);
    expectDestinationIsCopy(*engine, dest);
}

TEST(ForegroundSprites, EverySpriteOfTheSetIsPicked)
{
    auto engine = makeEngine(40, 40);
    engine->bmpstarsAvantPlanType1 = {makeSprite(1, 1, 0xFF1100C8u), makeSprite(1, 1, 0xFF2200C8u),
                                      makeSprite(1, 1, 0xFF3300C8u)};
    Destination dest(*engine);
    engine->DrawAvantPlanStars(dest, 300);
    std::set<TColor32> seen;
    for (TColor32 c : pixelsOf(engine->bmpWorking))
        if (c != clBlack32)
            seen.insert(c);
    EXPECT_EQ(seen, (std::set<TColor32>{0xFF1100C8u, 0xFF2200C8u, 0xFF3300C8u}));
}

// A sprite larger than the first one, or a first sprite larger than the canvas, is clipped at the
// right and bottom edges; a missing entry is skipped. Under the sanitizers this also shows that
// nothing is written outside the canvas.
TEST(ForegroundSprites, LargeSpritesAreClippedAndMissingOnesSkipped)
{
    {
        SCOPED_TRACE("first sprite larger than the canvas: placed at (0, 0)");
        auto engine = makeEngine(4, 3);
        auto big = std::make_shared<TBitmap32>(10, 10);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                big->SetPixel(x, y, Color32(x, y, 200, 255));
        engine->bmpstarsAvantPlanType1 = {big};
        Destination dest(*engine);
        engine->DrawAvantPlanStars(dest, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(engine->bmpWorking.Pixel(x, y), Color32(x, y, 200, 255)) << x << "," << y;
        expectDestinationIsCopy(*engine, dest);
    }
    {
        SCOPED_TRACE("a 3 x 3 sprite placed within a 1 x 1 first sprite's range");
        auto engine = makeEngine(4, 4);
        engine->bmpstarsAvantPlanType1 = {makeSprite(1, 1, 0xFF000064u), makeSprite(3, 3, 0xFF0000C8u)};
        Destination dest(*engine);
        engine->DrawAvantPlanStars(dest, 200);
        // (3, 3) lies beyond every place a 1 x 1 sprite can take: only the clipped large one reaches it.
        EXPECT_EQ(engine->bmpWorking.Pixel(3, 3), 0xFF0000C8u);
    }
    {
        SCOPED_TRACE("a missing first entry counts as 0 x 0");
        auto engine = makeEngine(3, 3);
        engine->bmpstarsAvantPlanType1 = {nullptr, makeSprite(1, 1, 0xFF0000C8u)};
        Destination dest(*engine);
        engine->DrawAvantPlanStars(dest, 200);
        // Placement over the whole canvas: the last pixel is reachable.
        EXPECT_EQ(engine->bmpWorking.Pixel(2, 2), 0xFF0000C8u);
        for (TColor32 c : pixelsOf(engine->bmpWorking))
            EXPECT_TRUE(c == clBlack32 || c == 0xFF0000C8u);
    }
}

// ---------------------------------------------------------------------------------------------
// DrawAvantPlanPixel
// ---------------------------------------------------------------------------------------------

constexpr int kW = 10;
constexpr int kH = 8;
constexpr int kFirst = kW + 1;                 // (1, 1)
constexpr int kLast = (kW - 2) * (kH - 2) - 1; // 47, that is (7, 4)

//! The indices of the pixels that differ from fill after any of runs fresh applications.
std::set<int> changedOverRuns(TColor32 fill, int runs, std::uint64_t seed,
                              std::vector<TColor32>* changedValues = nullptr)
{
    testRandom().seed(seed);
    std::set<int> changed;
    auto engine = makeEngine(kW, kH, fill);
    Destination dest(*engine);
    for (int r = 0; r < runs; ++r) {
        engine->bmpWorking.Clear(fill);
        engine->DrawAvantPlanPixel(dest, 1);
        const auto pixels = pixelsOf(engine->bmpWorking);
        for (int i = 0; i < kW * kH; ++i)
            if (pixels[static_cast<std::size_t>(i)] != fill) {
                changed.insert(i);
                if (changedValues != nullptr)
                    changedValues->push_back(pixels[static_cast<std::size_t>(i)]);
            }
    }
    return changed;
}

bool isPixelStarGrey(TColor32 c)
{
    const int g = BlueComponent(c);
    return AlphaComponent(c) == 255 && RedComponent(c) == g && GreenComponent(c) == g &&
        ((g >= 50 && g <= 100) || (g >= 130 && g <= 150));
}

bool isCrossCentre(TColor32 c)
{
    return AlphaComponent(c) == 255 && RedComponent(c) >= 100 && RedComponent(c) <= 160 && GreenComponent(c) >= 100 &&
        GreenComponent(c) <= 140 && BlueComponent(c) >= 100 && BlueComponent(c) <= 160;
}

// On white no cross can beat the canvas's blue, so only the grey pixel stars show, and they show
// exactly where a star can be centred: the run of indices from (1, 1) to (W-2)(H-2) - 1.
TEST(ForegroundPixels, StarsAreCentredOnTheLinearRunOnly)
{
    std::vector<TColor32> values;
    const std::set<int> changed = changedOverRuns(0xFFFFFFFFu, 4000, 11, &values);
    std::set<int> run;
    for (int i = kFirst; i <= kLast; ++i)
        run.insert(i);
    EXPECT_EQ(changed, run);
    for (TColor32 c : values)
        ASSERT_TRUE(isPixelStarGrey(c)) << std::hex << c;
}

// On black every cross gets its arms, taken by linear index: the left arm of (0, 2) is the last
// pixel of row 1, and the arms of the run's ends reach (0, 1), row 0, and the row below index 47.
TEST(ForegroundPixels, CrossArmsAreTakenByLinearIndex)
{
    const std::set<int> changed = changedOverRuns(clBlack32, 30000, 12);
    std::set<int> expected;
    for (int i = kFirst; i <= kLast; ++i)
        for (int j : {i, i - 1, i + 1, i - kW, i + kW})
            expected.insert(j);
    EXPECT_EQ(changed, expected);
    EXPECT_TRUE(changed.count(kW));         // (0, 1): only as the left arm of (1, 1)
    EXPECT_TRUE(changed.count(kLast + kW)); // below the run's last pixel
    EXPECT_FALSE(changed.count(0));
    EXPECT_FALSE(changed.count(kW * kH - 1));
}

// With blue 100 everywhere an arm (blue at most 100) never beats the pixel below, which is
// visited later and so still 100: no arms at all, while a centre is set when it is bluer.
TEST(ForegroundPixels, CentreIsSetWithoutArmsAgainstBlueNeighbours)
{
    constexpr TColor32 fill = 0xFF000064u;
    std::vector<TColor32> values;
    const std::set<int> changed = changedOverRuns(fill, 4000, 13, &values);
    ASSERT_FALSE(changed.empty());
    EXPECT_GE(*changed.begin(), kFirst);
    EXPECT_LE(*changed.rbegin(), kLast);
    bool sawCross = false;
    for (TColor32 c : values) {
        if (isPixelStarGrey(c))
            continue;
        sawCross = true;
        ASSERT_TRUE(isCrossCentre(c)) << std::hex << c;
        ASSERT_GT(BlueComponent(c), 100) << std::hex << c;
    }
    EXPECT_TRUE(sawCross);
}

// Every third row (then every third column) has blue 45, the rest black, so a cross centred next
// to a stripe has exactly one neighbour of blue 45 above, below, left or right of it. An arm of
// blue 45 exactly (1 chance in 61) must not be drawn there: it needs strictly more blue than each
// neighbour. Grey stars and cross centres never have blue 45, so any changed pixel of blue 45 is
// such an arm.
TEST(ForegroundPixels, ArmsNeedStrictlyMoreBlueThanEachNeighbour)
{
    constexpr int side = 999;
    constexpr TColor32 stripe = 0xFF00002Du;
    testRandom().seed(16);
    for (bool rows : {true, false}) {
        SCOPED_TRACE(rows ? "row stripes" : "column stripes");
        auto engine = makeEngine(side, side);
        Destination dest(*engine);
        int arms = 0;
        for (int run = 0; run < 3; ++run) {
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x)
                    engine->bmpWorking.SetPixel(x, y, (rows ? y : x) % 3 == 0 ? stripe : clBlack32);
            engine->DrawAvantPlanPixel(dest, 1);
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) {
                    const TColor32 c = engine->bmpWorking.Pixel(x, y);
                    if (c != stripe && c != clBlack32 && BlueComponent(c) < 100)
                        ++arms;
                    ASSERT_FALSE(BlueComponent(c) == 45 && c != stripe) << x << "," << y;
                }
        }
        EXPECT_GT(arms, 1000); // arms were drawn, just never of blue 45
    }
}

TEST(ForegroundPixels, CanvasesTooSmallForTheRunAreLeftAlone)
{
    const int sizes[][2] = {{0, 0}, {0, 7}, {7, 0}, {1, 1}, {1, 100}, {100, 1}, {2, 50}, {50, 2}, {3, 3}, {4, 4}};
    testRandom().seed(14);
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1]);
        auto engine = makeEngine(size[0], size[1], clBlack32);
        Destination dest(*engine);
        for (int r = 0; r < 2000; ++r)
            engine->DrawAvantPlanPixel(dest, 4096);
        for (TColor32 c : pixelsOf(engine->bmpWorking))
            ASSERT_EQ(c, clBlack32);
        expectDestinationIsCopy(*engine, dest);
    }
}

//! A cross standing alone on black: its centre and four arms, the arms all c - down.
struct Cross
{
    TColor32 centre;
    TColor32 arm;
};

std::vector<Cross> isolatedCrosses(const TBitmap32& bmp)
{
    std::vector<Cross> crosses;
    const int W = bmp.Width();
    const int H = bmp.Height();
    for (int y = 2; y < H - 2; ++y)
        for (int x = 2; x < W - 2; ++x) {
            const TColor32 c = bmp.Pixel(x, y);
            const TColor32 arm = bmp.Pixel(x + 1, y);
            if (c == clBlack32 || arm == clBlack32 || bmp.Pixel(x - 1, y) != arm || bmp.Pixel(x, y - 1) != arm ||
                bmp.Pixel(x, y + 1) != arm)
                continue;
            // Black all around the plus sign: nothing else landed here.
            bool alone = true;
            for (int dy = -2; dy <= 2 && alone; ++dy)
                for (int dx = -2; dx <= 2 && alone; ++dx)
                    if (std::abs(dx) + std::abs(dy) > 1 && bmp.Pixel(x + dx, y + dy) != clBlack32)
                        alone = false;
            if (alone)
                crosses.push_back({c, arm});
        }
    return crosses;
}

// The chances of the three kinds of pixel star, and the colours of the crosses.
TEST(ForegroundPixels, KindsOfStarsHaveTheirChancesAndColours)
{
    testRandom().seed(15);
    constexpr int side = 1000;
    const double visited = double(side - 2) * (side - 2) - 1 - (side + 1) + 1;
    {
        auto engine = makeEngine(side, side, 0xFFFFFFFFu);
        Destination dest(*engine);
        engine->DrawAvantPlanPixel(dest, 1);
        int faint = 0, bright = 0;
        for (TColor32 c : pixelsOf(engine->bmpWorking)) {
            if (c == 0xFFFFFFFFu)
                continue;
            ASSERT_TRUE(isPixelStarGrey(c)) << std::hex << c;
            (BlueComponent(c) <= 100 ? faint : bright) += 1;
        }
        // 3 in 800 and 1 in 800, within five standard deviations.
        EXPECT_NEAR(faint, visited * 3 / 800, 5 * std::sqrt(visited * 3 / 800));
        EXPECT_NEAR(bright, visited / 800, 5 * std::sqrt(visited / 800));
    }
    {
        auto engine = makeEngine(side, side, clBlack32);
        Destination dest(*engine);
        engine->DrawAvantPlanPixel(dest, 1);
        const std::vector<Cross> crosses = isolatedCrosses(engine->bmpWorking);
        // 1 in 800 visited pixels, of which about 84% stand alone (no other star centred in the
        // 5 x 5 square around them, no arm reaching into it).
        EXPECT_GT(crosses.size(), visited / 800 * 0.75);
        EXPECT_LT(crosses.size(), visited / 800 * 0.95);
        int maxR = 0, maxG = 0, maxB = 0, minDown = 255, maxDown = 0;
        for (const Cross& c : crosses) {
            ASSERT_TRUE(isCrossCentre(c.centre)) << std::hex << c.centre;
            const int down = RedComponent(c.centre) - RedComponent(c.arm);
            ASSERT_EQ(AlphaComponent(c.arm), 255);
            ASSERT_EQ(GreenComponent(c.centre) - GreenComponent(c.arm), down);
            ASSERT_EQ(BlueComponent(c.centre) - BlueComponent(c.arm), down);
            ASSERT_GE(down, 60);
            ASSERT_LE(down, 90);
            maxR = std::max(maxR, RedComponent(c.centre));
            maxG = std::max(maxG, GreenComponent(c.centre));
            maxB = std::max(maxB, BlueComponent(c.centre));
            minDown = std::min(minDown, down);
            maxDown = std::max(maxDown, down);
        }
        // Green has the narrower range: a swap of the draws would show here.
        EXPECT_EQ(maxR, 160);
        EXPECT_EQ(maxG, 140);
        EXPECT_EQ(maxB, 160);
        EXPECT_EQ(minDown, 60);
        EXPECT_EQ(maxDown, 90);
    }
}

} // namespace
