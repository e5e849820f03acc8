// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// Faults the image fuzzer found in the image reader, each told as a test of the sound behaviour.
#include "../raster/BmpBuilder.h"

#include "raster/Bitmap32.h"
#include "raster/ImageFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testbmp::Bytes;

constexpr TColor32 kA = Color32(0x10, 0x20, 0x30);
constexpr TColor32 kB = Color32(0x40, 0x50, 0x60);
constexpr TColor32 kC = Color32(0x70, 0x80, 0x90);
constexpr TColor32 kK = 0xFF000000u; // opaque black

struct RleCase
{
    const char* name;
    std::uint16_t bitCount; // 8 or 4
    int width;
    int height; // negative: the first stored row is the top one
    Bytes codes;
    std::vector<TColor32> expected; // from the top row down
};

Bytes rleFile(const RleCase& c)
{
    testbmp::Recipe s;
    s.width = c.width;
    s.height = c.height;
    s.bitCount = c.bitCount;
    s.compression = c.bitCount == 8 ? 1u : 2u;
    s.coloursUsed = 3;
    for (TColor32 colour : {kA, kB, kC})
        for (int shift : {0, 8, 16, 24}) // blue, green, red, reserved
            s.palette.push_back(shift == 24 ? std::uint8_t(0) : static_cast<std::uint8_t>(colour >> shift));
    s.rows = {c.codes};
    s.padRows = false;
    return testbmp::build(s);
}

// Run-length encoded pictures were read by Qt's reader, which leaves the pixels the codes skip as
// whatever its fresh memory held: the same file gave different pictures from one load to the
// next. Every pixel the codes do not reach is now opaque black.
TEST(ImageFaults, RunLengthEncodedPicturesAreFullyDefined)
{
    const std::vector<RleCase> cases = {
        // 1 x index 1, end of row; move 2 right; 1 x index 2; end of picture.
        {"skipped pixels", 8, 4, 2, {1, 1, 0, 0, 0, 2, 2, 0, 1, 2, 0, 1}, {kK, kK, kC, kK, kB, kK, kK, kK}},
        {"data ending early", 8, 4, 2, {2, 0}, {kK, kK, kK, kK, kA, kA, kK, kK}},
        {"run cut at the row's end", 8, 4, 2, {9, 1, 0, 0, 1, 2, 0, 1}, {kC, kK, kK, kK, kB, kB, kB, kB}},
        {"move down a row", 8, 2, 3, {0, 2, 1, 1, 1, 1, 0, 1}, {kK, kK, kK, kB, kK, kK}},
        {"move past the end", 8, 2, 2, {0, 2, 200, 200, 2, 1}, {kK, kK, kK, kK}},
        {"index past the palette", 8, 2, 1, {1, 7, 1, 0}, {kK, kA}},
        // 3 indices, then a pad byte to the next 16-bit word, then 1 x index 1.
        {"absolute stretch and its padding", 8, 4, 1, {0, 3, 0, 1, 2, 0xEE, 1, 1, 0, 1}, {kA, kB, kC, kB}},
        {"absolute stretch cut by the data's end", 8, 4, 1, {0, 4, 2, 1}, {kC, kB, kK, kK}},
        {"top-down", 8, 2, -2, {2, 1, 0, 0, 2, 2, 0, 1}, {kB, kB, kC, kC}},
        {"4-bit run takes both halves in turn", 4, 5, 1, {5, 0x12, 0, 1}, {kB, kC, kB, kC, kB}},
        {"4-bit absolute stretch", 4, 4, 1, {0, 3, 0x21, 0x00, 1, 0x11, 0, 1}, {kC, kB, kA, kB}},
    };
    for (const RleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = rleFile(c);
        // Rasters that held different pictures before must come out alike.
        for (TColor32 before : {0x00000000u, 0x12345678u}) {
            TBitmap32 bmp(c.width, c.height < 0 ? -c.height : c.height);
            bmp.Clear(before);
            ASSERT_NO_THROW(imagefile::decodeImage(file, bmp));
            ASSERT_EQ(bmp.Width(), c.width);
            ASSERT_EQ(std::size_t(bmp.Width()) * std::size_t(bmp.Height()), c.expected.size());
            for (std::size_t i = 0; i < c.expected.size(); ++i)
                EXPECT_EQ(bmp.Bits()[i], c.expected[i]) << "pixel " << i;
        }
    }
}

} // namespace
