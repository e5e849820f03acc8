// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// Drawing the turned cluster as pixels and as sprites.
#include "EngineTestSupport.h"
#include "engine/ClusterMath.h"

#include <cmath>
#include <limits>
#include <optional>
#include <random>

using enginetest::EngineTest;
using enginetest::pixelsOf;
using enginetest::solidSprite;
using Access = TGlobularCluster3DTestAccess;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr TColor32 kStar = Color32(10, 20, 30, 0);

TCartesien starAt(float x, float y, TColor32 color = kStar, TBitmap32* sprite = nullptr)
{
    TCartesien s;
    s.x = x;
    s.y = y;
    s.color = color;
    s.star = sprite;
    return s;
}

struct Painted
{
    int x;
    int y;
    TColor32 c;
};

//! Every pixel that is not the opaque black sky.
std::vector<Painted> paintedPixels(const TBitmap32& b)
{
    std::vector<Painted> out;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if (b.Pixel(x, y) != clBlack32)
                out.push_back({x, y, b.Pixel(x, y)});
    return out;
}

class DrawingTest : public EngineTest
{
protected:
    //! Draws the stars as pixels into a destination of the working raster's size.
    std::vector<Painted> drawPixels(const std::vector<TCartesien>& stars, std::int32_t ctX, std::int32_t ctY,
                                    float zoom)
    {
        setStars(stars);
        dest.SetSize(engine->bmpWorking.Width(), engine->bmpWorking.Height());
        engine->DrawRotatedGlobularClusterWithPixels(dest, ctX, ctY, zoom);
        return paintedPixels(dest);
    }
    std::vector<Painted> drawSprites(const std::vector<TCartesien>& stars, std::int32_t ctX, std::int32_t ctY,
                                     float zoom)
    {
        setStars(stars);
        dest.SetSize(engine->bmpWorking.Width(), engine->bmpWorking.Height());
        engine->DrawRotatedGlobularClusterWithStars(dest, ctX, ctY, zoom);
        return paintedPixels(dest);
    }

    TBitmap32 dest;
};

// ---------------------------------------------------------------------------------------------
// Pixels
// ---------------------------------------------------------------------------------------------

TEST_F(DrawingTest, PixelPositionsRoundHalfToEven)
{
    struct Case
    {
        float x, y, zoom;
        int column, row; // with the centre at (5, 5)
    };
    const Case cases[] = {
        {2.5f, 0.0f, 1.0f, 7, 4},                               // 2.5 goes to 2; the row is ctY - 1
        {3.5f, 0.0f, 1.0f, 9, 4},                               // 3.5 goes to 4
        {-2.5f, 0.0f, 1.0f, 3, 4},                              // -2.5 goes to -2
        {-3.5f, 0.0f, 1.0f, 1, 4},                              // -3.5 goes to -4
        {0.0f, 2.5f, 1.0f, 5, 6},                               // rows round the same way
        {0.0f, 3.5f, 1.0f, 5, 8},    {1.25f, 0.0f, 2.0f, 7, 4}, // the zoom applies before rounding
        {0.1f, 0.0f, 25.0f, 8, 4}, // 0.1f x 25 is 2.50000004 in double (2.5 in float): column 5 + 3
        {2.4999f, 0.0f, 1.0f, 7, 4},
    };
    for (const Case& c : cases) {
        const auto painted = drawPixels({starAt(c.x, c.y)}, 5, 5, c.zoom);
        ASSERT_EQ(painted.size(), 1u) << c.x << ", " << c.y;
        EXPECT_EQ(painted[0].x, c.column) << c.x << ", " << c.y << " zoom " << c.zoom;
        EXPECT_EQ(painted[0].y, c.row) << c.x << ", " << c.y << " zoom " << c.zoom;
        EXPECT_EQ(painted[0].c, kStar) << "the star's colour, alpha 0 included";
    }
}

TEST_F(DrawingTest, PixelBoundsLeaveColumnZeroAndRowZeroUnpainted)
{
    // 16 x 12 raster, centre (0, 1): a star at (x, y) maps to column x and row y.
    struct Case
    {
        float x, y;
        bool painted;
    };
    const Case cases[] = {
        {0, 5, false}, {1, 5, true},  {15, 5, true},  {16, 5, false}, {-1, 5, false}, {5, 0, false},
        {5, 1, true},  {5, 11, true}, {5, 12, false}, {5, -1, false}, {15, 11, true}, {0, 0, false},
    };
    for (const Case& c : cases) {
        const auto painted = drawPixels({starAt(c.x, c.y)}, 0, 1, 1.0f);
        EXPECT_EQ(painted.size(), c.painted ? 1u : 0u) << c.x << ", " << c.y;
        if (c.painted && painted.size() == 1) {
            EXPECT_EQ(painted[0].x, static_cast<int>(c.x));
            EXPECT_EQ(painted[0].y, static_cast<int>(c.y));
        }
    }
}

TEST_F(DrawingTest, LaterStarWinsAPixel)
{
    const auto painted =
        drawPixels({starAt(3, 3, Color32(200, 0, 0, 0)), starAt(3, 3, Color32(1, 1, 1, 0))}, 4, 4, 1.0f);
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_EQ(painted[0].c, Color32(1, 1, 1, 0));
}

TEST_F(DrawingTest, ZoomZeroPutsEveryStarAtTheCentre)
{
    auto sprite = solidSprite(5, 5, Color32(9, 9, 9));
    const std::vector<TCartesien> stars = {starAt(100, -40, kStar, sprite.get()), starAt(-3, 7, kStar, sprite.get()),
                                           starAt(kInf, 0, kStar, sprite.get())}; // infinity x 0 is not a number
    const auto pixels = drawPixels(stars, 8, 6, 0.0f);
    ASSERT_EQ(pixels.size(), 1u);
    EXPECT_EQ(pixels[0].x, 8);
    EXPECT_EQ(pixels[0].y, 5);

    const auto sprites = drawSprites(stars, 8, 6, 0.0f);
    ASSERT_EQ(sprites.size(), 25u);
    EXPECT_EQ(sprites.front().x, 8 - 2); // offset 2 for a width of 5
    EXPECT_EQ(sprites.front().y, 6 - 2);
}

// ---------------------------------------------------------------------------------------------
// Positions that lie nowhere
// ---------------------------------------------------------------------------------------------

TEST_F(DrawingTest, InfiniteNotANumberAndHugePositionsAreSkipped)
{
    auto sprite = solidSprite(3, 3, Color32(9, 9, 9));
    TBitmap32* s = sprite.get();
    const std::vector<TCartesien> stars = {
        starAt(kInf, 1, kStar, s),
        starAt(1, -kInf, kStar, s),
        starAt(kNaN, 1, kStar, s),
        starAt(1, kNaN, kStar, s),
        starAt(3e9f, 1, kStar, s),
        starAt(1, -3e9f, kStar, s),
        starAt(2147483520.0f, 1, kStar, s), // rounds into 32 bits, but the centre pushes it past them
        starAt(std::numeric_limits<float>::max(), 1, kStar, s),
    };
    const std::int32_t centres[][2] = {{8, 6},
                                       {std::numeric_limits<std::int32_t>::max(), 6},
                                       {std::numeric_limits<std::int32_t>::min(), 6}};
    for (const auto& ct : centres) {
        EXPECT_TRUE(drawPixels(stars, ct[0], ct[1], 1.0f).empty());
        EXPECT_TRUE(drawSprites(stars, ct[0], ct[1], 1.0f).empty());
        EXPECT_TRUE(drawPixels(stars, ct[0], ct[1], 1e30f).empty());
        EXPECT_TRUE(drawSprites(stars, ct[0], ct[1], 1e30f).empty());
    }
    // An extreme centre with an ordinary star: the sum is formed in 64 bits, off the picture.
    EXPECT_TRUE(drawPixels({starAt(5, 5)}, std::numeric_limits<std::int32_t>::max(), 6, 1.0f).empty());
    EXPECT_TRUE(drawSprites({starAt(5, 5, kStar, s)}, std::numeric_limits<std::int32_t>::min(), 6, 1.0f).empty());
}

// ---------------------------------------------------------------------------------------------
// The working raster and the destination
// ---------------------------------------------------------------------------------------------

TEST_F(DrawingTest, EmptyClusterGivesOpaqueBlack)
{
    TBitmap32 d(16, 12);
    for (const bool withSprites : {false, true}) {
        d.Clear(0x12345678u);
        if (withSprites)
            engine->DrawRotatedGlobularClusterWithStars(d, 8, 6, 1.0f);
        else
            engine->DrawRotatedGlobularClusterWithPixels(d, 8, 6, 1.0f);
        for (TColor32 c : pixelsOf(d))
            ASSERT_EQ(c, clBlack32);
    }
}

TEST_F(DrawingTest, DestinationPixelsOutsideTheWorkingRasterKeepTheirValues)
{
    auto sprite = solidSprite(3, 3, Color32(9, 9, 9));
    setStars({starAt(0, 0, kStar, sprite.get())});
    TBitmap32 big(20, 15);
    for (const bool withSprites : {false, true}) {
        big.Clear(0x12345678u);
        if (withSprites)
            engine->DrawRotatedGlobularClusterWithStars(big, 8, 6, 1.0f);
        else
            engine->DrawRotatedGlobularClusterWithPixels(big, 8, 6, 1.0f);
        for (int y = 0; y < big.Height(); ++y)
            for (int x = 0; x < big.Width(); ++x) {
                const bool inside = x < 16 && y < 12;
                ASSERT_EQ(big.Pixel(x, y), inside ? engine->bmpWorking.Pixel(x, y) : 0x12345678u) << x << ", " << y;
            }
    }
    // The working raster keeps the picture: it is what the user sees.
    EXPECT_EQ(engine->bmpWorking.Pixel(8, 6), Color32(9, 9, 9));
}

TEST_F(DrawingTest, EmptyWorkingRasterDrawsNothing)
{
    engine->setCanvasDimension(0, 0);
    EXPECT_TRUE(engine->bmpWorking.Empty());
    auto sprite = solidSprite(3, 3, Color32(9, 9, 9));
    setStars({starAt(0, 0, kStar, sprite.get())});
    TBitmap32 d(4, 4);
    d.Clear(7);
    engine->DrawRotatedGlobularClusterWithPixels(d, 0, 0, 1.0f);
    engine->DrawRotatedGlobularClusterWithStars(d, 0, 0, 1.0f);
    for (TColor32 c : pixelsOf(d))
        EXPECT_EQ(c, 7u);
}

TEST_F(EngineTest, WorkingRasterTakesTheSizeAndPixelsHandedToIt)
{
    TBitmap32 img(5, 3);
    for (int i = 0; i < 15; ++i)
        img.Bits()[i] = static_cast<TColor32>(i * 1000);
    engine->setImageToBmpWorking(img);
    EXPECT_EQ(engine->bmpWorking.Width(), 5);
    EXPECT_EQ(engine->bmpWorking.Height(), 3);
    EXPECT_EQ(pixelsOf(engine->bmpWorking), pixelsOf(img));

    engine->setCanvasDimension(7, 2);
    EXPECT_EQ(engine->bmpWorking.Width(), 7);
    EXPECT_EQ(engine->bmpWorking.Height(), 2);
    EXPECT_EQ(engine->bmpWorking.CanvasBrushColor, clBlack32);
    engine->setCanvasColor(1, 2);
    EXPECT_EQ(engine->bmpWorking.CanvasPenColor, 1u);
    EXPECT_EQ(engine->bmpWorking.CanvasBrushColor, 2u);
}

// ---------------------------------------------------------------------------------------------
// Sprites
// ---------------------------------------------------------------------------------------------

TEST_F(DrawingTest, SpritesAreDrawnOnlyWhenWhollyInside)
{
    // 16 x 12 raster, 5 x 5 sprite (offset 2), centre (0, 0): a star at (x, y) puts the sprite's
    // top-left corner at (x - 2, y - 2).
    auto sprite = solidSprite(5, 5, Color32(50, 60, 70));
    struct Case
    {
        float x, y;
        bool drawn;
    };
    const Case cases[] = {
        {2, 2, true},   // top-left corner at (0, 0)
        {1, 2, false},  // one column out on the left
        {2, 1, false},  // one row out at the top
        {13, 5, true},  // right edge touches the picture's right edge
        {14, 5, false}, // sticks out by one
        {5, 9, true},   // bottom edge touches the picture's bottom
        {5, 10, false},
    };
    for (const Case& c : cases) {
        const auto painted = drawSprites({starAt(c.x, c.y, kStar, sprite.get())}, 0, 0, 1.0f);
        ASSERT_EQ(painted.size(), c.drawn ? 25u : 0u) << c.x << ", " << c.y;
        if (c.drawn) {
            EXPECT_EQ(painted.front().x, static_cast<int>(c.x) - 2);
            EXPECT_EQ(painted.front().y, static_cast<int>(c.y) - 2);
        }
    }
}

TEST_F(DrawingTest, OneOffsetFromTheFirstStarsSprite)
{
    struct Case
    {
        int firstWidth;
        int offset;
    };
    auto small = solidSprite(3, 3, Color32(1, 2, 3));
    for (const Case c : {Case{13, 6}, Case{15, 8}, Case{5, 2}, Case{4, 2}, Case{1, 0}}) {
        EXPECT_EQ(cluster::halfRoundedEven(c.firstWidth), c.offset);
        auto first = solidSprite(c.firstWidth, 1, Color32(200, 0, 0));
        // The first star lies far away (not drawn); the second, with a 3 x 3 sprite, still uses its offset.
        engine->setCanvasDimension(40, 40);
        const auto painted =
            drawSprites({starAt(1000, 1000, kStar, first.get()), starAt(0.4f, 0, kStar, small.get())}, 20, 20, 1.0f);
        ASSERT_EQ(painted.size(), 9u) << "first width " << c.firstWidth;
        EXPECT_EQ(painted.front().x, 20 - c.offset);
        EXPECT_EQ(painted.front().y, 20 - c.offset);
    }
    // No sprite on the first star (an empty sprite set): offset 0, and stars without sprites are skipped.
    const auto painted = drawSprites({starAt(0, 0, kStar, nullptr), starAt(3, 4, kStar, small.get())}, 20, 20, 1.0f);
    ASSERT_EQ(painted.size(), 9u);
    EXPECT_EQ(painted.front().x, 23);
    EXPECT_EQ(painted.front().y, 24);
}

TEST_F(DrawingTest, SpritesKeepTheLargerPackedValueInAnyOrder)
{
    // Two overlapping 4 x 4 sprites with pixels chosen to exercise every byte of the comparison.
    auto a = std::make_shared<TBitmap32>(4, 4);
    auto b = std::make_shared<TBitmap32>(4, 4);
    const TColor32 pa[] = {Color32(10, 0, 0), Color32(9, 255, 255), Color32(5, 5, 5, 254), 0xFFFFFFFFu};
    const TColor32 pb[] = {Color32(9, 255, 255), Color32(10, 0, 0), Color32(0, 0, 0), Color32(1, 2, 3, 0)};
    for (int i = 0; i < 16; ++i) {
        a->Bits()[i] = pa[i % 4];
        b->Bits()[i] = pb[(i + i / 4) % 4];
    }
    drawSprites({starAt(6, 6, kStar, a.get()), starAt(7, 7, kStar, b.get())}, 0, 0, 1.0f);
    const auto abPixels = pixelsOf(dest);
    drawSprites({starAt(7, 7, kStar, b.get()), starAt(6, 6, kStar, a.get())}, 0, 0, 1.0f);
    EXPECT_EQ(abPixels, pixelsOf(dest));

    // Per pixel: the largest of the sky and the sprites covering it, read as unsigned numbers.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            TColor32 want = clBlack32;
            if (x >= 4 && x < 8 && y >= 4 && y < 8)
                want = std::max(want, a->Pixel(x - 4, y - 4));
            if (x >= 5 && x < 9 && y >= 5 && y < 9)
                want = std::max(want, b->Pixel(x - 5, y - 5));
            ASSERT_EQ(dest.Pixel(x, y), want) << x << ", " << y;
        }
    // A translucent sprite pixel never replaces the opaque black sky.
    EXPECT_EQ(dest.Pixel(6, 4), clBlack32);
}

TEST_F(DrawingTest, StarsKeepTheSpritesTheyWereGeneratedWith)
{
    engine->bmpstarsOvix = {solidSprite(3, 3, Color32(10, 200, 10))};
    std::weak_ptr<TBitmap32> old = engine->bmpstarsOvix[0];
    engine->create3DGlobularClusterWithPlummerModel(0, 50, 1, 0.66, maGenerique);
    engine->Rotate(0, 0, 0);

    // A new set replaces the list; the old sprite now lives only through the cluster.
    engine->bmpstarsOvix = {solidSprite(3, 3, Color32(200, 10, 10))};
    ASSERT_FALSE(old.expired());
    EXPECT_EQ(Access::clusterSprites(*engine).size(), 1u);
    engine->setCanvasDimension(200, 200);
    dest.SetSize(200, 200);
    engine->DrawRotatedGlobularClusterWithStars(dest, 100, 100, 1.0f);
    bool sawOld = false;
    for (TColor32 c : pixelsOf(dest)) {
        ASSERT_NE(c, Color32(200, 10, 10)) << "a sprite of the new set was drawn";
        sawOld = sawOld || c == Color32(10, 200, 10);
    }
    EXPECT_TRUE(sawOld);

    // The next generation takes the new set and lets the old sprite go.
    engine->create3DGlobularClusterWithPlummerModel(0, 50, 1, 0.66, maGenerique);
    EXPECT_TRUE(old.expired());
}

//! The sprite drawing written as plainly as possible: clear, then per star in index order the
//! bounds test on the full sprite and the per-pixel maximum. The engine's drawing must match it.
std::vector<TColor32> referenceSpriteDrawing(const TGlobularCluster3D& e, std::int32_t ctX, std::int32_t ctY,
                                             float zoom)
{
    const int W = e.bmpWorking.Width();
    const int H = e.bmpWorking.Height();
    std::vector<TColor32> out(static_cast<std::size_t>(W * H), clBlack32);
    if (e.TreeDimensionForm.empty())
        return out;
    const TBitmap32* first = e.TreeDimensionForm[0].star;
    const double off = first ? std::nearbyint(first->Width() / 2.0) : 0.0;
    for (std::size_t i = 0; i < e.TreeDimensionForm.size(); ++i) {
        const TBitmap32* s = e.TreeDimensionForm[i].star;
        const double fx = std::nearbyint(static_cast<double>(e.TreeDimensionFormRotated[i].x) * zoom - off);
        const double fy = std::nearbyint(static_cast<double>(e.TreeDimensionFormRotated[i].y) * zoom - off);
        if (s == nullptr || !(std::abs(fx) < 1e9 && std::abs(fy) < 1e9))
            continue;
        const double dx = fx + ctX;
        const double dy = fy + ctY;
        if (dx < 0 || dy < 0 || dx + s->Width() > W || dy + s->Height() > H)
            continue;
        for (int y = 0; y < s->Height(); ++y)
            for (int x = 0; x < s->Width(); ++x) {
                TColor32& d = out[static_cast<std::size_t>((static_cast<int>(dy) + y) * W + static_cast<int>(dx) + x)];
                d = std::max(d, s->Pixel(x, y));
            }
    }
    return out;
}

TEST_F(DrawingTest, SpriteDrawingMatchesThePlainRuleOnARandomCluster)
{
    // Sprites of several sizes with dark borders (opaque black, translucent, or both), one wholly
    // dark, one bright to its edges, and one of a single pixel.
    std::mt19937 gen(11);
    const auto sprite = [&](int w, int h, int border, TColor32 dark) {
        auto b = std::make_shared<TBitmap32>(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool edge = x < border || y < border || x >= w - border || y >= h - border;
                b->SetPixel(x, y,
                            edge ? (gen() % 2 ? dark : static_cast<TColor32>(gen() & 0x00FFFFFFu))
                                 : 0xFF000000u | static_cast<TColor32>(gen()));
            }
        return b;
    };
    engine->bmpstarsOvix = {sprite(13, 13, 3, clBlack32), sprite(9, 7, 1, 0x80FFFFFFu), sprite(15, 15, 0, 0),
                            sprite(5, 5, 5, clBlack32),   sprite(1, 1, 0, 0),           sprite(20, 3, 1, clBlack32)};
    engine->setCanvasDimension(160, 120);
    dest.SetSize(160, 120);
    rng::pinRandomizeForTests(4);
    for (const float zoom : {3.0f, 0.7f}) {
        engine->create3DGlobularClusterWithPlummerModel(0, 3000, 12, 0.66, maPlummer);
        engine->Rotate(300, 1000, 2000);
        engine->DrawRotatedGlobularClusterWithStars(dest, 80, 60, zoom);
        ASSERT_EQ(pixelsOf(dest), referenceSpriteDrawing(*engine, 80, 60, zoom)) << "zoom " << zoom;
    }
    // Stars written by hand, with sprites of no set, are drawn by the same rule.
    auto loose = sprite(7, 7, 2, clBlack32);
    engine->TreeDimensionForm[5].star = loose.get();
    engine->TreeDimensionForm[6].star = engine->bmpstarsOvix[2].get();
    engine->TreeDimensionForm[7].star = nullptr;
    engine->Rotate(300, 1000, 2000);
    engine->DrawRotatedGlobularClusterWithStars(dest, 80, 60, 3.0f);
    ASSERT_EQ(pixelsOf(dest), referenceSpriteDrawing(*engine, 80, 60, 3.0f));
}

TEST_F(DrawingTest, DarkSpriteBordersStillCountForTheBounds)
{
    // A 5 x 5 sprite lit only in its centre: it is kept out as a whole when its dark border would
    // cross the edge, although the lit pixel alone would fit.
    auto sprite = solidSprite(5, 5, clBlack32);
    sprite->SetPixel(2, 2, Color32(200, 200, 200));
    EXPECT_EQ(drawSprites({starAt(13, 5, kStar, sprite.get())}, 0, 0, 1.0f).size(), 1u);
    EXPECT_TRUE(drawSprites({starAt(14, 5, kStar, sprite.get())}, 0, 0, 1.0f).empty());
    EXPECT_TRUE(drawSprites({starAt(5, 10, kStar, sprite.get())}, 0, 0, 1.0f).empty());
    const auto painted = drawSprites({starAt(13, 9, kStar, sprite.get())}, 0, 0, 1.0f);
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_EQ(painted[0].x, 13);
    EXPECT_EQ(painted[0].y, 9);
}

} // namespace
