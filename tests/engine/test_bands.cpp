// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The turn and the drawings shared between threads give, byte for byte, what one thread gives: the
// stars cut into ranges, the picture into bands of rows, sprites cut at the bands' edges.
#include "EngineTestSupport.h"
#include "engine/Bands.h"

#include <bit>
#include <numeric>
#include <ostream>

using enginetest::EngineTest;
using enginetest::pixelsOf;

namespace {

//! A sprite whose pixels all differ, with a black rim of rim pixels that the drawing does not stamp.
std::shared_ptr<TBitmap32> rampSprite(int w, int h, int rim, int shade)
{
    auto b = std::make_shared<TBitmap32>(w, h);
    b->Clear(clBlack32);
    for (int y = rim; y < h - rim; ++y)
        for (int x = rim; x < w - rim; ++x)
            b->SetPixel(x, y, Color32((shade + 7 * x) & 0xFF, (shade + 13 * y) & 0xFF, (x * y) & 0xFF));
    return b;
}

std::vector<std::uint32_t> floatBits(const Tpolygone& stars)
{
    std::vector<std::uint32_t> out;
    for (const TCartesien& s : stars)
        for (const float v : {s.x, s.y, s.z})
            out.push_back(std::bit_cast<std::uint32_t>(v));
    return out;
}

class BandsTest : public EngineTest
{
protected:
    //! A cluster of the four ramp sprites (5 to 41 rows tall, so that stamps cross every band edge)
    //! on a canvas of width x height, with stars placed by hand on the picture's edges.
    void makeScene(int width, int height, std::int32_t stars)
    {
        engine->setCanvasDimension(width, height);
        engine->bmpstarsOvix = {rampSprite(13, 13, 2, 40), rampSprite(5, 7, 0, 90), rampSprite(41, 41, 5, 10),
                                rampSprite(9, 3, 1, 200)};
        engine->create3DGlobularClusterSeeded(4, stars, 12, 0.66, maPlummer, 2024);
        // Stars on row and column 0, on the last row, and far outside.
        for (std::size_t i = 0; i < 6; ++i) {
            TCartesien& s = engine->TreeDimensionForm[i];
            s.x = i % 2 == 0 ? 0.0f : -1e9f;
            s.y = static_cast<float>(i) * 1.5f;
        }
    }

    //! The drawing of mode on threads threads: the destination (of the given size, filled with a
    //! colour first) and the working raster.
    std::pair<std::vector<TColor32>, std::vector<TColor32>> draw(bool sprites, unsigned threads, int destW, int destH,
                                                                 float zoom)
    {
        TBitmap32 dest(destW, destH);
        dest.Clear(0x12345678u);
        const std::int32_t ctX = engine->bmpWorking.Width() / 2;
        const std::int32_t ctY = engine->bmpWorking.Height() / 2;
        engine->RotateInThreads(100, 1500, 2880, threads);
        if (sprites)
            engine->DrawRotatedGlobularClusterWithStarsInBands(dest, ctX, ctY, zoom, threads);
        else
            engine->DrawRotatedGlobularClusterWithPixelsInBands(dest, ctX, ctY, zoom, threads);
        return {pixelsOf(dest), pixelsOf(engine->bmpWorking)};
    }
};

} // namespace

TEST(Bands, PartsCoverTheRangeInNearlyEqualPieces)
{
    for (const std::int64_t count : {0, 1, 2, 15, 16, 17, 1080, 4321}) {
        for (const unsigned parts : {1u, 2u, 3u, 7u, 16u}) {
            std::int64_t next = 0;
            for (unsigned k = 0; k < parts; ++k) {
                const bands::Part p = bands::part(count, parts, k);
                EXPECT_EQ(p.begin, next) << count << " in " << parts;
                EXPECT_LE(p.end - p.begin, count / parts + 1);
                EXPECT_GE(p.end - p.begin, count / parts);
                next = p.end;
            }
            EXPECT_EQ(next, count) << count << " in " << parts;
        }
    }
    // Every part runs once, on whichever thread.
    std::vector<int> runs(9, 0);
    bands::runParts(9, [&](unsigned k) { ++runs[k]; });
    EXPECT_EQ(runs, std::vector<int>(9, 1));
}

TEST_F(BandsTest, TurnInThreadsGivesTheSameFloats)
{
    makeScene(64, 48, 5001);
    engine->Rotate(7, 1441, 2000);
    const std::vector<std::uint32_t> expected = floatBits(engine->TreeDimensionFormRotated);
    for (const unsigned threads : {2u, 3u, 7u, 5001u, 9000u}) {
        engine->Rotate(0, 0, 0);
        engine->RotateInThreads(7, 1441, 2000, threads);
        EXPECT_EQ(floatBits(engine->TreeDimensionFormRotated), expected) << threads << " threads";
        EXPECT_EQ(engine->lastRotation(), (std::array<std::int32_t, 3>{7, 1441, 2000}));
    }
    // An angle outside the tables is refused as by Rotate, changing nothing.
    EXPECT_THROW(engine->RotateInThreads(1, 2881, 3, 4), std::out_of_range);
    EXPECT_EQ(engine->lastRotation(), (std::array<std::int32_t, 3>{7, 1441, 2000}));
}

// Odd sizes, more threads than bands of 16 rows, a destination smaller and one larger than the
// picture: every band count gives the pixels of one thread, where stars collide and where sprites
// cross band edges.
TEST_F(BandsTest, DrawingsInBandsGiveTheSamePixels)
{
    struct Case
    {
        int width, height, destW, destH;
        float zoom;
    };
    const Case cases[] = {{97, 61, 97, 61, 2.5f},
                          {200, 150, 120, 90, 6.0f},
                          {33, 40, 50, 70, 1.0f},
                          {160, 3, 160, 3, 4.0f}};
    for (const Case& c : cases) {
        makeScene(c.width, c.height, 4000);
        for (const bool sprites : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << (sprites ? " sprites" : " pixels"));
            const auto expected = draw(sprites, 1, c.destW, c.destH, c.zoom);
            ASSERT_NE(std::count(expected.second.begin(), expected.second.end(), clBlack32),
                      static_cast<std::ptrdiff_t>(expected.second.size()))
                << "nothing drawn";
            for (const unsigned threads : {2u, 3u, 5u, 11u, 64u}) {
                const auto banded = draw(sprites, threads, c.destW, c.destH, c.zoom);
                EXPECT_TRUE(banded.first == expected.first) << threads << " threads: destination differs";
                EXPECT_TRUE(banded.second == expected.second) << threads << " threads: working raster differs";
            }
        }
    }
}

// Enough stars to be planned in several ranges at once: the same pixels as one thread, also when a
// star far into the list was given a sprite of its own by hand (which sends the plan back to one
// range) and when its sprite is one of the cluster's but not the one generation gave it.
TEST_F(BandsTest, SpritesPlannedInRangesGiveTheSamePixels)
{
    const auto own = rampSprite(7, 9, 1, 150);
    enum class Change
    {
        None,
        OwnSprite,
        OtherClusterSprite
    };
    std::vector<TColor32> unchanged;
    for (const Change change : {Change::None, Change::OwnSprite, Change::OtherClusterSprite}) {
        SCOPED_TRACE(static_cast<int>(change));
        makeScene(300, 190, 30000);
        // Two stars on their own near a corner, where nothing else is drawn.
        for (const std::size_t i : {std::size_t(20000), std::size_t(29999)}) {
            TCartesien& s = engine->TreeDimensionForm[i];
            s.x = i == 20000 ? -25.0f : 25.0f;
            s.y = -15.0f;
            s.z = 0.0f;
            if (change == Change::OwnSprite)
                s.star = own.get();
            else if (change == Change::OtherClusterSprite)
                s.star = s.star == engine->bmpstarsOvix[2].get() ? engine->bmpstarsOvix[0].get()
                                                                 : engine->bmpstarsOvix[2].get();
        }
        const auto expected = draw(true, 1, 300, 190, 5.0f);
        for (const unsigned threads : {2u, 3u, 7u}) {
            const auto banded = draw(true, threads, 300, 190, 5.0f);
            EXPECT_TRUE(banded.first == expected.first) << threads << " threads: destination differs";
            EXPECT_TRUE(banded.second == expected.second) << threads << " threads: working raster differs";
        }
        // The changed sprites show.
        if (change == Change::None)
            unchanged = expected.second;
        else
            EXPECT_FALSE(expected.second == unchanged) << "the sprites set by hand change nothing";
    }
}
