// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The picture comparison the tests share: what it reports, and the two pictures it keeps for a
// person to look at when a comparison fails.
#include "PictureCompare.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

namespace {

const std::filesystem::path kOutput = OVIX_TEST_OUTPUT_DIR;

std::unique_ptr<TBitmap32> picture(int w, int h, TColor32 fill)
{
    auto b = std::make_unique<TBitmap32>(w, h);
    b->Clear(fill);
    return b;
}

bool samePixels(const TBitmap32& a, const TBitmap32& b)
{
    return a.Width() == b.Width() && a.Height() == b.Height() &&
        std::equal(a.Bits(), a.Bits() + a.Width() * a.Height(), b.Bits());
}

TEST(PictureCompare, EqualPicturesPassAndKeepNothing)
{
    std::filesystem::remove_all(kOutput / "equal.actual.bmp");
    const auto a = picture(5, 4, Color32(10, 20, 30));
    EXPECT_EQ(testsupport::pictureMismatch(*a, *picture(5, 4, Color32(10, 20, 30)), "equal"), "");
    EXPECT_EQ(testsupport::pictureMismatch(TBitmap32(), TBitmap32(), "equal"), "");
    EXPECT_FALSE(std::filesystem::exists(kOutput / "equal.actual.bmp"));
    EXPECT_SAME_PICTURE(*a, *a);
}

TEST(PictureCompare, MismatchNamesTheFirstPixelAndKeepsBothPictures)
{
    const auto expected = picture(4, 3, Color32(10, 20, 30));
    const auto actual = picture(4, 3, Color32(10, 20, 30));
    actual->SetPixel(3, 2, Color32(1, 2, 3));
    actual->SetPixel(2, 1, Color32(0xAB, 0xCD, 0xEF));

    const std::string message = testsupport::pictureMismatch(*actual, *expected, "two pixels/off");
    EXPECT_NE(message.find("2 of 12 pixels differ; the first at (2, 1): actual 0xFFABCDEF, expected 0xFF0A141E"),
              std::string::npos)
        << message;
    const std::filesystem::path actualFile = kOutput / "two_pixels_off.actual.bmp";
    const std::filesystem::path expectedFile = kOutput / "two_pixels_off.expected.bmp";
    EXPECT_NE(message.find(actualFile.string()), std::string::npos) << message;
    EXPECT_NE(message.find(expectedFile.string()), std::string::npos) << message;

    TBitmap32 back;
    back.LoadFromFile(actualFile.string());
    EXPECT_TRUE(samePixels(back, *actual));
    back.LoadFromFile(expectedFile.string());
    EXPECT_TRUE(samePixels(back, *expected));
}

TEST(PictureCompare, MismatchOfSizeIsToldAsSuch)
{
    const std::string message =
        testsupport::pictureMismatch(*picture(3, 2, clBlack32), *picture(2, 3, clBlack32), "sizes");
    EXPECT_EQ(message.rfind("the pictures differ in size: actual 3x2, expected 2x3\n", 0), 0u) << message;
    EXPECT_TRUE(std::filesystem::exists(kOutput / "sizes.actual.bmp"));
    EXPECT_TRUE(std::filesystem::exists(kOutput / "sizes.expected.bmp"));
}

TEST(PictureCompare, TheCheckFailsWithTheMessage)
{
    const auto a = picture(2, 2, clBlack32);
    const auto b = picture(2, 2, Color32(0, 0, 1));
    EXPECT_NONFATAL_FAILURE(EXPECT_SAME_PICTURE(*a, *b), "4 of 4 pixels differ; the first at (0, 0)");
}

} // namespace
