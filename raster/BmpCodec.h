// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The BMP reader and writer behind imagefile::decodeImage and imagefile::saveBmpFile.
#pragma once

#include "raster/Bitmap32.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace imagefile::bmp {

//! Size of the file header plus the version-4 information header we write: pixels start here.
inline constexpr std::size_t kWrittenHeaderSize = 14 + 108;

//! True when data starts with the "BM" signature of a BMP file.
[[nodiscard]] bool hasSignature(std::span<const std::uint8_t> data) noexcept;

//! Decodes a BMP file (it must start with "BM") into dst. Reads 1, 4 and 8-bit palette pictures,
//! run-length encoded or not, 16-bit, 24-bit and 32-bit pictures, plain or with bit-field masks,
//! bottom-up or top-down, with the core, basic, version-2 to version-5 and OS/2 headers. Throws
//! std::runtime_error ("Invalid BMP file: ...") for a truncated or inconsistent file; checks every
//! size before it allocates, and leaves dst unchanged on failure.
void decode(std::span<const std::uint8_t> data, TBitmap32& dst);

//! The 122 bytes that precede the pixels of a width x height 32-bit file we write. Throws
//! std::runtime_error when the picture is too large for the format's 32-bit size fields.
[[nodiscard]] std::array<std::uint8_t, kWrittenHeaderSize> writtenHeader(int width, int height);

//! Stores one raster row as BMP pixels (blue, green, red, alpha per pixel) at out, which holds
//! width * 4 bytes; with opaque, every alpha byte is written as 255 and the colours as they are.
void storeRow(const TColor32* row, int width, std::uint8_t* out, bool opaque = false) noexcept;

} // namespace imagefile::bmp
