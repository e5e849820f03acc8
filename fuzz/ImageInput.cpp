// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
#include "ImageInput.h"

#include "raster/Bitmap32.h"
#include "raster/ImageFile.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace ovixfuzz {
namespace {

//! A fill no decoder produces by chance in every pixel: each pixel differs from its neighbours.
void fillPattern(TBitmap32& bitmap, TColor32 seed)
{
    TColor32* p = bitmap.Bits();
    const std::size_t n = std::size_t(bitmap.Width()) * std::size_t(bitmap.Height());
    for (std::size_t i = 0; i < n; ++i)
        p[i] = seed ^ static_cast<TColor32>(i * 0x9E3779B1u);
}

[[nodiscard]] bool samePixels(const TBitmap32& a, const TBitmap32& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    if (a.Empty())
        return true;
    return std::memcmp(a.Bits(), b.Bits(), std::size_t(a.Width()) * std::size_t(a.Height()) * sizeof(TColor32)) == 0;
}

constexpr std::int64_t kRecheckedPixels = std::int64_t(1) << 20;

void expect(bool condition, const char* what)
{
    if (!condition)
        throw BrokenPromise(what);
}

} // namespace

bool checkImageInput(std::span<const std::uint8_t> data)
{
    // The raster starts with a picture of its own, which a refused file must leave alone.
    TBitmap32 first(3, 2);
    fillPattern(first, 0x5A5A5A5Au);
    TBitmap32 before(3, 2);
    before.Assign(first);
    try {
        imagefile::decodeImage(data, first);
    } catch (const std::runtime_error& e) {
        expect(std::strlen(e.what()) > 0, "a refused image gives an empty message");
        expect(samePixels(first, before), "a refused image changed the raster");
        return false;
    }

    const std::int64_t w = first.Width();
    const std::int64_t h = first.Height();
    expect(w <= imagefile::kMaxImageDimension && h <= imagefile::kMaxImageDimension &&
               w * h <= imagefile::kMaxImagePixels,
           "a decoded image is larger than the limits allow");
    expect((first.Bits() == nullptr) == first.Empty(), "a decoded image's pixel memory does not match its size");

    // Decoding again into a raster already of the right size, filled differently: SetSize keeps
    // that fill, so any pixel the reader forgets to write shows up as a difference. Only for
    // pictures of up to a million pixels: a tiny file may hold a legal picture of tens of millions,
    // which takes seconds under the sanitizers, and the readers' code paths do not depend on size.
    if (w * h > kRecheckedPixels)
        return true;
    TBitmap32 second(first.Width(), first.Height());
    fillPattern(second, 0xA5A5A5A5u);
    try {
        imagefile::decodeImage(data, second);
    } catch (const std::runtime_error&) {
        throw BrokenPromise("an image decoded once was refused the second time");
    }
    expect(samePixels(first, second), "decoding the same image twice gave different pixels");
    return true;
}

} // namespace ovixfuzz
