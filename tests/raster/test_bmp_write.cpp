// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// Writing 32-bit BMP files and reading them back.
#include "Permissions.h"
#include "TempDirTest.h"
#include "raster/BmpCodec.h"
#include "raster/ImageFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads four bytes as a little-endian value: 0x92, 0, 0, 0 gives 146. The index is unchecked, so
// the caller makes sure that at + 3 lies within the vector.
std::uint32_t u32At(const Bytes& b, std::size_t at)
{
    // Each byte is widened to an unsigned value before its shift. Left as a promoted signed int, a
    // top byte such as the 0xFF of the alpha mask would be shifted into the sign bit.
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
        std::uint32_t(b[at + 3]) << 24;
}

// Returns 32 bits even for a two-byte field, so the field table can compare both widths with one
// type of expected value.
std::uint32_t u16At(const Bytes& b, std::size_t at)
{
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8;
}

// char may be signed, but the conversion to an unsigned byte works modulo 256: a char of -2
// becomes 0xFE, as the byte lists expect.
Bytes asBytes(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

//! A 3 x 2 picture with every kind of alpha, 0 included.
void fillSample(TBitmap32& bmp)
{
    bmp.SetSize(3, 2);
    // Rows run from the top down, three pixels each. The file holds them the other way up, so its
    // pixel bytes begin with 12, 11, 10, 1 from the fourth entry.
    const TColor32 px[] = {Color32(1, 2, 3, 0),    Color32(4, 5, 6, 0x80), Color32(7, 8, 9, 255),
                           Color32(10, 11, 12, 1), Color32(13, 14, 15, 0), Color32(16, 17, 18, 0xFE)};
    // SetSize has to come first, since these 24 bytes need room for six pixels. The raw copy keeps
    // the colour of pixels whose alpha is 0.
    std::memcpy(bmp.Bits(), px, sizeof px);
}

// The flat list carries no dimensions, so a 2 x 3 and a 3 x 2 picture can compare equal; the
// round-trip test therefore checks width and height as well. An empty bitmap gives an empty list
// without a look at its Bits.
std::vector<TColor32> pixelsOf(const TBitmap32& bmp)
{
    return bmp.Empty() ? std::vector<TColor32>{}
                       : std::vector<TColor32>(bmp.Bits(), bmp.Bits() + bmp.Width() * bmp.Height());
}

TEST(BmpWrite, HeaderFieldsAndPixelBytes)
{
    TBitmap32 bmp;
    fillSample(bmp);
    const Bytes file = asBytes(imagefile::encodeBmp32(bmp));
    // Stops the test on another size, because the reads below index up to byte 145 without a
    // bounds check.
    ASSERT_EQ(file.size(), 122u + 3 * 2 * 4);

    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    struct Field
    {
        const char* name;
        std::size_t offset;
        int bytes;
        std::uint32_t value;
    };
    // Offsets count from the start of the file. The 14-byte file header and the 108-byte header
    // after it put the pixels at 122; 3 * 2 * 4 = 24 image bytes bring the file to 146.
    const Field fields[] = {
        {"file size", 2, 4, 146},
        {"reserved", 6, 4, 0},
        {"pixel offset", 10, 4, 122},
        {"header size", 14, 4, 108},
        {"width", 18, 4, 3},
        {"height (bottom-up)", 22, 4, 2},
        {"planes", 26, 2, 1},
        {"bits per pixel", 28, 2, 32},
        {"compression", 30, 4, 3},
        {"image size", 34, 4, 24},
        {"x resolution", 38, 4, 0},
        {"y resolution", 42, 4, 0},
        {"colours used", 46, 4, 0},
        {"important colours", 50, 4, 0},
        {"red mask", 54, 4, 0x00FF0000u},
        {"green mask", 58, 4, 0x0000FF00u},
        {"blue mask", 62, 4, 0x000000FFu},
        {"alpha mask", 66, 4, 0xFF000000u},
        {"colour space", 70, 4, 0x73524742u},
    };
    for (const Field& f : fields)
        EXPECT_EQ(f.bytes == 2 ? u16At(file, f.offset) : u32At(file, f.offset), f.value) << f.name;
    for (std::size_t at = 74; at < 122; ++at) // end points and gammas
        EXPECT_EQ(file[at], 0) << "byte " << at;

    // The bottom row first, each pixel blue, green, red, alpha; no padding.
    const Bytes pixels(file.begin() + 122, file.end());
    // The inner parentheses keep the macro from taking the commas of the list as separate
    // arguments.
    EXPECT_EQ(pixels, (Bytes{12, 11, 10, 1, 15, 14, 13, 0,    18, 17, 16, 0xFE, //
                             3,  2,  1,  0, 6,  5,  4,  0x80, 9,  8,  7,  255}));
}

TEST(BmpWrite, TColor32MemoryOrderIsTheFileOrder)
{
    // A TColor32 is a little-endian 32-bit value: its bytes lie B, G, R, A, as in the file.
    static_assert(std::endian::native == std::endian::little);
    const TColor32 c = Color32(0x11, 0x22, 0x33, 0x44);
    std::uint8_t mem[4];
    std::memcpy(mem, &c, 4);
    EXPECT_EQ(Bytes(mem, mem + 4), (Bytes{0x33, 0x22, 0x11, 0x44}));

    TBitmap32 bmp(1, 1);
    bmp.SetPixel(0, 0, c);
    const Bytes file = asBytes(imagefile::encodeBmp32(bmp));
    EXPECT_EQ(Bytes(file.begin() + 122, file.end()), Bytes(mem, mem + 4));
}

TEST(BmpWrite, RoundTripKeepsEveryPixelAndAlpha)
{
    struct Case
    {
        const char* name;
        int width;
        int height;
        TColor32 fill;
        bool sample = false; // the 3 x 2 sample picture instead of a fill
    };
    // The last two cases differ in their width: with no rows there are no pixel bytes, yet the
    // width of 4 must still come back from the header.
    const Case cases[] = {
        {"sample with mixed alpha", 3, 2, 0, true},
        {"all alpha 0 stays 0", 5, 3, Color32(200, 100, 50, 0)},
        {"opaque", 1, 7, Color32(9, 8, 7)},
        {"empty", 0, 0, 0},
        {"no rows", 4, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap32 src;
        if (c.sample)
            fillSample(src);
        else {
            src.SetSize(c.width, c.height);
            src.Clear(c.fill);
        }
        const std::string encoded = imagefile::encodeBmp32(src);
        EXPECT_EQ(encoded.size(), 122u + std::size_t(c.width) * std::size_t(c.height) * 4u);
        // Starts at 9 x 9, a size no case uses, so a decode that left the target as it was would
        // show, even for an empty picture.
        TBitmap32 back(9, 9);
        imagefile::decodeImage(asBytes(encoded), back);
        EXPECT_EQ(back.Width(), c.width);
        EXPECT_EQ(back.Height(), c.height);
        EXPECT_EQ(pixelsOf(back), pixelsOf(src));
    }
}

// A picture for people to look at is written opaque: every alpha byte 255, and not one other byte
// of the file differs from the picture written with its own alpha.
TEST(BmpWrite, OpaqueWritingChangesOnlyTheAlphaBytes)
{
    TBitmap32 bmp;
    fillSample(bmp);
    const Bytes asStored = asBytes(imagefile::encodeBmp32(bmp));
    const Bytes opaque = asBytes(imagefile::encodeBmp32(bmp, imagefile::BmpAlpha::Opaque));
    // Equal sizes are required before going on: the comparisons below walk both vectors with the
    // bounds of one.
    ASSERT_EQ(opaque.size(), asStored.size());
    EXPECT_TRUE(std::equal(opaque.begin(), opaque.begin() + 122, asStored.begin())) << "the header differs";
    // The header length is taken off first because 122 is not a multiple of 4. Byte 125 gives 3 %
    // 4 == 3 and is the first alpha byte; byte 126 gives 0 and is the next pixel's blue.
    for (std::size_t at = 122; at < opaque.size(); ++at)
        EXPECT_EQ(opaque[at], (at - 122) % 4 == 3 ? 255 : asStored[at]) << "byte " << at;
    EXPECT_EQ(pixelsOf(bmp)[0], Color32(1, 2, 3, 0)) << "the picture in memory keeps its alpha";
}

TEST(BmpWrite, RefusesPicturesBeyondTheFormatsSizeFields)
{
    // 32768 x 32767 pixels still fit in 32-bit size fields; one row more does not.
    EXPECT_NO_THROW((void)imagefile::bmp::writtenHeader(32768, 32767));
    // At four bytes a pixel, 32768 x 32768 comes to exactly 2^32 bytes, one more than a 32-bit
    // field can hold. The row less leaves 4294836224, and the 122 header bytes still fit. Asking
    // for the header alone spares the test a picture of 4 GiB.
    EXPECT_THROW((void)imagefile::bmp::writtenHeader(32768, 32768), std::runtime_error);
}

// ---------------------------------------------------------------------------------------------
// Saving to disk

class BmpSave : public TempDirTest
{ };

TEST_F(BmpSave, WritesTheEncodedBytesAndReadsBack)
{
    TBitmap32 bmp;
    fillSample(bmp);
    const std::string file = path("2024-03-07-142530.bmp");
    bmp.SaveToFile(file);
    EXPECT_EQ(readFile(file), asBytes(imagefile::encodeBmp32(bmp)));
    EXPECT_EQ(entries(), std::vector<std::string>{"2024-03-07-142530.bmp"}); // no temporary left

    TBitmap32 back;
    back.LoadFromFile(file);
    EXPECT_EQ(pixelsOf(back), pixelsOf(bmp));
}

TEST_F(BmpSave, OpaqueFileHoldsTheOpaqueEncoding)
{
    TBitmap32 bmp;
    fillSample(bmp);
    const std::string file = path("opaque.bmp");
    imagefile::saveBmpFile(file, bmp, imagefile::BmpAlpha::Opaque);
    EXPECT_EQ(readFile(file), asBytes(imagefile::encodeBmp32(bmp, imagefile::BmpAlpha::Opaque)));
}

TEST_F(BmpSave, ReplacesAnExistingFile)
{
    const std::string file = path("same-second.bmp");
    // The old file is longer than the new one, 1000 bytes against 122 + 16 = 138, so any tail left
    // from it would break the comparison below.
    writeFile(file, Bytes(1000, 0xAB));
    TBitmap32 bmp(2, 2);
    bmp.Clear(Color32(1, 2, 3, 4));
    imagefile::saveBmpFile(file, bmp);
    EXPECT_EQ(readFile(file), asBytes(imagefile::encodeBmp32(bmp)));
    EXPECT_EQ(entries(), std::vector<std::string>{"same-second.bmp"});
}

TEST_F(BmpSave, ALinkAtTheTargetKeepsPointingWhereItDid)
{
    std::filesystem::create_directory(path("real"));
    writeFile(path("real/picture.bmp"), Bytes(10, 0xCD));
    // A relative link target is resolved from the folder of the link, so this one leads to the
    // file just written, whatever the working directory is.
    std::filesystem::create_symlink("real/picture.bmp", path("link.bmp"));
    TBitmap32 bmp(3, 2);
    bmp.Clear(Color32(9, 8, 7, 6));
    imagefile::saveBmpFile(path("link.bmp"), bmp);
    // Renaming a finished file onto the link's own name would replace the link and leave the old
    // bytes in the real file. This check and the next catch both.
    EXPECT_TRUE(std::filesystem::is_symlink(path("link.bmp")));
    EXPECT_EQ(readFile(path("real/picture.bmp")), asBytes(imagefile::encodeBmp32(bmp)));
    EXPECT_EQ(entries(), (std::vector<std::string>{"link.bmp", "real"}));
}

TEST_F(BmpSave, EmptyPictureGivesAValidHeaderOnlyFile)
{
    const std::string file = path("empty.bmp");
    imagefile::saveBmpFile(file, TBitmap32());
    EXPECT_EQ(readFile(file).size(), 122u);
    // Starts with pixels, so that Empty() below proves the load cleared them.
    TBitmap32 back(3, 3);
    imagefile::loadImageFile(file, back);
    EXPECT_TRUE(back.Empty());
}

TEST_F(BmpSave, FailureCarriesTheSystemReasonAndLeavesTheFolderAsItWas)
{
    // One obstacle for each kind of target: a file standing where a folder is needed, and a folder
    // with content that a save must neither replace nor remove.
    writeFile(path("plain"), Bytes{1, 2, 3});
    std::filesystem::create_directories(path("occupied/inner"));
    writeFile(path("occupied/inner/keep"), Bytes{4, 5});
    struct Case
    {
        std::string target;
        std::string message;
    };
    const Case cases[] = {
        {"", "Cannot write file \"\". No such file or directory"},
        {path("missing/x.bmp"),
         "Cannot write file \"" + path("missing/x.bmp") + "\". The folder \"" + path("missing") + "\" does not exist"},
        {path("plain/x.bmp"), "Cannot write file \"" + path("plain/x.bmp") + "\". Not a directory"},
        // The target is a folder: refused before anything is written.
        {path("occupied"), "Cannot write file \"" + path("occupied") + "\". It is a folder"},
    };
    TBitmap32 bmp(4, 4);
    bmp.Clear(clBlack32);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        try {
            imagefile::saveBmpFile(c.target, bmp);
            // FAIL returns from the whole test, so the first target that saves without an error
            // ends it; the catch below does not see this.
            FAIL() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    EXPECT_EQ(entries(), (std::vector<std::string>{"occupied", "plain"}));
    EXPECT_EQ(readFile(path("plain")), (Bytes{1, 2, 3}));
    EXPECT_EQ(readFile(path("occupied/inner/keep")), (Bytes{4, 5}));
}

TEST_F(BmpSave, ReadOnlyFolderKeepsTheExistingTarget)
{
    // Where permission bits do not hold a process back, as for root, the save would succeed and
    // the test would show nothing. It is then skipped, or failed where these tests are required.
    if (!testsupport::permissionBitsBind()) {
        if (testsupport::permissionTestsRequired())
            FAIL() << testsupport::kPermissionBitsIgnored;
        GTEST_SKIP() << testsupport::kPermissionBitsIgnored;
    }
    const std::string file = path("locked/old.bmp");
    std::filesystem::create_directory(path("locked"));
    writeFile(file, Bytes{7, 7, 7});
    // This has to follow the write of old.bmp, as no entry can be added afterwards. The execute
    // bit stays so that the file can still be reached and read back at the end; the file's own
    // mode is not touched.
    std::filesystem::permissions(path("locked"),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    TBitmap32 bmp(1, 1);
    try {
        imagefile::saveBmpFile(file, bmp);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot write file \"" + file + "\". Permission denied");
    }
    EXPECT_EQ(readFile(file), (Bytes{7, 7, 7}));
}

} // namespace
