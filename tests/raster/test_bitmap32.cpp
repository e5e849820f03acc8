// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The raster: sizes, fills, copies and clipped drawing.
#include "raster/Bitmap32.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <stdexcept>

namespace {

//! A raster whose every pixel tells where it is: base + y * 256 + x.
void fillNumbered(TBitmap32& bmp, TColor32 base)
{
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            bmp.SetPixel(x, y, base + TColor32(y) * 256u + TColor32(x));
}

TEST(Bitmap32, SetSize)
{
    TBitmap32 bmp;
    EXPECT_TRUE(bmp.Empty());
    EXPECT_EQ(bmp.Bits(), nullptr);

    bmp.SetSize(3, 2);
    EXPECT_EQ(bmp.Width(), 3);
    EXPECT_EQ(bmp.Height(), 2);
    EXPECT_FALSE(bmp.Empty());
    EXPECT_EQ(bmp.ScanLine(1), bmp.Bits() + 3); // rows follow each other with no padding

    bmp.SetSize(-5, 4); // a negative side counts as 0
    EXPECT_EQ(bmp.Width(), 0);
    EXPECT_EQ(bmp.Height(), 4);
    EXPECT_TRUE(bmp.Empty());

    bmp.SetSize(TBitmap32::kMaxDimension, 1);
    EXPECT_EQ(bmp.Width(), TBitmap32::kMaxDimension);
}

TEST(Bitmap32, SizesAboveTheLimitThrowAndKeepTheRaster)
{
    TBitmap32 bmp(2, 2);
    bmp.Clear(0xAABBCCDDu);
    for (auto [w, h] : {std::pair{TBitmap32::kMaxDimension + 1, 1}, std::pair{1, TBitmap32::kMaxDimension + 1},
                        std::pair{INT_MAX, INT_MAX}}) {
        EXPECT_THROW(bmp.SetSize(w, h), std::length_error) << w << " x " << h;
        EXPECT_EQ(bmp.Width(), 2);
        EXPECT_EQ(bmp.Height(), 2);
        EXPECT_EQ(bmp.Pixel(1, 1), 0xAABBCCDDu);
    }
}

TEST(Bitmap32, ClearFillsEveryPixel)
{
    TBitmap32 bmp(3, 2);
    fillNumbered(bmp, 0);
    bmp.Clear(clBlack32);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(bmp.Bits()[i], clBlack32);
    TBitmap32 empty;
    empty.Clear(clBlack32); // nothing to fill, nothing to break
}

TEST(Bitmap32, AssignMakesAnIndependentCopyAndReportsIt)
{
    TBitmap32 src(3, 2);
    fillNumbered(src, 0x10000000u);
    src.PenColor = 1;
    src.CanvasPenColor = 2;
    src.CanvasBrushColor = 3;
    int srcChanges = 0;
    src.OnChange = [&] { ++srcChanges; };

    TBitmap32 dst(7, 7);
    int dstChanges = 0;
    dst.OnChange = [&] { ++dstChanges; };
    dst.Assign(src);

    EXPECT_EQ(dst.Width(), 3);
    EXPECT_EQ(dst.Height(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(dst.Pixel(x, y), src.Pixel(x, y));
    EXPECT_EQ(dst.PenColor, 1u);
    EXPECT_EQ(dst.CanvasPenColor, 2u);
    EXPECT_EQ(dst.CanvasBrushColor, 3u);
    EXPECT_EQ(dstChanges, 1);
    EXPECT_EQ(srcChanges, 0);

    src.SetPixel(0, 0, 0); // the copy owns its pixels
    EXPECT_EQ(dst.Pixel(0, 0), 0x10000000u);
    ASSERT_TRUE(dst.OnChange); // the handler stays with dst, not taken from src

    TBitmap32 empty;
    dst.Assign(empty);
    EXPECT_TRUE(dst.Empty());
}

struct DrawCase
{
    int srcWidth, srcHeight, x, y;
};

void PrintTo(const DrawCase& c, std::ostream* os)
{
    *os << c.srcWidth << "x" << c.srcHeight << " at (" << c.x << ", " << c.y << ")";
}

class Bitmap32DrawTo : public testing::TestWithParam<DrawCase>
{ };

// Every destination pixel inside the overlap takes the source's value, every other one keeps
// its own; checked against a pixel-by-pixel reference.
TEST_P(Bitmap32DrawTo, CopiesTheOverlapOnly)
{
    const DrawCase c = GetParam();
    TBitmap32 src(c.srcWidth, c.srcHeight);
    fillNumbered(src, 0x01000000u); // alpha 1: the copy is opaque, no blending
    TBitmap32 dst(5, 4);
    fillNumbered(dst, 0xFF000000u);
    int changes = 0;
    dst.OnChange = [&] { ++changes; };

    src.DrawTo(dst, c.x, c.y);

    for (int y = 0; y < dst.Height(); ++y)
        for (int x = 0; x < dst.Width(); ++x) {
            const long long sx = static_cast<long long>(x) - c.x;
            const long long sy = static_cast<long long>(y) - c.y;
            const bool inside = sx >= 0 && sy >= 0 && sx < src.Width() && sy < src.Height();
            const TColor32 expected = inside ? src.Pixel(static_cast<int>(sx), static_cast<int>(sy))
                                             : 0xFF000000u + TColor32(y) * 256u + TColor32(x);
            EXPECT_EQ(dst.Pixel(x, y), expected) << "at (" << x << ", " << y << ")";
        }
    EXPECT_EQ(changes, 1);
}

INSTANTIATE_TEST_SUITE_P(Offsets, Bitmap32DrawTo,
                         testing::Values(DrawCase{3, 2, 0, 0}, DrawCase{3, 2, 1, 1}, DrawCase{3, 2, -1, -1},
                                         DrawCase{3, 2, 3, 3},   // only the top-left corner lands
                                         DrawCase{3, 2, -2, 3},  // one column, one row
                                         DrawCase{3, 2, 5, 0},   // just past the right edge
                                         DrawCase{3, 2, -3, 0},  // just past the left edge
                                         DrawCase{3, 2, 0, -2},  // just above
                                         DrawCase{5, 2, 0, 1},   // full rows: one block copy
                                         DrawCase{5, 6, 0, -1},  // full rows, taller than dst
                                         DrawCase{7, 6, -1, -1}, // covers dst entirely
                                         DrawCase{0, 0, 1, 1},   // empty source
                                         DrawCase{3, 2, INT_MAX, INT_MAX}, DrawCase{3, 2, INT_MIN, INT_MIN}));

TEST(Bitmap32, DrawToEmptyDestination)
{
    TBitmap32 src(2, 2);
    TBitmap32 dst;
    src.DrawTo(dst, 0, 0);
    EXPECT_TRUE(dst.Empty());
}

} // namespace
