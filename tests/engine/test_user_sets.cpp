// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// Star sets that people make or find themselves: translucent pictures, 32-bit BMP files whose alpha
// bytes are unused, stray system files in the folder, and files the readers refuse.
#include "EngineTestSupport.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>

using enginetest::EngineTest;
using enginetest::pixelsOf;
using enginetest::putLe;
using enginetest::TempDir;
using enginetest::writeBmp24;
using enginetest::writeSolidBmp24;
using enginetest::writeText;

namespace {

//! A straight (not premultiplied) ARGB pixel, the way picture files hold them.
struct Argb
{
    int r;
    int g;
    int b;
    int a;
};

//! Writes a PNG; pixels are given top row first.
void writePng(const std::string& fileName, int w, int h, const std::vector<Argb>& pixels)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Argb& p = pixels[static_cast<std::size_t>(y * w + x)];
            image.setPixel(x, y, qRgba(p.r, p.g, p.b, p.a));
        }
    ASSERT_TRUE(image.save(QString::fromStdString(fileName), "PNG")) << fileName;
}

//! Writes a 32-bit BMP with a version-5 information header whose alpha mask is 0, each pixel's
//! fourth byte as given: what some painting programs write, alpha bytes unused and left at 0.
void writeBmp32V5(const std::string& fileName, int w, int h, const std::vector<Argb>& pixels)
{
    const auto imageBytes = static_cast<std::uint32_t>(w * h * 4);
    std::vector<std::uint8_t> out{'B', 'M'};
    putLe(out, 14 + 124 + imageBytes, 4);
    putLe(out, 0, 4);
    putLe(out, 14 + 124, 4);
    putLe(out, 124, 4);
    putLe(out, static_cast<std::uint32_t>(w), 4);
    putLe(out, static_cast<std::uint32_t>(h), 4);
    putLe(out, 1, 2);
    putLe(out, 32, 2);
    putLe(out, 3, 4); // bit fields
    putLe(out, imageBytes, 4);
    putLe(out, 2835, 4);
    putLe(out, 2835, 4);
    putLe(out, 0, 4);
    putLe(out, 0, 4);
    for (const std::uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0u})
        putLe(out, mask, 4);
    putLe(out, 0x73524742, 4); // sRGB
    out.resize(14 + 124, 0);   // end points, gamma, intent, profile: all 0
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            const Argb& p = pixels[static_cast<std::size_t>(y * w + x)];
            for (const int v : {p.b, p.g, p.r, p.a})
                out.push_back(static_cast<std::uint8_t>(v));
        }
    std::ofstream f(fileName, std::ios::binary);
    f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    ASSERT_TRUE(f.good()) << fileName;
}

//! The same pixels as TColor32, alpha ignored, for a 24-bit file.
std::vector<TColor32> opaqueOf(const std::vector<Argb>& pixels)
{
    std::vector<TColor32> out;
    for (const Argb& p : pixels)
        out.push_back(Color32(p.r, p.g, p.b));
    return out;
}

//! A round star of side `size` the way star brushes are drawn: one colour everywhere, the shape
//! in the alpha, falling from 255 at the centre to 0 at the edge; the corners are fully
//! transparent and hold a colour nobody should see.
std::vector<Argb> brushStar(int size, Argb colour)
{
    std::vector<Argb> pixels;
    const double c = (size - 1) / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double r = std::sqrt((x - c) * (x - c) + (y - c) * (y - c)) / (c + 0.5);
            const double fall = std::max(0.0, 1.0 - r);
            const int a = static_cast<int>(std::lround(255.0 * fall * fall));
            pixels.push_back(a == 0 ? Argb{255, 0, 255, 0} : Argb{colour.r, colour.g, colour.b, a});
        }
    return pixels;
}

//! What an image viewer shows for these pixels on black, rounded: the star made opaque by hand.
std::vector<Argb> composedByHand(const std::vector<Argb>& pixels)
{
    std::vector<Argb> out;
    for (const Argb& p : pixels) {
        const auto times = [&p](int c) { return static_cast<int>(std::lround(c * p.a / 255.0)); };
        out.push_back({times(p.r), times(p.g), times(p.b), 255});
    }
    return out;
}

//! Number of pixels brighter than the black sky, and their mean brightness (mean of R, G, B).
struct Lit
{
    long pixels = 0;
    double meanBrightness = 0.0;
};

Lit litOf(const std::vector<TColor32>& picture)
{
    Lit lit;
    double sum = 0.0;
    for (const TColor32 c : picture) {
        const int light = static_cast<int>(((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF));
        if (light > 0) {
            ++lit.pixels;
            sum += light / 3.0;
        }
    }
    lit.meanBrightness = lit.pixels > 0 ? sum / static_cast<double>(lit.pixels) : 0.0;
    return lit;
}

// ---------------------------------------------------------------------------------------------
// Alpha
// ---------------------------------------------------------------------------------------------

TEST_F(EngineTest, TranslucentSpritesAreComposedOverBlackWhenASetLoads)
{
    // One pixel per case: what the file holds and what the set holds. Each channel times alpha /
    // 255 is rounded to the nearest (no product falls on a half); the transparent pixel becomes
    // the black sky whatever colour it hides.
    struct Case
    {
        Argb file;
        TColor32 loaded;
    };
    const Case cases[] = {
        {{255, 255, 255, 255}, Color32(255, 255, 255)},
        {{200, 100, 50, 77}, Color32(60, 30, 15)},
        {{255, 255, 255, 128}, Color32(128, 128, 128)},
        {{1, 1, 1, 128}, Color32(1, 1, 1)}, // 0.502
        {{1, 1, 1, 127}, Color32(0, 0, 0)}, // 0.498
        {{255, 0, 255, 0}, clBlack32},
        {{0, 0, 0, 0}, clBlack32},
    };
    std::vector<Argb> pixels;
    for (const Case& c : cases)
        pixels.push_back(c.file);
    TempDir set;
    writePng(set.file("star.png"), static_cast<int>(pixels.size()), 1, pixels);

    // The general reader keeps alpha as read; only the set loader composes.
    TBitmap32 asRead;
    asRead.LoadFromFile(set.file("star.png"));
    EXPECT_EQ(asRead.Pixel(1, 0), Color32(200, 100, 50, 77));

    engine->loadStarsOvix(set.str());
    engine->loadStarsAvantPlanType1(set.str());
    for (const TSpriteList* list : {&engine->bmpstarsOvix, &engine->bmpstarsAvantPlanType1}) {
        ASSERT_EQ(list->size(), 1u);
        for (std::size_t i = 0; i < std::size(cases); ++i)
            EXPECT_EQ(list->front()->Pixel(static_cast<int>(i), 0), cases[i].loaded) << "case " << i;
    }

    // A brightness change reloads through the same door.
    engine->setBmpOvixFullPath(set.str());
    engine->ChangeOvixStarsIncreaseBrightness(10);
    EXPECT_EQ(engine->bmpstarsOvix.front()->Pixel(1, 0), Color32(70, 40, 0));
}

TEST_F(EngineTest, OpaqueAndAlphaFreeSpritesKeepTheirColours)
{
    const std::vector<Argb> colours{{200, 100, 50, 0}, {0, 0, 0, 0}, {1, 2, 3, 0}, {255, 255, 255, 0}};
    TempDir set;
    // A version-5 BMP whose alpha bytes are all 0 is taken as opaque, its colours as stored.
    writeBmp32V5(set.file("a-unused-alpha.bmp"), 4, 1, colours);
    // An opaque PNG and a 24-bit BMP load bit for bit as the general reader reads them.
    std::vector<Argb> opaque = colours;
    for (Argb& p : opaque)
        p.a = 255;
    writePng(set.file("b-opaque.png"), 4, 1, opaque);
    writeBmp24(set.file("c-plain.bmp"), 4, 1, opaqueOf(colours));

    TBitmap32 asRead;
    asRead.LoadFromFile(set.file("a-unused-alpha.bmp"));
    EXPECT_EQ(asRead.Pixel(0, 0), Color32(200, 100, 50, 0)) << "the general reader keeps alpha as read";

    engine->loadStarsAvantPlanType1(set.str());
    ASSERT_EQ(engine->bmpstarsAvantPlanType1.size(), 3u);
    for (const auto& sprite : engine->bmpstarsAvantPlanType1)
        EXPECT_EQ(pixelsOf(*sprite), opaqueOf(colours));
}

TEST_F(EngineTest, UsersOwnSetsDrawAClusterAsTheirPicturesLook)
{
    // Three star brushes of the shipped grey set's sizes, and the same stars made opaque by hand.
    // Left translucent, the brushes lit one pixel in thirteen of what their opaque twins light
    // (only the fully opaque centres beat the opaque black sky), and the alpha-free BMP set lit none.
    const Argb colours[] = {{255, 255, 255, 255}, {255, 240, 200, 255}, {200, 220, 255, 255}};
    const int sizes[] = {9, 11, 13};
    TempDir brushes;
    TempDir alphaFree;
    TempDir byHand;
    for (int k = 0; k < 3; ++k) {
        const std::string name = "star" + std::to_string(k);
        const std::vector<Argb> star = brushStar(sizes[k], colours[k]);
        writePng(brushes.file(name + ".png"), sizes[k], sizes[k], star);
        std::vector<Argb> unusedAlpha = composedByHand(star);
        for (Argb& p : unusedAlpha)
            p.a = 0;
        writeBmp32V5(alphaFree.file(name + ".bmp"), sizes[k], sizes[k], unusedAlpha);
        writeBmp24(byHand.file(name + ".bmp"), sizes[k], sizes[k], opaqueOf(composedByHand(star)));
    }

    engine->setCanvasDimension(640, 480);
    const auto draw = [&](const TempDir& set) {
        engine->loadStarsOvix(set.str());
        rng::pinRandomizeForTests(11); // the same stars with the same sprite indices each time
        engine->create3DGlobularClusterWithPlummerModel(0, 20000, 13, 0.66, maPlummer);
        engine->Rotate(0, 0, 0);
        TBitmap32 picture(640, 480);
        engine->DrawRotatedGlobularClusterWithStars(picture, 320, 240, 8.0f);
        return pixelsOf(picture);
    };
    const std::vector<TColor32> expected = draw(byHand);
    const Lit expectedLit = litOf(expected);
    ASSERT_GT(expectedLit.pixels, 20000);

    for (const TempDir* set : {&brushes, &alphaFree}) {
        SCOPED_TRACE(set->str());
        const std::vector<TColor32> picture = draw(*set);
        const Lit lit = litOf(picture);
        EXPECT_EQ(lit.pixels, expectedLit.pixels);
        EXPECT_DOUBLE_EQ(lit.meanBrightness, expectedLit.meanBrightness);
        EXPECT_TRUE(picture == expected) << "the pictures differ";
    }
}

TEST_F(EngineTest, TransparentCornersOfAForegroundSpriteTakeTheNoise)
{
    // A star brush with fully transparent corners, stamped on the black sky and then given noise
    // of deviation 0: every pixel of the sky, the corners included, must take the noise's grey.
    // Kept transparent, a corner would replace the sky with $00000000 and escape the noise.
    const int size = 9;
    const std::vector<Argb> star = brushStar(size, {255, 255, 255, 255});
    ASSERT_EQ(star.front().a, 0);
    TempDir set;
    writePng(set.file("brush.png"), size, size, star);
    engine->loadStarsAvantPlanType1(set.str());

    // One pixel more than the sprite each way: the only place it can go is (0, 0).
    engine->setCanvasDimension(size + 1, size + 1);
    engine->bmpWorking.Clear(clBlack32);
    TBitmap32 picture(size + 1, size + 1);
    engine->DrawAvantPlanStars(picture, 1);
    engine->addGaussianNoise(picture, 16.0, 0.0, false);

    const std::vector<Argb> seen = composedByHand(star);
    int skyPixels = 0;
    for (int y = 0; y < size + 1; ++y)
        for (int x = 0; x < size + 1; ++x) {
            const bool inSprite = x < size && y < size;
            const Argb s = inSprite ? seen[static_cast<std::size_t>(y * size + x)] : Argb{0, 0, 0, 255};
            const bool sky = s.r == 0 && s.g == 0 && s.b == 0;
            skyPixels += sky ? 1 : 0;
            EXPECT_EQ(picture.Pixel(x, y), sky ? Color32(16, 16, 16) : Color32(s.r, s.g, s.b))
                << "(" << x << ", " << y << ")";
        }
    EXPECT_GT(skyPixels, 2 * size + 1 + 4) << "the corners hold sky";
}

// ---------------------------------------------------------------------------------------------
// Files in a set folder that are not sprites
// ---------------------------------------------------------------------------------------------

TEST_F(EngineTest, StraySystemFilesInASetFolderArePassedOver)
{
    // Each holds text, which no reader accepts: any of them read as a sprite fails the set.
    const char* const stray[] = {"Thumbs.db", "thumbs.db",      "THUMBS.DB",  "desktop.ini", "Desktop.ini",
                                 ".DS_Store", "._etoile01.bmp", ".directory", ".hidden.bmp"};
    for (const char* name : stray) {
        SCOPED_TRACE(name);
        TempDir set;
        writeSolidBmp24(set.file("etoile01.bmp"), 3, 3, Color32(90, 90, 90));
        writeText(set.file(name), "not an image\n");
        engine->loadStarsOvix(set.str());
        engine->loadStarsAvantPlanType1(set.str());
        EXPECT_EQ(engine->bmpstarsOvix.size(), 1u);
        EXPECT_EQ(engine->bmpstarsAvantPlanType1.size(), 1u);
    }

    // Names that only look like them are read, and fail the set as any other file that is not a
    // picture does; the message names the file.
    for (const char* name : {"Thumbs.db.txt", "myThumbs.db", "desktop.ini~", "notes.txt", "Thumbs"}) {
        SCOPED_TRACE(name);
        TempDir set;
        writeSolidBmp24(set.file("etoile01.bmp"), 3, 3, Color32(90, 90, 90));
        writeText(set.file(name), "not an image\n");
        try {
            engine->loadStarsOvix(set.str());
            ADD_FAILURE() << "the set loaded";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), set.file(name) + ": Unknown image format");
        }
    }
}

TEST_F(EngineTest, AFileThatFailsASetIsNamedInTheError)
{
    // A BMP cut short: the reader's own text stays, behind the file's name.
    TempDir set;
    writeSolidBmp24(set.file("a.bmp"), 3, 3, Color32(1, 1, 1));
    writeSolidBmp24(set.file("b-cut.bmp"), 3, 3, Color32(1, 1, 1));
    std::filesystem::resize_file(set.file("b-cut.bmp"), 60);
    try {
        engine->loadStarsAvantPlanType1(set.str());
        ADD_FAILURE() << "the set loaded";
    } catch (const std::runtime_error& e) {
        const std::string what = e.what();
        EXPECT_EQ(what.rfind(set.file("b-cut.bmp") + ": Invalid BMP file: the pixel data is truncated", 0), 0u) << what;
    }

    // An error that names the file already is passed on as it is: every read of /proc/self/mem
    // at offset 0 fails, even for root.
    if (!std::filesystem::exists("/proc/self/mem"))
        GTEST_SKIP() << "no /proc on this system";
    std::filesystem::remove(set.file("b-cut.bmp"));
    std::filesystem::create_symlink("/proc/self/mem", set.path() / "c-mem.bmp");
    try {
        engine->loadStarsAvantPlanType1(set.str());
        ADD_FAILURE() << "the set loaded";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot read file \"" + set.file("c-mem.bmp") + "\". Input/output error");
    }
}

} // namespace
