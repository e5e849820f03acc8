// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The PNG writer: what readers get back, the texts kept in the file, and failures passed on.
#include "raster/PngCodec.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string pngOf(const TBitmap32& picture, int level, const std::vector<imagefile::PngText>& texts = {})
{
    std::string bytes;
    imagefile::streamPng(picture, level, texts, [&](const std::uint8_t* p, std::size_t n) {
        bytes.append(reinterpret_cast<const char*>(p), n);
    });
    return bytes;
}

//! Every pixel different, alpha varying too (the file keeps none of it).
void fillSample(TBitmap32& b, int w, int h)
{
    b.SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y, Color32((x * 37 + y) & 0xFF, (y * 11 + 3 * x) & 0xFF, (x ^ y) & 0xFF, (x * y) & 0xFF));
}

} // namespace

TEST(PngWrite, ReadersGetTheColoursBackAtEveryLevel)
{
    TBitmap32 picture;
    fillSample(picture, 37, 23); // rows of an odd length
    for (const int level : {0, 1, 6, 9, -3, 12}) {
        SCOPED_TRACE(level);
        const std::string bytes = pngOf(picture, level);
        QImage back;
        ASSERT_TRUE(back.loadFromData(QByteArray::fromStdString(bytes), "PNG"));
        EXPECT_EQ(back.format(), QImage::Format_RGB32); // 8-bit RGB, no alpha
        ASSERT_EQ(back.size(), QSize(37, 23));
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x)
                ASSERT_EQ(back.pixel(x, y), picture.Pixel(x, y) | 0xFF000000u) << x << ", " << y;
    }
}

TEST(PngWrite, TextsAreReadBackWhateverTheirCharacters)
{
    const std::vector<imagefile::PngText> texts = {
        {"ovix-recipe", R"({"stars": 100000, "name": "amas été"})"},  // Latin-1: zTXt
        {"comment", "\xe6\x98\x9f\xe5\x9b\xa2 \xe2\x98\x85 cluster"}, // beyond Latin-1: iTXt
        {"short", "x"}};
    TBitmap32 picture;
    fillSample(picture, 4, 3);
    const QByteArray bytes = QByteArray::fromStdString(pngOf(picture, 1, texts));
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, "PNG");
    for (const auto& t : texts)
        EXPECT_EQ(reader.text(QString::fromStdString(t.key)), QString::fromUtf8(t.utf8.c_str())) << t.key;
    EXPECT_TRUE(bytes.contains("zTXtovix-recipe"));
    EXPECT_TRUE(bytes.contains("iTXtcomment"));
}

TEST(PngWrite, FailuresArePassedOnAndEmptyPicturesRefused)
{
    TBitmap32 picture;
    fillSample(picture, 300, 200);
    int calls = 0;
    try {
        imagefile::streamPng(picture, 1, {}, [&](const std::uint8_t*, std::size_t) {
            if (++calls == 2)
                throw std::runtime_error("Cannot write file \"x.png\". No space left on device");
        });
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Cannot write file \"x.png\". No space left on device");
    }
    EXPECT_EQ(calls, 2); // nothing written after the failure

    for (const auto& [w, h] : {std::pair{0, 0}, std::pair{0, 5}, std::pair{5, 0}}) {
        const TBitmap32 empty(w, h);
        EXPECT_THROW(pngOf(empty, 1), std::runtime_error) << w << " x " << h;
    }
}
