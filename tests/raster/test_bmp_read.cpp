// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// Our BMP reader, fed with small files written byte by byte.
#include "BmpBuilder.h"
#include "raster/ImageFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using testbmp::Bytes;
using testbmp::Recipe;

namespace {

// Six distinct colours: the top row of a 3 x 2 test picture is kA kB kC, the bottom row kD kE kF.
constexpr TColor32 kA = Color32(0x10, 0x20, 0x30);
// No byte value occurs twice among the eighteen components of kA to kF, so swapped channels or
// misplaced pixels cannot pass unnoticed.
constexpr TColor32 kB = Color32(0x40, 0x50, 0x60);
constexpr TColor32 kC = Color32(0x70, 0x80, 0x90);
constexpr TColor32 kD = Color32(0xA0, 0xB0, 0xC0);
constexpr TColor32 kE = Color32(0xD0, 0xE0, 0xF0);
constexpr TColor32 kF = Color32(0x01, 0x02, 0x03);

// Replaces the top byte and keeps the colour: withAlpha(kB, 0x80) gives 0x80405060. The alpha must
// lie in 0 to 255.
constexpr TColor32 withAlpha(TColor32 c, int a)
{
    return (c & 0x00FFFFFFu) | (TColor32(a) << 24);
}

// 24-bit pixels are stored blue first and without alpha, so the decoded colours must come out
// opaque. The row is not padded here; build does that.
Bytes bgr(std::initializer_list<TColor32> pixels)
{
    Bytes b;
    for (TColor32 c : pixels) {
        b.push_back(std::uint8_t(BlueComponent(c)));
        b.push_back(std::uint8_t(GreenComponent(c)));
        b.push_back(std::uint8_t(RedComponent(c)));
    }
    return b;
}

// Writing at b.size() makes putU32 grow the buffer by four bytes each time. The low byte comes
// first, so a TColor32 is stored as blue, green, red, alpha.
Bytes u32s(std::initializer_list<std::uint32_t> values)
{
    Bytes b;
    for (std::uint32_t v : values)
        testbmp::putU32(b, b.size(), v);
    return b;
}

// The 16-bit counterpart of u32s: two bytes a value, low byte first, and bits above the sixteenth
// are dropped.
Bytes u16s(std::initializer_list<std::uint32_t> values)
{
    Bytes b;
    for (std::uint32_t v : values)
        testbmp::putU16(b, b.size(), v);
    return b;
}

// Entries take 4 bytes after the longer headers but 3 after the 12-byte one, so the core header
// case must pass 3.
Bytes paletteOf(std::initializer_list<TColor32> colours, std::size_t entrySize = 4)
{
    Bytes b;
    for (TColor32 c : colours) {
        b.push_back(std::uint8_t(BlueComponent(c)));
        b.push_back(std::uint8_t(GreenComponent(c)));
        b.push_back(std::uint8_t(RedComponent(c)));
        if (entrySize == 4)
            b.push_back(0x99); // reserved byte, never alpha
    }
    return b;
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores. The expected list holds width * height colours, row by row.
struct ReadCase
{
    std::string name;
    Bytes file;
    int width;
    int height;
    std::vector<TColor32> expected; // top row first
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

// The positive height means bottom-up storage, so callers list the bottom row first unless they
// negate it. Three pixels fill no whole number of 4-byte units at 1, 4, 8, 16 or 24 bits, which
// brings the row padding into play.
Recipe recipe3x2(std::uint32_t headerSize, std::uint16_t bitCount, std::uint32_t compression = 0)
{
    Recipe s;
    s.headerSize = headerSize;
    s.width = 3;
    s.height = 2;
    s.bitCount = bitCount;
    s.compression = compression;
    return s;
}

// Used twice: as the parameters of BmpRead and as the undamaged originals in
// DamagedFilesNeverCrash. A case added here therefore also gets truncated and corrupted there.
std::vector<ReadCase> readCases()
{
    std::vector<ReadCase> cases;
    const std::vector<TColor32> opaque = {kA, kB, kC, kD, kE, kF};

    { // 9 bytes of pixels and 3 of padding per row
        Recipe s = recipe3x2(40, 24);
        s.rows = {bgr({kD, kE, kF}), bgr({kA, kB, kC})};
        cases.push_back({"Rgb24BottomUp", build(s), 3, 2, opaque});
    }
    {
        Recipe s = recipe3x2(40, 24);
        // A negative height marks the first stored row as the top one, hence the rows in reading
        // order.
        s.height = -2;
        s.rows = {bgr({kA, kB, kC}), bgr({kD, kE, kF})};
        cases.push_back({"Rgb24TopDown", build(s), 3, 2, opaque});
    }
    {
        // With this header build stores width and height as 16-bit fields, and the pixels begin at
        // offset 14 + 12 = 26.
        Recipe s = recipe3x2(12, 24);
        s.rows = {bgr({kD, kE, kF}), bgr({kA, kB, kC})};
        cases.push_back({"CoreHeaderRgb24", build(s), 3, 2, opaque});
    }
    {
        // Some alpha bytes are set, so the rule for all-zero alpha must not apply: the zeros of kA
        // and kE have to survive as they are.
        const std::vector<TColor32> px = {withAlpha(kA, 0),    withAlpha(kB, 0x80), withAlpha(kC, 0xFF),
                                          withAlpha(kD, 0x01), withAlpha(kE, 0),    withAlpha(kF, 0x40)};
        Recipe s = recipe3x2(40, 32);
        s.rows = {u32s({px[3], px[4], px[5]}), u32s({px[0], px[1], px[2]})};
        cases.push_back({"Rgb32BasicHeaderKeepsAlpha", build(s), 3, 2, px});
    }
    { // alpha bytes all 0 in a file without an alpha mask: meant to be opaque
        Recipe s = recipe3x2(40, 32);
        s.rows = {u32s({kD & 0xFFFFFFu, kE & 0xFFFFFFu, kF & 0xFFFFFFu}),
                  u32s({kA & 0xFFFFFFu, kB & 0xFFFFFFu, kC & 0xFFFFFFu})};
        cases.push_back({"Rgb32BasicHeaderAllZeroAlphaLoadsOpaque", build(s), 3, 2, opaque});
    }
    {
        // Offsets 54 to 65 are the last 12 bytes of this 52-byte header, so the masks lie inside
        // it. There is no room for an alpha mask, and all-zero alpha is again read as opaque.
        Recipe s = recipe3x2(52, 32, 3);
        s.masks = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
        s.rows = {u32s({kD & 0xFFFFFFu, kE & 0xFFFFFFu, kF & 0xFFFFFFu}),
                  u32s({kA & 0xFFFFFFu, kB & 0xFFFFFFu, kC & 0xFFFFFFu})};
        cases.push_back({"BitFieldsV2HeaderAllZeroAlphaLoadsOpaque", build(s), 3, 2, opaque});
    }
    { // masks stored right behind a basic header; the free top byte still carries alpha
        const std::vector<TColor32> px = {withAlpha(kA, 0), withAlpha(kB, 7), kC, kD, kE, kF};
        // The headers end at 54, so writing the three masks lengthens the file and moves the
        // pixels to offset 66.
        Recipe s = recipe3x2(40, 32, 3);
        s.masks = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
        s.rows = {u32s({px[3], px[4], px[5]}), u32s({px[0], px[1], px[2]})};
        cases.push_back({"BitFieldsMasksBehindBasicHeader", build(s), 3, 2, px});
    }
    { // an alpha mask is taken at its word: all-zero alpha stays transparent
        const std::vector<TColor32> px = {kA & 0xFFFFFFu, kB & 0xFFFFFFu, kC & 0xFFFFFFu,
                                          kD & 0xFFFFFFu, kE & 0xFFFFFFu, kF & 0xFFFFFFu};
        // This header reaches to offset 122, so the four masks at 54 to 69 fill fields within it
        // and the file does not grow.
        Recipe s = recipe3x2(108, 32, 3);
        s.masks = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u};
        s.rows = {u32s({px[3], px[4], px[5]}), u32s({px[0], px[1], px[2]})};
        cases.push_back({"V4AlphaMaskKeepsAllZeroAlpha", build(s), 3, 2, px});
    }
    {
        const std::vector<TColor32> px = {withAlpha(kA, 0x11), withAlpha(kB, 0), kC, withAlpha(kD, 0xFE), kE,
                                          withAlpha(kF, 0)};
        // Combines an alpha mask with a negative height, so the rows go in from the top.
        Recipe s = recipe3x2(124, 32, 3);
        s.height = -2;
        s.masks = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u};
        s.rows = {u32s({px[0], px[1], px[2]}), u32s({px[3], px[4], px[5]})};
        cases.push_back({"V5AlphaMaskTopDown", build(s), 3, 2, px});
    }
    // Headers with an alpha mask of 0: a 32-bit picture keeps its alpha bytes as stored, all-zero
    // ones included; only the basic headers fall back to opaque.
    for (const std::uint32_t headerSize : {56u, 108u, 124u}) {
        const std::vector<TColor32> px = {kA, withAlpha(kB, 0x80), kC, withAlpha(kD, 5), kE & 0xFFFFFFu, kF};
        // A 56-byte header ends at 14 + 56 = 70, just behind the fourth mask, so it is the
        // smallest size here with a field for alpha.
        Recipe s = recipe3x2(headerSize, 32, 0);
        s.masks = {0, 0, 0, 0};
        s.rows = {u32s({px[3], px[4], px[5]}), u32s({px[0], px[1], px[2]})};
        cases.push_back({"ZeroAlphaMaskKeepsAlphaBytes" + std::to_string(headerSize), build(s), 3, 2, px});
    }
    // The same headers with real colour masks and no alpha bit set anywhere: the pixels stay
    // transparent, whereas the 52-byte header above yields opaque ones.
    for (const std::uint32_t headerSize : {56u, 108u, 124u}) {
        const std::vector<TColor32> px = {kA & 0xFFFFFFu, kB & 0xFFFFFFu, kC & 0xFFFFFFu,
                                          kD & 0xFFFFFFu, kE & 0xFFFFFFu, kF & 0xFFFFFFu};
        Recipe s = recipe3x2(headerSize, 32, 3);
        s.masks = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0};
        s.rows = {u32s({px[3], px[4], px[5]}), u32s({px[0], px[1], px[2]})};
        cases.push_back({"ZeroAlphaMaskKeepsAllZeroAlpha" + std::to_string(headerSize), build(s), 3, 2, px});
    }
    { // stored bytes R, G, B, A
        // Puts red in the lowest byte, which u32s writes first. This must agree with the masks
        // below, or the expected colours would come back with red and blue swapped.
        auto rgba = [](TColor32 c) {
            return std::uint32_t(RedComponent(c)) | std::uint32_t(GreenComponent(c)) << 8 |
                std::uint32_t(BlueComponent(c)) << 16 | std::uint32_t(AlphaComponent(c)) << 24;
        };
        const std::vector<TColor32> px = {withAlpha(kA, 0), withAlpha(kB, 0x80), kC, kD, withAlpha(kE, 3), kF};
        Recipe s = recipe3x2(40, 32, 6);
        s.masks = {0x000000FFu, 0x0000FF00u, 0x00FF0000u, 0xFF000000u};
        s.rows = {u32s({rgba(px[3]), rgba(px[4]), rgba(px[5])}), u32s({rgba(px[0]), rgba(px[1]), rgba(px[2])})};
        cases.push_back({"AlphaBitFieldsRgbaOrder", build(s), 3, 2, px});
    }
    { // 10 bits a channel, scaled to 8; the two free top bits are not alpha
        Recipe s = recipe3x2(40, 32, 3);
        s.masks = {0x3FF00000u, 0x000FFC00u, 0x000003FFu};
        const std::uint32_t full = 0x3FFu;
        const std::uint32_t half = 512u; // 512 * 255 / 1023 = 127.6
        // 0xC0000000 sets just the two free bits and must read as opaque black. The grey of 127.6
        // is expected as 128, so scaling rounds to nearest rather than cutting off.
        s.rows = {u32s({0xC0000000u, full << 20, full << 10}),
                  u32s({full, half << 20 | half << 10 | half, 0xC0000000u | 0x3FFFFFFFu})};
        cases.push_back({"BitFieldsTenBitChannels",
                         build(s),
                         3,
                         2,
                         {Color32(0, 0, 255), Color32(128, 128, 128), Color32(255, 255, 255), Color32(0, 0, 0),
                          Color32(255, 0, 0), Color32(0, 255, 0)}});
    }
    { // 6 bytes of pixels and 2 of padding per row; the top bit is unused
        Recipe s = recipe3x2(40, 16);
        // The second pixel has 16 of 31 in each channel: 16 * 255 / 31 = 131.6, expected as 132.
        // Its top bit is set and those of the others are clear, yet all must come out opaque.
        s.rows = {u16s({0x001Fu, 0x8000u | (16u << 10 | 16u << 5 | 16u), 0x0000u}), u16s({0x7FFFu, 0x7C00u, 0x03E0u})};
        cases.push_back({"Rgb16Is555",
                         build(s),
                         3,
                         2,
                         {Color32(255, 255, 255), Color32(255, 0, 0), Color32(0, 255, 0), Color32(0, 0, 255),
                          Color32(132, 132, 132), Color32(0, 0, 0)}});
    }
    {
        Recipe s = recipe3x2(40, 16, 3);
        s.masks = {0xF800u, 0x07E0u, 0x001Fu};
        // Green has six bits here: 0x0400 is 32 of 63, and 32 * 255 / 63 = 129.5 gives 130.
        // Reading it as 5-5-5 would spill green into red.
        s.rows = {u16s({0x001Fu, 0x0400u, 0x0000u}), u16s({0xFFFFu, 0xF800u, 0x07E0u})};
        cases.push_back({"BitFields565",
                         build(s),
                         3,
                         2,
                         {Color32(255, 255, 255), Color32(255, 0, 0), Color32(0, 255, 0), Color32(0, 0, 255),
                          Color32(0, 130, 0), Color32(0, 0, 0)}});
    }
    {
        Recipe s = recipe3x2(108, 16, 3);
        // A one-bit alpha channel scales to 0 or 255: 0xFC00 is opaque red, while 0x7C00 is the
        // same red fully transparent.
        s.masks = {0x7C00u, 0x03E0u, 0x001Fu, 0x8000u};
        s.rows = {u16s({0x801Fu, 0x001Fu, 0x0000u}), u16s({0xFC00u, 0x7C00u, 0xFFFFu})};
        cases.push_back({"V4Argb1555",
                         build(s),
                         3,
                         2,
                         {Color32(255, 0, 0), Color32(255, 0, 0, 0), Color32(255, 255, 255), Color32(0, 0, 255),
                          Color32(0, 0, 255, 0), Color32(0, 0, 0, 0)}});
    }
    { // index 7 lies past the 3 colours: opaque black
        Recipe s = recipe3x2(40, 8);
        // Three entries of 4 bytes put the pixels at offset 54 + 12 = 66.
        s.coloursUsed = 3;
        s.palette = paletteOf({kA, kB, kC});
        s.rows = {Bytes{2, 7, 0}, Bytes{0, 1, 2}};
        cases.push_back({"Palette8", build(s), 3, 2, {kA, kB, kC, kC, clBlack32, kA}});
    }
    { // 3 pixels take a byte and a half; the unused nibble is garbage
        Recipe s = recipe3x2(40, 4);
        s.palette = paletteOf({kA, kB, kC, kD});
        // The high nibble is the left pixel: 0x32 0x1F gives the indexes 3, 2, 1 and a spare F.
        // The colour count stays 0 although the palette has just four entries, so every index used
        // is below 4.
        s.rows = {Bytes{0x32, 0x1F}, Bytes{0x01, 0x2F}};
        cases.push_back({"Palette4", build(s), 3, 2, {kA, kB, kC, kD, kC, kB}});
    }
    {
        Recipe s = recipe3x2(40, 1);
        s.palette = paletteOf({kA, kF});
        // The highest bit is the leftmost pixel: 0b10111111 starts with 1, 0, 1, so the top row is
        // kF kA kF. The five spare bits are set to show up if they are read.
        s.rows = {Bytes{0b01011111}, Bytes{0b10111111}};
        cases.push_back({"Palette1", build(s), 3, 2, {kF, kA, kF, kA, kF, kA}});
    }
    { // three-byte palette entries
        Recipe s = recipe3x2(12, 8);
        // Two entries of 3 bytes follow the 26 bytes of headers. A reader stepping by 4 would get
        // the second colour wrong.
        s.palette = paletteOf({kE, kF}, 3);
        s.rows = {Bytes{1, 1, 0}, Bytes{0, 1, 0}};
        cases.push_back({"CoreHeaderPalette8", build(s), 3, 2, {kE, kF, kE, kF, kF, kE}});
    }
    { // run-length encoded: count and index pairs, 0 0 ends a row, 0 1 the picture
        Recipe s = recipe3x2(40, 8, 1);
        s.coloursUsed = 3;
        s.palette = paletteOf({kA, kB, kC});
        // Encoded rows are a stream of codes, not aligned lines, so padding bytes would be taken
        // for codes.
        s.padRows = false;
        // Bottom row first: 3 1 is three times index 1, giving kB kB kB. Then 2 2 and 1 0 give kC
        // kC kA.
        s.rows = {Bytes{3, 1, 0, 0}, Bytes{2, 2, 1, 0, 0, 0, 0, 1}};
        cases.push_back({"Rle8", build(s), 3, 2, {kC, kC, kA, kB, kB, kB}});
    }
    return cases;
}

class BmpRead : public testing::TestWithParam<ReadCase>
{ };

TEST_P(BmpRead, DecodesEveryPixel)
{
    const ReadCase& c = GetParam();
    TBitmap32 bmp;
    ASSERT_NO_THROW(imagefile::decodeImage(c.file, bmp));
    // The sizes are asserted before the loop, because a wrong one would make it read outside the
    // bitmap or compare the wrong pixels.
    ASSERT_EQ(bmp.Width(), c.width);
    ASSERT_EQ(bmp.Height(), c.height);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            EXPECT_EQ(bmp.Pixel(x, y), c.expected[std::size_t(y * c.width + x)]) << "at (" << x << ", " << y << ")";
}

INSTANTIATE_TEST_SUITE_P(Kinds, BmpRead, testing::ValuesIn(readCases()),
                         [](const testing::TestParamInfo<ReadCase>& p) { return p.param.name; });

// ---------------------------------------------------------------------------------------------
// Broken files: each gives a readable error, never a crash or a giant allocation, and leaves the
// destination as it was.

struct BrokenCase
{
    // Like the names in ReadCase, these end up in test names and must be unique.
    std::string name;
    Bytes file;
    std::string message; // a part of the error's text
};

void PrintTo(const BrokenCase& c, std::ostream* os)
{
    *os << c.name;
}

// The intact file that most broken cases start from, each with one or two changes, so that the
// reported error can be traced to that change.
Bytes validRgb24()
{
    Recipe s = recipe3x2(40, 24);
    s.rows = {bgr({kD, kE, kF}), bgr({kA, kB, kC})};
    return build(s);
}

// Works on its own copy, so the calls can be nested to change two fields. Offsets used: 10 pixel
// offset, 14 header size, 18 width, 22 height, 30 compression. An offset past the end would
// lengthen the file.
Bytes withU32(Bytes b, std::size_t at, std::uint32_t v)
{
    testbmp::putU32(b, at, v);
    return b;
}

// For the 16-bit fields of the 40-byte header: 26 planes and 28 bits per pixel.
Bytes withU16(Bytes b, std::size_t at, std::uint32_t v)
{
    testbmp::putU16(b, at, v);
    return b;
}

// Shortens the file without touching its headers, so they go on promising the full data.
Bytes cut(Bytes b, std::size_t size)
{
    b.resize(size);
    return b;
}

std::vector<BrokenCase> brokenCases()
{
    // Of the 24 pixel bytes, a reader needs 12 + 9 = 21, since the last row's padding may be
    // absent. Cutting 4 leaves 20, which gives the numbers in the truncation message.
    const Bytes ok = validRgb24(); // 54 bytes of headers, then 2 rows of 12
    Recipe bitFields = recipe3x2(40, 32, 3);
    // The masks take offsets 54 to 65. A cut at 60 therefore ends inside the second one, and a
    // pixel offset of 54 points at the masks themselves.
    bitFields.masks = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
    bitFields.rows = {u32s({kA, kB, kC}), u32s({kD, kE, kF})};

    // The numbers in the messages matter too. Height 0x80000000 is the lowest 32-bit integer,
    // whose positive value does not fit in 32 signed bits, so 2147483648 shows that it was negated
    // in a wider type.
    return {
        {"Empty", {}, "Unknown image format"},
        {"SignatureOnly", {'B', 'M'}, "Invalid BMP file: the file is too short for its headers"},
        {"CutInsideInfoHeader", cut(ok, 30), "Invalid BMP file: the file is too short for its headers"},
        {"UnknownHeaderSize", withU32(ok, 14, 41), "Invalid BMP file: unsupported information header size 41"},
        {"HeaderSizeLargerThanFile", withU32(ok, 14, 124), "too short for its headers"},
        {"HeaderSizeHuge", withU32(ok, 14, 0xFFFFFFF0u), "unsupported information header size"},
        {"PixelOffsetPastEnd", withU32(ok, 10, 1000), "the pixel data offset 1000 lies past the end of the file"},
        {"PixelOffsetHuge", withU32(ok, 10, 0xFFFFFFFFu), "lies past the end of the file"},
        {"PixelOffsetInsideHeaders", withU32(ok, 10, 20), "the pixel data offset 20 lies inside the headers"},
        {"PixelDataTruncated", cut(ok, ok.size() - 4), "the pixel data is truncated (21 bytes needed, 20 present)"},
        {"PlanesZero", withU16(ok, 26, 0), "the number of planes is 0"},
        {"PlanesNegative", withU16(ok, 26, 0xFFFF), "the number of planes is -1"},
        {"WidthNegative", withU32(ok, 18, std::uint32_t(-3)), "the width is negative (-3)"},
        {"WidthHuge", withU32(ok, 18, 100000), "the picture is too large (100000 x 2)"},
        {"HeightHugeTopDown", withU32(ok, 22, std::uint32_t(-100000)), "the picture is too large (3 x 100000)"},
        {"HeightMostNegative", withU32(ok, 22, 0x80000000u), "the picture is too large (3 x 2147483648)"},
        {"TooManyPixels", withU32(withU32(ok, 18, 16384), 22, 16384), "the picture is too large (16384 x 16384)"},
        // The largest accepted size: the missing data is noticed before anything is allocated.
        {"LargestSizeWithoutData", withU32(withU32(ok, 18, 8192), 22, 8192), "the pixel data is truncated"},
        {"ZeroBitsPerPixel", withU16(ok, 28, 0), "0 bits per pixel do not go with compression 0"},
        {"BitFieldsWith24Bits", withU32(ok, 30, 3), "24 bits per pixel do not go with compression 3"},
        {"JpegCompression", withU32(ok, 30, 4), "unsupported compression 4"},
        {"BitFieldsMasksMissing", cut(build(bitFields), 60), "too short for its colour masks"},
        {"OffsetBeforeBitFieldMasks", withU32(build(bitFields), 10, 54), "lies inside the headers"},
    };
}

class BmpBroken : public testing::TestWithParam<BrokenCase>
{ };

TEST_P(BmpBroken, FailsClearlyAndLeavesTheBitmapAlone)
{
    const BrokenCase& c = GetParam();
    TBitmap32 bmp(2, 1);
    // A known size and colour, so that a decoder which resizes or fills the bitmap before it has
    // checked the file is caught below.
    bmp.Clear(0x12345678u);
    try {
        imagefile::decodeImage(c.file, bmp);
        // FAIL returns from the test at once, so the checks after the try block run just when an
        // error was thrown. An exception of another type is not caught here and fails the test as
        // well.
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    ASSERT_EQ(bmp.Width(), 2);
    ASSERT_EQ(bmp.Height(), 1);
    EXPECT_EQ(bmp.Pixel(0, 0), 0x12345678u);
    EXPECT_EQ(bmp.Pixel(1, 0), 0x12345678u);
}

INSTANTIATE_TEST_SUITE_P(Files, BmpBroken, testing::ValuesIn(brokenCases()),
                         [](const testing::TestParamInfo<BrokenCase>& p) { return p.param.name; });

TEST(BmpRead, LastRowMayLackItsPadding)
{
    Bytes file = validRgb24();
    // Removes exactly the 3 padding bytes of the last stored row: 78 - 3 = 75 bytes, with 12 + 9 =
    // 21 of them pixel data.
    file.resize(file.size() - 3);
    TBitmap32 bmp;
    imagefile::decodeImage(file, bmp);
    // The file is bottom-up, so its last three bytes are the rightmost pixel of the top row.
    EXPECT_EQ(bmp.Pixel(2, 0), kC);
}

// Damaged copies of every good file: each either decodes to a picture within the limits or
// fails with a runtime_error; the sanitizer build turns any stray read into a failure.
TEST(BmpRead, DamagedFilesNeverCrash)
{
    // The seed is fixed and the generator's sequence is set by the standard, so each run damages
    // the files alike and a failure can be repeated.
    std::mt19937 rng(20240307);
    int decoded = 0;
    int refused = 0;
    // Starts from a fresh bitmap for every file, so nothing carries over from one attempt to the
    // next. Exceptions other than runtime_error pass through and end the test as a failure.
    auto attempt = [&](const Bytes& file) {
        TBitmap32 bmp;
        try {
            imagefile::decodeImage(file, bmp);
            ++decoded;
            EXPECT_LE(bmp.Width(), imagefile::kMaxImageDimension);
            EXPECT_LE(bmp.Height(), imagefile::kMaxImageDimension);
        } catch (const std::runtime_error&) {
            ++refused;
        }
    };
    for (const ReadCase& c : readCases()) {
        // Tries every shorter length, from the empty file to one byte less than the whole.
        for (std::size_t size = 0; size < c.file.size(); ++size)
            attempt(Bytes(c.file.begin(), c.file.begin() + static_cast<std::ptrdiff_t>(size)));
        for (int i = 0; i < 300; ++i) {
            Bytes file = c.file;
            // One to four writes. They may hit the same byte or put back the value already there,
            // so a copy can also stay intact.
            const int changes = 1 + int(rng() % 4);
            for (int k = 0; k < changes; ++k) {
                // Mostly the headers, where a wrong value does the most harm.
                const std::size_t span = rng() % 4 == 0 ? file.size() : std::min<std::size_t>(file.size(), 70);
                // Three times in four the span is at most the first 70 bytes, which takes in the
                // file header, a 40-byte header and four masks behind it. The span is never 0, as
                // build writes at least its headers.
                file[rng() % span] = static_cast<std::uint8_t>(rng());
            }
            attempt(file);
        }
    }
    // Guards the test itself: if every file were refused, or every one decoded, one of the two
    // paths would have gone untested.
    EXPECT_GT(decoded, 0);
    EXPECT_GT(refused, 0);
}

} // namespace
