// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// Helpers shared by the engine tests: temporary sprite folders, tiny BMP files written byte by byte,
// and the door to the engine's private steps.
#pragma once

#include "TempDir.h"
#include "base/Random.h"
#include "engine/globularCluster3D.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

//! Reaches the engine's private operations and members (declared a friend of the class).
struct TGlobularCluster3DTestAccess
{
    static std::int32_t myRandomRange(TGlobularCluster3D& e, std::int32_t a, std::int32_t b)
    {
        return e.myRandomRange(a, b);
    }
    static TColor32 color(TGlobularCluster3D& e, std::int32_t type) { return e.createPixelsColorGlobularCluster(type); }
    static TCartesien rotX(const TGlobularCluster3D& e, const TCartesien& p, std::int32_t a, std::int32_t cx = 0,
                           std::int32_t cy = 0, std::int32_t cz = 0)
    {
        return e.RotateAroundX(p, a, cx, cy, cz);
    }
    static TCartesien rotY(const TGlobularCluster3D& e, const TCartesien& p, std::int32_t a, std::int32_t cx = 0,
                           std::int32_t cy = 0, std::int32_t cz = 0)
    {
        return e.RotateAroundY(p, a, cx, cy, cz);
    }
    static TCartesien rotZ(const TGlobularCluster3D& e, const TCartesien& p, std::int32_t a, std::int32_t cx = 0,
                           std::int32_t cy = 0, std::int32_t cz = 0)
    {
        return e.RotateAroundZ(p, a, cx, cy, cz);
    }
    static void increase(TGlobularCluster3D& e, TBitmap32& b, std::int32_t amount)
    {
        e.IncreaseBrightnessUsingBits(b, amount);
    }
    static void decrease(TGlobularCluster3D& e, TBitmap32& b, std::int32_t amount)
    {
        e.DecreaseBrightnessUsingBits(b, amount);
    }
    static void saturate(TGlobularCluster3D& e, TBitmap32& b, float factor) { e.SaturateColors(b, factor); }
    static const TSpriteList& clusterSprites(const TGlobularCluster3D& e) { return e.clusterSprites; }
};

namespace enginetest {

//! A fresh folder under the system's temporary folder, removed with everything inside it.
using TempDir = testsupport::TempDir;

inline void putLe(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

//! Writes a 24-bit bottom-up BMP with a 40-byte header; pixels are given top row first, as TColor32
//! (alpha ignored: 24-bit images load opaque).
inline void writeBmp24(const std::string& fileName, int w, int h, const std::vector<TColor32>& pixels)
{
    const int rowBytes = (w * 3 + 3) & ~3;
    const auto imageBytes = static_cast<std::uint32_t>(rowBytes * h);
    std::vector<std::uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    putLe(out, 54 + imageBytes, 4);
    putLe(out, 0, 4);
    putLe(out, 54, 4);
    putLe(out, 40, 4);
    putLe(out, static_cast<std::uint32_t>(w), 4);
    putLe(out, static_cast<std::uint32_t>(h), 4);
    putLe(out, 1, 2);
    putLe(out, 24, 2);
    putLe(out, 0, 4); // BI_RGB
    putLe(out, imageBytes, 4);
    putLe(out, 2835, 4);
    putLe(out, 2835, 4);
    putLe(out, 0, 4);
    putLe(out, 0, 4);
    for (int y = h - 1; y >= 0; --y) {
        const std::size_t start = out.size();
        for (int x = 0; x < w; ++x) {
            const TColor32 c = pixels[static_cast<std::size_t>(y * w + x)];
            out.push_back(static_cast<std::uint8_t>(c));
            out.push_back(static_cast<std::uint8_t>(c >> 8));
            out.push_back(static_cast<std::uint8_t>(c >> 16));
        }
        while (out.size() - start < static_cast<std::size_t>(rowBytes))
            out.push_back(0);
    }
    std::ofstream f(fileName, std::ios::binary);
    f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    ASSERT_TRUE(f.good()) << "cannot write " << fileName;
}

//! A w x h BMP whose every pixel has one colour.
inline void writeSolidBmp24(const std::string& fileName, int w, int h, TColor32 color)
{
    writeBmp24(fileName, w, h, std::vector<TColor32>(static_cast<std::size_t>(w * h), color));
}

inline void writeText(const std::string& fileName, const std::string& text)
{
    std::ofstream f(fileName, std::ios::binary);
    f << text;
}

//! An in-memory sprite of one colour.
inline std::shared_ptr<TBitmap32> solidSprite(int w, int h, TColor32 color)
{
    auto b = std::make_shared<TBitmap32>(w, h);
    b->Clear(color);
    return b;
}

//! Every pixel of a raster, row after row.
inline std::vector<TColor32> pixelsOf(const TBitmap32& b)
{
    std::vector<TColor32> v(static_cast<std::size_t>(b.Width()) * static_cast<std::size_t>(b.Height()));
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = b.Bits()[i];
    return v;
}

//! The generator the tests' engines draw from, so that a test seeds it and checks their draws.
inline rng::Generator& testRandom()
{
    static rng::Generator random;
    return random;
}

//! An engine on an empty sprite folder (it loads nothing, so it needs no image reader), its tables
//! built at 1/8 degree. Tests hand it sprites through the public bmpstarsOvix list.
class EngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine = std::make_unique<TGlobularCluster3D>(16, 12, emptyFolder.str());
        engine->useGenerator(testRandom());
        engine->PrecalculeSinCos(0.125);
    }
    void TearDown() override { rng::unpinRandomize(); }

    //! Replaces the stars with these, already turned (both lists get the same records).
    void setStars(const std::vector<TCartesien>& stars)
    {
        engine->TreeDimensionForm = stars;
        engine->TreeDimensionFormRotated = stars;
    }

    TempDir emptyFolder;
    std::unique_ptr<TGlobularCluster3D> engine;
};

} // namespace enginetest
