// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// Builds small BMP files byte by byte for the reader's tests.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace testbmp {

using Bytes = std::vector<std::uint8_t>;

inline void putU16(Bytes& b, std::size_t at, std::uint32_t v)
{
    if (b.size() < at + 2)
        b.resize(at + 2);
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

inline void putU32(Bytes& b, std::size_t at, std::uint32_t v)
{
    if (b.size() < at + 4)
        b.resize(at + 4);
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

//! What goes into a test file. Rows are given as stored, first stored row first, without their
//! padding: the builder pads each to 4 bytes with 0xEE, so a reader that ignores the padding
//! reads visibly wrong pixels.
struct Recipe
{
    std::uint32_t headerSize = 40;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 24;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;
    std::vector<std::uint32_t> masks; //!< red, green, blue (, alpha), from file offset 54 on
    Bytes palette;                    //!< raw entries, right after the headers and masks
    std::vector<Bytes> rows;
    bool padRows = true;
    std::optional<std::uint32_t> pixelOffset; //!< overrides the true offset
};

inline Bytes build(const Recipe& s)
{
    Bytes b(14 + s.headerSize, 0);
    b[0] = 'B';
    b[1] = 'M';
    putU32(b, 14, s.headerSize);
    if (s.headerSize == 12) {
        putU16(b, 18, static_cast<std::uint32_t>(s.width));
        putU16(b, 20, static_cast<std::uint32_t>(s.height));
        putU16(b, 22, s.planes);
        putU16(b, 24, s.bitCount);
    } else {
        putU32(b, 18, static_cast<std::uint32_t>(s.width));
        putU32(b, 22, static_cast<std::uint32_t>(s.height));
        putU16(b, 26, s.planes);
        putU16(b, 28, s.bitCount);
        putU32(b, 30, s.compression);
        putU32(b, 46, s.coloursUsed);
    }
    for (std::size_t i = 0; i < s.masks.size(); ++i)
        putU32(b, 54 + 4 * i, s.masks[i]);
    b.insert(b.end(), s.palette.begin(), s.palette.end());
    const std::size_t offset = b.size();
    for (const Bytes& row : s.rows) {
        b.insert(b.end(), row.begin(), row.end());
        if (s.padRows)
            while ((b.size() - offset) % 4 != 0)
                b.push_back(0xEE);
    }
    putU32(b, 2, static_cast<std::uint32_t>(b.size()));
    putU32(b, 10, s.pixelOffset.value_or(static_cast<std::uint32_t>(offset)));
    return b;
}

} // namespace testbmp
