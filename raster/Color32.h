// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// Packed 32-bit colours and their conversions.
#pragma once

#include <cstdint>

//! A packed colour: [AAAAAAAA][RRRRRRRR][GGGGGGGG][BBBBBBBB], alpha in the top byte.
using TColor32 = std::uint32_t;

//! Opaque black, the sky of every freshly drawn picture.
inline constexpr TColor32 clBlack32 = 0xFF000000u;

//! Packs red, green, blue and alpha (each 0..255; higher bits are dropped) into one colour.
[[nodiscard]] constexpr TColor32 Color32(int r, int g, int b, int a = 255) noexcept
{
    return (static_cast<TColor32>(a & 0xFF) << 24) | (static_cast<TColor32>(r & 0xFF) << 16) |
        (static_cast<TColor32>(g & 0xFF) << 8) | static_cast<TColor32>(b & 0xFF);
}

//! The four channels of a packed colour.
[[nodiscard]] constexpr int AlphaComponent(TColor32 c) noexcept
{
    return static_cast<int>(c >> 24);
}
[[nodiscard]] constexpr int RedComponent(TColor32 c) noexcept
{
    return static_cast<int>((c >> 16) & 0xFF);
}
[[nodiscard]] constexpr int GreenComponent(TColor32 c) noexcept
{
    return static_cast<int>((c >> 8) & 0xFF);
}
[[nodiscard]] constexpr int BlueComponent(TColor32 c) noexcept
{
    return static_cast<int>(c & 0xFF);
}

//! Hexcone conversion: H, S and V each in 0..1 (V = max / 255, S = (max - min) / max, 0 for black).
void RGBToHSV(TColor32 color, float& H, float& S, float& V) noexcept;

//! The inverse of RGBToHSV, with the given alpha (0..255). H wraps into 0..1, S and V are clamped.
[[nodiscard]] TColor32 HSVtoRGB(float H, float S, float V, int A = 255) noexcept;
