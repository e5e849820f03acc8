// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The sine and cosine tables and the turning of the cluster.
#include "EngineTestSupport.h"

#include <array>
#include <cmath>
#include <limits>
#include <numbers>

using enginetest::EngineTest;
using enginetest::solidSprite;
using Access = TGlobularCluster3DTestAccess;

namespace {

TEST_F(EngineTest, TablesHoldOneEntryPerStepOfTheTurn)
{
    ASSERT_EQ(engine->cc.size(), 2881u);
    ASSERT_EQ(engine->ss.size(), 2881u);
    for (std::size_t k : {std::size_t{0}, std::size_t{1}, std::size_t{720}, std::size_t{1000}, std::size_t{2880}}) {
        const double a = static_cast<double>(k) * 0.125 * std::numbers::pi / 180.0;
        EXPECT_EQ(engine->cc[k], static_cast<float>(std::cos(a))) << k;
        EXPECT_EQ(engine->ss[k], static_cast<float>(std::sin(a))) << k;
    }
    // A step that does not divide the turn stops short of it: 0.7 gives 514 steps, the last at 359.8 degrees.
    engine->PrecalculeSinCos(0.7);
    ASSERT_EQ(engine->cc.size(), 515u);
    EXPECT_EQ(engine->cc[514], static_cast<float>(std::cos(514 * 0.7 * std::numbers::pi / 180.0)));
}

TEST_F(EngineTest, TablesRefuseStepsThatGiveNoUsableTable)
{
    for (double step : {0.0, -0.125, -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                        std::numeric_limits<double>::quiet_NaN(), 1e-12}) {
        EXPECT_THROW(engine->PrecalculeSinCos(step), std::invalid_argument) << step;
        EXPECT_EQ(engine->cc.size(), 2881u) << "tables kept after refusing " << step;
    }
    // A step beyond a whole turn leaves angle 0 alone.
    for (double step : {400.0, 360.5}) {
        engine->PrecalculeSinCos(step);
        ASSERT_EQ(engine->cc.size(), 1u) << step;
        EXPECT_EQ(engine->cc[0], 1.0f);
        EXPECT_EQ(engine->ss[0], 0.0f);
    }
}

class RotationTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        engine->bmpstarsOvix = {solidSprite(3, 3, clBlack32)};
        rng::pinRandomizeForTests(55);
        // The generic law keeps every star at a finite position.
        engine->create3DGlobularClusterWithPlummerModel(4, 2000, 20, 0.8, maGenerique);
    }

    //! Expects the rotated star i at (ex, ey, ez) up to the rounding of a few float steps.
    void expectNear(std::size_t i, double ex, double ey, double ez) const
    {
        const TCartesien& r = engine->TreeDimensionFormRotated[i];
        const double tol = 1e-6 * (std::abs(ex) + std::abs(ey) + std::abs(ez)) + 1e-9;
        ASSERT_NEAR(r.x, ex, tol) << "star " << i;
        ASSERT_NEAR(r.y, ey, tol) << "star " << i;
        ASSERT_NEAR(r.z, ez, tol) << "star " << i;
    }
};

TEST_F(RotationTest, QuarterAndHalfTurnsAndFullTurns)
{
    const Tpolygone& g = engine->TreeDimensionForm;

    engine->Rotate(0, 0, 0); // cosine 1, sine 0: the generated positions exactly
    for (std::size_t i = 0; i < g.size(); ++i) {
        ASSERT_EQ(engine->TreeDimensionFormRotated[i].x, g[i].x);
        ASSERT_EQ(engine->TreeDimensionFormRotated[i].y, g[i].y);
        ASSERT_EQ(engine->TreeDimensionFormRotated[i].z, g[i].z);
    }

    struct Turn
    {
        std::int32_t ax, ay, az;
        int sx, sy, sz; // (x, y, z) maps to (sx * p[ix], sy * p[iy], sz * p[iz])
        int ix, iy, iz;
    };
    const Turn turns[] = {
        {1440, 0, 0, 1, -1, -1, 0, 1, 2}, // half a turn about X: (x, -y, -z)
        {720, 0, 0, 1, 1, -1, 0, 2, 1},   // a quarter about X: (x, z, -y)
        {0, 720, 0, 1, 1, -1, 2, 1, 0},   // a quarter about Y: (z, y, -x)
        {0, 0, 720, -1, 1, 1, 1, 0, 2},   // a quarter about Z: (-y, x, z), clockwise on the picture
        {2880, 2880, 2880, 1, 1, 1, 0, 1, 2},
    };
    for (const Turn& t : turns) {
        engine->Rotate(t.ax, t.ay, t.az);
        for (std::size_t i = 0; i < g.size(); ++i) {
            const double p[3] = {g[i].x, g[i].y, g[i].z};
            expectNear(i, t.sx * p[t.ix], t.sy * p[t.iy], t.sz * p[t.iz]);
        }
    }
}

TEST_F(RotationTest, RotateChainsTheThreeTurnsAndNeverAccumulates)
{
    struct Angles
    {
        std::int32_t x, y, z;
    };
    for (const Angles a : {Angles{17, 1234, 2801}, Angles{1, 2, 3}, Angles{2880, 0, 1441}}) {
        engine->Rotate(a.x, a.y, a.z);
        const Tpolygone first = engine->TreeDimensionFormRotated;
        engine->Rotate(600, 700, 800);
        engine->Rotate(a.x, a.y, a.z);
        for (std::size_t i = 0; i < first.size(); ++i) {
            const TCartesien& g = engine->TreeDimensionForm[i];
            const TCartesien& r = engine->TreeDimensionFormRotated[i];
            // Same result after another turn in between: rotation starts from the generated stars.
            ASSERT_EQ(r.x, first[i].x);
            ASSERT_EQ(r.y, first[i].y);
            ASSERT_EQ(r.z, first[i].z);
            // X, then Y, then Z, each on the float result of the one before.
            const TCartesien chained =
                Access::rotZ(*engine, Access::rotY(*engine, Access::rotX(*engine, g, a.x), a.y), a.z);
            ASSERT_EQ(r.x, chained.x) << "star " << i;
            ASSERT_EQ(r.y, chained.y) << "star " << i;
            ASSERT_EQ(r.z, chained.z) << "star " << i;
            ASSERT_EQ(r.color, g.color);
            ASSERT_EQ(r.star, g.star);
        }
    }
}

TEST_F(EngineTest, OneAxisTurnSubtractsTheCentreAndDoesNotAddItBack)
{
    TCartesien p;
    p.x = 5.0f;
    p.y = 7.0f;
    p.z = -3.0f;
    // Angle 0 about each axis only moves the point by minus the centre.
    for (const TCartesien& r : {Access::rotX(*engine, p, 0, 1, 2, 3), Access::rotY(*engine, p, 0, 1, 2, 3),
                                Access::rotZ(*engine, p, 0, 1, 2, 3)}) {
        EXPECT_EQ(r.x, 4.0f);
        EXPECT_EQ(r.y, 5.0f);
        EXPECT_EQ(r.z, -6.0f);
        EXPECT_EQ(r.star, nullptr); // only the position is set
    }
    // A positive quarter about Z moves (1, 0, 0) towards (0, 1, 0).
    TCartesien unit;
    unit.x = 1.0f;
    const TCartesien r = Access::rotZ(*engine, unit, 720, 0, 0, 0);
    EXPECT_NEAR(r.x, 0.0, 1e-7);
    EXPECT_NEAR(r.y, 1.0, 1e-7);
}

TEST_F(RotationTest, AnglesOutsideTheTablesAreRefusedBeforeAnyChange)
{
    engine->Rotate(10, 20, 30);
    const Tpolygone before = engine->TreeDimensionFormRotated;
    for (const auto& a : {std::array<std::int32_t, 3>{2881, 0, 0}, std::array<std::int32_t, 3>{0, -1, 0},
                          std::array<std::int32_t, 3>{0, 0, std::numeric_limits<std::int32_t>::max()}}) {
        EXPECT_THROW(engine->Rotate(a[0], a[1], a[2]), std::out_of_range);
        for (std::size_t i = 0; i < before.size(); ++i)
            ASSERT_EQ(engine->TreeDimensionFormRotated[i].x, before[i].x);
    }
    // An empty cluster has nothing to turn, whatever the angles.
    engine->create3DGlobularClusterWithPlummerModel(0, 0, 10, 0.66, maPlummer);
    EXPECT_NO_THROW(engine->Rotate(0, 0, 0));
}

TEST_F(EngineTest, StarsAtInfinityTurnIntoNotANumber)
{
    TCartesien far;
    far.x = std::numeric_limits<float>::infinity();
    far.y = 1.0f;
    setStars({far});
    engine->Rotate(100, 100, 100);
    EXPECT_TRUE(std::isnan(engine->TreeDimensionFormRotated[0].x) || std::isinf(engine->TreeDimensionFormRotated[0].x));
}

} // namespace
