// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The PNG writer for pictures: libpng, rows taken from the raster as they are, no row filter.
#pragma once

#include "raster/Bitmap32.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace imagefile {

//! A text kept in the file under a keyword (1 to 79 Latin-1 characters).
struct PngText
{
    std::string key;
    std::string utf8; //!< the text, in UTF-8
};

//! Hands the 8-bit RGB PNG file of src (its colours; alpha is not kept) to write in pieces, with
//! zlib's level (0 to 9) and the texts: compressed Latin-1 texts (zTXt) where every character is
//! Latin-1, compressed international ones (iTXt) otherwise, as readers of either find them.
//! Rows are stored unfiltered: on star fields, noisy or not, that gives smaller files than any
//! filter and spares the time of choosing one per row. Throws std::runtime_error for an empty
//! picture or when libpng refuses, and passes on whatever write throws.
void streamPng(const TBitmap32& src, int level, std::span<const PngText> texts,
               const std::function<void(const std::uint8_t*, std::size_t)>& write);

} // namespace imagefile
