// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// Choosing a reader, PNG and the other formats through Qt Gui, and files that cannot be read.
#include "BmpBuilder.h"
#include "TempDirTest.h"
#include "raster/ImageFile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testbmp::Bytes;

// Straight alpha, with colour kept even where alpha is 0 or 1.
const std::vector<TColor32> kTranslucent = {Color32(255, 0, 0, 0),    Color32(0, 255, 0, 1), Color32(0, 0, 255, 128),
                                            Color32(10, 20, 30, 254), Color32(200, 100, 50), Color32(7, 8, 9, 77)};

// The buffer writes straight into the byte array, which is copied out once the save is done. The
// check inside is an EXPECT because a gtest ASSERT cannot be used in a function that returns a
// value.
Bytes encodeWithQt(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return Bytes(bytes.begin(), bytes.end());
}

Bytes translucentPng()
{
    // This format stores alpha unmultiplied. A premultiplied one would lose the colour of the
    // pixels with alpha 0 and 1, which the test wants back exactly.
    QImage image(3, 2, QImage::Format_ARGB32);
    // The list is row by row, three to a row: x = 1, y = 1 takes entry 4. A TColor32 can be passed
    // as it is, since Qt packs its pixels as 0xAARRGGBB too.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            image.setPixel(x, y, kTranslucent[std::size_t(y * 3 + x)]);
    return encodeWithQt(image, "PNG");
}

//! A 32-bit file with a basic header and partial alpha: our reader keeps the alpha, Qt's would
//! not, so a load that keeps it went through ours.
Bytes bmpWithAlpha()
{
    testbmp::Recipe s;
    s.width = 2;
    s.height = 1;
    s.bitCount = 32;
    Bytes row;
    // The two values are repeated as bmpPixels in ExtensionFirstContentSecond; change them
    // together.
    testbmp::putU32(row, 0, 0x40112233u);
    testbmp::putU32(row, 4, 0x00445566u);
    s.rows = {row};
    return build(s);
}

std::vector<TColor32> pixelsOf(const TBitmap32& bmp)
{
    return bmp.Empty() ? std::vector<TColor32>{}
                       : std::vector<TColor32>(bmp.Bits(), bmp.Bits() + bmp.Width() * bmp.Height());
}

// The other tests here mean to show that decoding works with no application object, so a test
// runner that creates one has to be noticed.
TEST(ImageRead, NeedsNoGuiApplication)
{
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
}

TEST(ImageRead, PngKeepsStraightAlphaExactly)
{
    TBitmap32 bmp;
    imagefile::decodeImage(translucentPng(), bmp);
    // The size is checked apart from the pixels, because a 2 x 3 picture with the same six values
    // would give the same flat list.
    ASSERT_EQ(bmp.Width(), 3);
    ASSERT_EQ(bmp.Height(), 2);
    EXPECT_EQ(pixelsOf(bmp), kTranslucent);
}

TEST(ImageRead, PalettePngWithTransparency)
{
    QImage image(2, 1, QImage::Format_Indexed8);
    // The table comes before the pixels: in an indexed image setPixel takes a position in this
    // table, not a colour, and both entries must exist by then.
    image.setColorTable({qRgba(255, 255, 255, 0), qRgba(0, 128, 255, 200)});
    image.setPixel(0, 0, 0);
    image.setPixel(1, 0, 1);
    TBitmap32 bmp;
    imagefile::decodeImage(encodeWithQt(image, "PNG"), bmp);
    EXPECT_EQ(pixelsOf(bmp), (std::vector<TColor32>{Color32(255, 255, 255, 0), Color32(0, 128, 255, 200)}));
}

TEST(ImageRead, OtherQtFormatLoadsOpaque)
{
    QImage image(2, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(1, 2, 3));
    image.setPixel(1, 0, qRgb(250, 128, 114));
    TBitmap32 bmp;
    imagefile::decodeImage(encodeWithQt(image, "PPM"), bmp);
    // PPM has no alpha channel, so the expected colours use the default alpha of 255.
    EXPECT_EQ(pixelsOf(bmp), (std::vector<TColor32>{Color32(1, 2, 3), Color32(250, 128, 114)}));
}

TEST(ImageRead, PluginFormatLoadsWithoutAnApplication)
{
    // JPEG comes from a plugin, which Qt finds without an application object.
    if (!QImageReader::supportedImageFormats().contains("jpeg"))
        GTEST_SKIP() << "no JPEG plugin";
    QImage image(4, 4, QImage::Format_RGB32);
    // JPEG is lossy, hence the margin of 4 on each colour channel below. A single flat colour
    // keeps the loss small; alpha is still compared exactly.
    image.fill(qRgb(250, 128, 114));
    TBitmap32 bmp;
    imagefile::decodeImage(encodeWithQt(image, "JPEG"), bmp);
    ASSERT_EQ(bmp.Width(), 4);
    for (TColor32 c : pixelsOf(bmp)) {
        EXPECT_EQ(AlphaComponent(c), 255);
        EXPECT_NEAR(RedComponent(c), 250, 4);
        EXPECT_NEAR(GreenComponent(c), 128, 4);
        EXPECT_NEAR(BlueComponent(c), 114, 4);
    }
}

TEST(ImageRead, PngHeaderTooLargeIsRefusedBeforeDecoding)
{
    // A PNG whose header claims 100000 x 100000 pixels; only the header is needed to refuse it.
    Bytes png = translucentPng();
    // The header data opens with the width in bytes 16 to 19 and the height in bytes 20 to 23.
    const std::size_t ihdr = 16; // signature (8), chunk length (4), "IHDR" (4)
    // PNG numbers are big-endian, so the highest byte goes first: 100000 is 0x000186A0 and is
    // stored as 00, 01, 86, A0.
    for (std::size_t at : {ihdr, ihdr + 4})
        for (int i = 0; i < 4; ++i)
            png[at + std::size_t(i)] = static_cast<std::uint8_t>(100000u >> (24 - 8 * i));
    // The chunk's CRC covers its type and data.
    std::uint32_t crc = 0xFFFFFFFFu;
    // Covers bytes 12 to 28, the four of the type and the 13 of the data. Without a matching
    // checksum the file could be refused as damaged, and the size limit would go untested.
    for (std::size_t i = 12; i < 12 + 4 + 13; ++i) {
        crc ^= png[i];
        // Handles one bit at a time, lowest first. 0u - 1u is all ones and lets the polynomial
        // through; 0u - 0u is zero and leaves a plain shift.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xFFFFFFFFu;
    // The checksum follows the data, at 16 + 13 = 29, and is big-endian as well.
    for (int i = 0; i < 4; ++i)
        png[29 + std::size_t(i)] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));

    TBitmap32 bmp(1, 1);
    try {
        imagefile::decodeImage(png, bmp);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid PNG file: the picture is too large (100000 x 100000)");
    }
    EXPECT_EQ(bmp.Width(), 1);
}

TEST(ImageRead, TruncatedPngFailsAndLeavesTheBitmapAlone)
{
    Bytes png = translucentPng();
    // Half the file still begins with the PNG signature, so it is taken for a PNG and fails while
    // being read, not as an unknown format.
    png.resize(png.size() / 2);
    TBitmap32 bmp(1, 1);
    bmp.Clear(0xCAFEBABEu);
    try {
        imagefile::decodeImage(png, bmp);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        // rfind with position 0 can match at the very start or not at all, so this tests for a
        // prefix. What follows it is left open.
        EXPECT_EQ(std::string(e.what()).rfind("Invalid PNG file: ", 0), 0u) << e.what();
    }
    EXPECT_EQ(pixelsOf(bmp), std::vector<TColor32>{0xCAFEBABEu});
}

TEST(ImageRead, UnknownContentFailsWithTheFixedText)
{
    const std::string text = "These are not the pixels you are looking for.\n";
    TBitmap32 bmp;
    try {
        imagefile::decodeImage(Bytes(text.begin(), text.end()), bmp);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unknown image format");
    }
}

// ---------------------------------------------------------------------------------------------
// Files: the extension picks the first reader, the content decides when it does not fit.

class ImageFileRead : public TempDirTest
{ };

TEST_F(ImageFileRead, ExtensionFirstContentSecond)
{
    const std::vector<TColor32> bmpPixels = {0x40112233u, 0x00445566u};
    struct Case
    {
        const char* name;
        Bytes content;
        std::vector<TColor32> expected;
    };
    const Case cases[] = {
        {"star.bmp", bmpWithAlpha(), bmpPixels},       {"STAR.BMP", bmpWithAlpha(), bmpPixels},
        {"star.png", bmpWithAlpha(), bmpPixels}, // BMP content under a PNG name: still our reader
        {"star.jpg", bmpWithAlpha(), bmpPixels},       {"star", bmpWithAlpha(), bmpPixels},
        {"star.bmp.txt", bmpWithAlpha(), bmpPixels},   {"star.png", translucentPng(), kTranslucent},
        {"other.bmp", translucentPng(), kTranslucent}, // PNG content under a BMP name
        {"other", translucentPng(), kTranslucent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The name star.png occurs twice, first with BMP and later with PNG content, so this write
        // must replace the earlier file.
        writeFile(path(c.name), c.content);
        // A new bitmap for each case, so pixels left from one load cannot pass for the result of
        // the next.
        TBitmap32 bmp;
        ASSERT_NO_THROW(imagefile::loadImageFile(path(c.name), bmp));
        EXPECT_EQ(pixelsOf(bmp), c.expected);
    }
}

TEST_F(ImageFileRead, LoadFromFileReportsTheChange)
{
    writeFile(path("a.bmp"), bmpWithAlpha());
    TBitmap32 bmp;
    int changes = 0;
    // Connected before the load. A load sets both the size and the pixels, yet the listener must
    // hear of it once, not once for each step.
    bmp.OnChange = [&] { ++changes; };
    bmp.LoadFromFile(path("a.bmp"));
    EXPECT_EQ(bmp.Width(), 2);
    EXPECT_EQ(changes, 1);
}

TEST_F(ImageFileRead, TextFileIsUnknownWhateverItsName)
{
    const std::string text = "[Plummer]\nNbr=1000\n";
    // The names cover an extension that is no picture format, two that are, and none at all; the
    // error must not depend on which reader is tried first.
    for (const char* name : {"notes.txt", "notes.png", "notes.bmp", "notes"}) {
        SCOPED_TRACE(name);
        writeFile(path(name), Bytes(text.begin(), text.end()));
        TBitmap32 bmp;
        try {
            imagefile::loadImageFile(path(name), bmp);
            FAIL() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Unknown image format");
        }
    }
}

TEST_F(ImageFileRead, UnopenableFileCarriesTheSystemReason)
{
    struct Case
    {
        std::string file;
        const char* reason;
    };
    writeFile(path("plain"), {1, 2, 3});
    // The second path goes through a regular file as if it were a folder, and the third is the
    // test folder itself.
    const Case cases[] = {
        {path("missing.bmp"), "No such file or directory"},
        {path("plain") + "/inside.bmp", "Not a directory"},
        {dir().string(), "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TBitmap32 bmp(1, 1);
        try {
            imagefile::loadImageFile(c.file, bmp);
            FAIL() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + c.file + "\". " + c.reason);
        }
        // The 1 x 1 bitmap must keep its size when the load fails.
        EXPECT_EQ(bmp.Width(), 1);
    }
}

} // namespace
