// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// Bounded random integers, star colours and the generation of a cluster.
#include "EngineTestSupport.h"
#include "engine/ClusterMath.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

using enginetest::EngineTest;
using enginetest::solidSprite;
using enginetest::testRandom;
using Access = TGlobularCluster3DTestAccess;

namespace {

// ---------------------------------------------------------------------------------------------
// myRandomRange
// ---------------------------------------------------------------------------------------------

struct RangeCase
{
    std::int32_t lo;
    std::int32_t hi;
    std::int32_t expectMin; // smallest and largest values the draws must reach
    std::int32_t expectMax;
};

TEST_F(EngineTest, MyRandomRangeIncludesBothEnds)
{
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    const RangeCase cases[] = {
        {0, 10000, 0, 10000}, // the radial draw reaches u = 1
        {-5, 5, -5, 5},
        {7, 7, 7, 7},
        {7, 6, 7, 7}, // an empty range gives its lower end
        {kMax, kMax, kMax, kMax},
        {kMax, kMin, kMax, kMax}, // the width does not fit in 32 bits: no overflow
    };
    testRandom().seed(42);
    for (const RangeCase& c : cases) {
        std::int32_t lo = kMax;
        std::int32_t hi = kMin;
        for (int i = 0; i < 200000; ++i) {
            const std::int32_t v = Access::myRandomRange(*engine, c.lo, c.hi);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        EXPECT_EQ(lo, c.expectMin) << c.lo << ".." << c.hi;
        EXPECT_EQ(hi, c.expectMax) << c.lo << ".." << c.hi;
    }
    // The whole 32-bit range stays inside its ends.
    for (int i = 0; i < 1000; ++i) {
        const std::int32_t v = Access::myRandomRange(*engine, kMin, kMax);
        EXPECT_GE(v, kMin);
        EXPECT_LE(v, kMax);
    }
}

TEST_F(EngineTest, MyRandomRangeDrawsOneNumber)
{
    testRandom().seed(7);
    const std::int32_t v = Access::myRandomRange(*engine, 3, 9);
    const std::uint64_t after = testRandom().next();
    testRandom().seed(7);
    EXPECT_EQ(v, 3 + testRandom().randomInt(7));
    EXPECT_EQ(after, testRandom().next());

    // An empty range (an empty sprite set asks for 0 .. -1) takes its one number too.
    testRandom().seed(7);
    EXPECT_EQ(Access::myRandomRange(*engine, 0, -1), 0);
    const std::uint64_t afterEmpty = testRandom().next();
    testRandom().seed(7);
    (void)testRandom().next();
    EXPECT_EQ(afterEmpty, testRandom().next());
}

// ---------------------------------------------------------------------------------------------
// Colour schemes
// ---------------------------------------------------------------------------------------------

struct SchemeCase
{
    std::int32_t type;
    int rLo, rHi, gLo, gHi, bLo, bHi;
    bool rEqG, gEqB; // channel relations the scheme fixes
    bool writesR, writesG, writesB;
};

void PrintTo(const SchemeCase& c, std::ostream* os)
{
    *os << "scheme " << c.type;
}

class ColourSchemes : public EngineTest, public ::testing::WithParamInterface<SchemeCase>
{ };

TEST_P(ColourSchemes, ChannelsInRangeWithAlphaZero)
{
    const SchemeCase& c = GetParam();
    testRandom().seed(99);
    int minR = 255, maxR = 0, minG = 255, maxG = 0, minB = 255, maxB = 0;
    for (int i = 0; i < 20000; ++i) {
        const TColor32 col = Access::color(*engine, c.type);
        const int r = RedComponent(col), g = GreenComponent(col), b = BlueComponent(col);
        ASSERT_EQ(AlphaComponent(col), 0);
        if (c.rEqG) {
            ASSERT_EQ(r, g);
        }
        if (c.gEqB) {
            ASSERT_EQ(g, b);
        }
        minR = std::min(minR, r), maxR = std::max(maxR, r);
        minG = std::min(minG, g), maxG = std::max(maxG, g);
        minB = std::min(minB, b), maxB = std::max(maxB, b);
    }
    // Every range is reached at both ends, so no end is left out or overshot.
    EXPECT_EQ(minR, c.rLo);
    EXPECT_EQ(maxR, c.rHi);
    EXPECT_EQ(minG, c.gLo);
    EXPECT_EQ(maxG, c.gHi);
    EXPECT_EQ(minB, c.bLo);
    EXPECT_EQ(maxB, c.bHi);
}

TEST_P(ColourSchemes, WritesOnlyTheFieldsItNames)
{
    const SchemeCase& c = GetParam();
    engine->starsColorR = engine->starsColorG = engine->starsColorB = -1;
    const TColor32 col = Access::color(*engine, c.type);
    EXPECT_EQ(engine->starsColorR, c.writesR ? RedComponent(col) : -1);
    EXPECT_EQ(engine->starsColorG, c.writesG ? GreenComponent(col) : -1);
    EXPECT_EQ(engine->starsColorB, c.writesB ? BlueComponent(col) : -1);
}

INSTANTIATE_TEST_SUITE_P(AllSix, ColourSchemes,
                         ::testing::Values(
                             // Grey: v into red only, colour (v, v, v).
                             SchemeCase{0, 80, 255, 80, 255, 80, 255, true, true, true, false, false},
                             // Blue: v into red, blue fixed at 200, colour (v, v, 200).
                             SchemeCase{1, 120, 255, 120, 255, 200, 200, true, false, true, false, true},
                             // Red: red fixed at 200, v into green, colour (200, v, v).
                             SchemeCase{2, 200, 200, 120, 255, 120, 255, false, true, true, true, false},
                             // Blue-grey: (r, r, b).
                             SchemeCase{3, 80, 200, 80, 200, 120, 200, true, false, true, false, true},
                             SchemeCase{4, 80, 255, 80, 255, 80, 255, false, false, true, true, true},
                             SchemeCase{5, 220, 255, 100, 200, 0, 80, false, false, true, true, true}));

TEST_F(EngineTest, UnknownSchemeRepeatsTheLastColourWithoutDrawing)
{
    engine->starsColorR = 1;
    engine->starsColorG = 2;
    engine->starsColorB = 3;
    testRandom().seed(5);
    const TColor32 col = Access::color(*engine, 6);
    const std::uint64_t after = testRandom().next();
    testRandom().seed(5);
    EXPECT_EQ(col, Color32(1, 2, 3, 0));
    EXPECT_EQ(after, testRandom().next());
}

// ---------------------------------------------------------------------------------------------
// The radial laws
// ---------------------------------------------------------------------------------------------

struct RadiusCase
{
    TmodelOvix model;
    std::int32_t diametre;
    double etalement;
    std::int32_t k;
    double expected;
    double tolerance;
};

TEST(ClusterRadius, SampleRadii)
{
    // Each expected value is given to the digits it is known to; the tolerance is half its last digit.
    const RadiusCase cases[] = {
        {maPlummer, 10, 0.66, 5000, 13.1297, 5e-5},   {maPlummer, 10, 0.66, 1, 0.4792, 5e-5},
        {maPlummer, 10, 0.66, 9999, 1230.86, 5e-3},   {maPlummer, 10, 0.66, 0, 0.02291, 5e-6},
        {maGenerique, 10, 0.40, 5000, 5.6525, 5e-5},  {maGenerique, 10, 0.40, 1, 62.298, 5e-4},
        {maGenerique, 10, 0.40, 9999, 0.06325, 5e-6}, {maGenerique, 10, 0.40, 0, 397.98, 5e-3},
    };
    for (const RadiusCase& c : cases) {
        const double r = cluster::clusterRadius(c.model, c.diametre, c.etalement, cluster::radialFraction(c.k));
        EXPECT_NEAR(r, c.expected, c.tolerance) << "model " << c.model << " k " << c.k;
    }
    // u = 1: the Plummer halo star lies at infinity, the generic one exactly at the centre.
    EXPECT_EQ(cluster::clusterRadius(maPlummer, 10, 0.66, cluster::radialFraction(10000)),
              std::numeric_limits<double>::infinity());
    EXPECT_EQ(cluster::clusterRadius(maGenerique, 10, 0.40, cluster::radialFraction(10000)), 0.0);
    EXPECT_EQ(cluster::radialFraction(0), 1e-8);
}

// ---------------------------------------------------------------------------------------------
// Generation
// ---------------------------------------------------------------------------------------------

//! One star as the generation must produce it, replayed from the same seed.
struct ReplayedStar
{
    TCartesien star;
    double radius;
};

//! Replays a generation draw by draw: per star the radial draw, then per attempt three reals, the
//! colour's integers and the sprite index. Colours are replayed for schemes 1 and 4.
std::vector<ReplayedStar> replayGeneration(std::uint64_t seed, std::int32_t colorMode, std::int32_t n,
                                           std::int32_t diametre, double etalement, TmodelOvix model,
                                           const TSpriteList& sprites)
{
    testRandom().seed(seed);
    std::vector<ReplayedStar> out;
    const auto spriteCount = static_cast<std::int32_t>(sprites.size());
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t k = testRandom().randomInt(10001);
        const double radius = cluster::clusterRadius(model, diametre, etalement, cluster::radialFraction(k));
        ReplayedStar r{{}, radius};
        for (;;) {
            const double r1 = testRandom().random(), r2 = testRandom().random(), r3 = testRandom().random();
            r.star.x = static_cast<float>((2 * r1 - 1) * radius);
            r.star.y = static_cast<float>((2 * r2 - 1) * radius);
            r.star.z = static_cast<float>((2 * r3 - 1) * radius);
            if (colorMode == 1) {
                const int v = 120 + testRandom().randomInt(136);
                r.star.color = Color32(v, v, 200, 0);
            } else {
                const int red = 80 + testRandom().randomInt(176);
                const int green = 80 + testRandom().randomInt(176);
                const int blue = 80 + testRandom().randomInt(176);
                r.star.color = Color32(red, green, blue, 0);
            }
            r.star.star = sprites[static_cast<std::size_t>(testRandom().randomInt(spriteCount))].get();
            const double x = r.star.x, y = r.star.y, z = r.star.z;
            if (x * x + y * y + z * z <= radius * radius)
                break;
        }
        out.push_back(r);
    }
    return out;
}

struct ReplayCase
{
    TmodelOvix model;
    std::int32_t colorMode;
    std::int32_t diametre;
    double etalement;
    int spriteCount;
};

TEST_F(EngineTest, GenerationFollowsTheDrawOrderAndKeepsEveryStarInItsBall)
{
    const ReplayCase cases[] = {
        {maPlummer, 4, 13, 0.66, 3},
        {maGenerique, 1, 40, 1.5, 1},
    };
    for (const ReplayCase& c : cases) {
        engine->bmpstarsOvix.clear();
        for (int s = 0; s < c.spriteCount; ++s)
            engine->bmpstarsOvix.push_back(solidSprite(3 + 2 * s, 3, clBlack32));
        constexpr std::int32_t kStars = 20000;
        rng::pinRandomizeForTests(1234);
        engine->create3DGlobularClusterWithPlummerModel(c.colorMode, kStars, c.diametre, c.etalement, c.model);
        const auto expected =
            replayGeneration(1234, c.colorMode, kStars, c.diametre, c.etalement, c.model, engine->bmpstarsOvix);

        ASSERT_EQ(engine->TreeDimensionForm.size(), static_cast<std::size_t>(kStars));
        ASSERT_EQ(engine->TreeDimensionFormRotated.size(), static_cast<std::size_t>(kStars));
        int atInfinity = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const TCartesien& got = engine->TreeDimensionForm[i];
            const TCartesien& want = expected[i].star;
            ASSERT_EQ(got.x, want.x) << "star " << i;
            ASSERT_EQ(got.y, want.y) << "star " << i;
            ASSERT_EQ(got.z, want.z) << "star " << i;
            ASSERT_EQ(got.color, want.color) << "star " << i;
            ASSERT_EQ(got.star, want.star) << "star " << i;
            const double x = got.x, y = got.y, z = got.z, r = expected[i].radius;
            ASSERT_LE(x * x + y * y + z * z, r * r) << "star " << i;
            atInfinity += std::isinf(r) ? 1 : 0;
            if (r == 0.0) { // generic law, k = 10000: exactly at the centre
                EXPECT_EQ(x, 0.0);
                EXPECT_EQ(y, 0.0);
                EXPECT_EQ(z, 0.0);
            }
        }
        if (c.model == maGenerique) {
            EXPECT_EQ(atInfinity, 0);
        }
    }
}

//! The fraction of stars within distance r of the centre, as the algorithm implies it: k is uniform
//! over 0..10000 and a star is uniform inside its ball, so P(|p| <= r) = mean over k of
//! min(1, (r / R_k)^3).
double expectedFractionWithin(double r, TmodelOvix model, std::int32_t diametre, double etalement)
{
    double sum = 0.0;
    for (std::int32_t k = 0; k <= 10000; ++k) {
        const double R = cluster::clusterRadius(model, diametre, etalement, cluster::radialFraction(k));
        sum += R <= r ? 1.0 : std::pow(r / R, 3.0);
    }
    return sum / 10001.0;
}

TEST_F(EngineTest, DistancesFollowTheRadialLaw)
{
    struct LawCase
    {
        TmodelOvix model;
        std::int32_t diametre;
        double etalement;
        std::vector<double> radii;
    };
    const LawCase cases[] = {
        {maPlummer, 13, 0.66, {1.0, 5.0, 13.0, 30.0, 100.0}},
        {maGenerique, 20, 0.5, {2.0, 10.0, 20.0, 60.0, 300.0}},
    };
    engine->bmpstarsOvix = {solidSprite(3, 3, clBlack32)};
    constexpr int kStars = 40000;
    rng::pinRandomizeForTests(777);
    for (const LawCase& c : cases) {
        engine->create3DGlobularClusterWithPlummerModel(0, kStars, c.diametre, c.etalement, c.model);
        for (double r : c.radii) {
            const auto inside = std::count_if(engine->TreeDimensionForm.begin(), engine->TreeDimensionForm.end(),
                                              [r](const TCartesien& s) {
                                                  const double x = s.x, y = s.y, z = s.z;
                                                  return std::sqrt(x * x + y * y + z * z) <= r;
                                              });
            const double p = expectedFractionWithin(r, c.model, c.diametre, c.etalement);
            const double got = static_cast<double>(inside) / kStars;
            const double sigma = std::sqrt(p * (1 - p) / kStars);
            EXPECT_NEAR(got, p, 5 * sigma + 1e-4) << "model " << c.model << " r " << r;
        }
    }
}

TEST_F(EngineTest, TwoGenerationsDiffer)
{
    engine->bmpstarsOvix = {solidSprite(3, 3, clBlack32)};
    const auto positions = [this] {
        std::vector<float> v;
        for (const TCartesien& s : engine->TreeDimensionForm)
            v.insert(v.end(), {s.x, s.y, s.z});
        return v;
    };
    engine->create3DGlobularClusterWithPlummerModel(0, 500, 10, 0.66, maPlummer);
    const auto first = positions();
    engine->create3DGlobularClusterWithPlummerModel(0, 500, 10, 0.66, maPlummer);
    EXPECT_NE(first, positions()) << "the generator is reseeded from the clock";

    rng::pinRandomizeForTests(10);
    engine->create3DGlobularClusterWithPlummerModel(0, 500, 10, 0.66, maPlummer);
    const auto pinned = positions();
    engine->create3DGlobularClusterWithPlummerModel(0, 500, 10, 0.66, maPlummer);
    EXPECT_NE(pinned, positions());
}

TEST_F(EngineTest, SpritesComeFromTheCurrentSet)
{
    rng::pinRandomizeForTests(3);
    // A set of one: every star refers to it.
    engine->bmpstarsOvix = {solidSprite(5, 5, clBlack32)};
    engine->create3DGlobularClusterWithPlummerModel(0, 300, 10, 0.66, maPlummer);
    for (const TCartesien& s : engine->TreeDimensionForm)
        ASSERT_EQ(s.star, engine->bmpstarsOvix[0].get());

    // A set of three: all of them are used, and only they.
    engine->bmpstarsOvix = {solidSprite(3, 3, 1), solidSprite(5, 5, 2), solidSprite(7, 7, 3)};
    engine->create3DGlobularClusterWithPlummerModel(0, 300, 10, 0.66, maPlummer);
    std::set<const TBitmap32*> used;
    for (const TCartesien& s : engine->TreeDimensionForm)
        used.insert(s.star);
    EXPECT_EQ(used,
              (std::set<const TBitmap32*>{engine->bmpstarsOvix[0].get(), engine->bmpstarsOvix[1].get(),
                                          engine->bmpstarsOvix[2].get()}));

    // An empty set: the stars have no sprite.
    engine->bmpstarsOvix.clear();
    engine->create3DGlobularClusterWithPlummerModel(0, 300, 10, 0.66, maPlummer);
    for (const TCartesien& s : engine->TreeDimensionForm)
        ASSERT_EQ(s.star, nullptr);
}

TEST_F(EngineTest, NoStarsForZeroOrNegativeCounts)
{
    for (std::int32_t n : {0, -1, std::numeric_limits<std::int32_t>::min()}) {
        engine->create3DGlobularClusterWithPlummerModel(0, n, 10, 0.66, maPlummer);
        EXPECT_TRUE(engine->TreeDimensionForm.empty());
        EXPECT_TRUE(engine->TreeDimensionFormRotated.empty());
    }
}

TEST_F(EngineTest, RadiiThatNoPositionCanHonourStillEnd)
{
    // A negative spread makes the Plummer radius not a number; a diameter of 0 makes it 0 / 0 at
    // u = 1; a huge generic spread pushes radii past the float range. None may loop forever.
    struct Case
    {
        TmodelOvix model;
        std::int32_t diametre;
        double etalement;
    };
    const Case cases[] = {{maPlummer, 10, -0.5},
                          {maPlummer, 0, 0.66},
                          {maGenerique, 10, 20.0},
                          {maGenerique, 10, std::numeric_limits<double>::quiet_NaN()}};
    engine->bmpstarsOvix = {solidSprite(3, 3, clBlack32)};
    rng::pinRandomizeForTests(21);
    for (const Case& c : cases) {
        engine->create3DGlobularClusterWithPlummerModel(0, 3000, c.diametre, c.etalement, c.model);
        ASSERT_EQ(engine->TreeDimensionForm.size(), 3000u);
    }
}

TEST_F(EngineTest, SetStarsColorTypeRecoloursBothListsOnly)
{
    engine->bmpstarsOvix = {solidSprite(3, 3, 1), solidSprite(5, 5, 2)};
    rng::pinRandomizeForTests(8);
    engine->create3DGlobularClusterWithPlummerModel(0, 400, 10, 0.66, maGenerique);
    engine->Rotate(100, 200, 300);
    const Tpolygone form = engine->TreeDimensionForm;
    const Tpolygone rotated = engine->TreeDimensionFormRotated;

    engine->setStarsColorType(5);
    for (std::size_t i = 0; i < form.size(); ++i) {
        const TCartesien& f = engine->TreeDimensionForm[i];
        const TCartesien& r = engine->TreeDimensionFormRotated[i];
        ASSERT_EQ(f.color, r.color);
        EXPECT_GE(RedComponent(f.color), 220);
        EXPECT_LE(BlueComponent(f.color), 80);
        EXPECT_EQ(AlphaComponent(f.color), 0);
        EXPECT_EQ(f.x, form[i].x);
        EXPECT_EQ(f.y, form[i].y);
        EXPECT_EQ(f.z, form[i].z);
        EXPECT_EQ(f.star, form[i].star);
        EXPECT_EQ(r.x, rotated[i].x);
        EXPECT_EQ(r.y, rotated[i].y);
        EXPECT_EQ(r.star, rotated[i].star);
    }
    // The new colours survive the next turn, which copies them from the generated list.
    engine->Rotate(0, 0, 0);
    for (std::size_t i = 0; i < form.size(); ++i)
        ASSERT_EQ(engine->TreeDimensionFormRotated[i].color, engine->TreeDimensionForm[i].color);

    // On an empty cluster nothing happens and nothing is drawn from the generator.
    engine->create3DGlobularClusterWithPlummerModel(0, 0, 10, 0.66, maGenerique);
    testRandom().seed(1);
    engine->setStarsColorType(4);
    const std::uint64_t after = testRandom().next();
    testRandom().seed(1);
    EXPECT_EQ(after, testRandom().next());
}

} // namespace
