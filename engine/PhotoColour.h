// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The colour of a star from its temperature: the Planck spectrum seen through the CIE 1931 colour
// matching functions, turned into linear sRGB (D65 white).
#pragma once

namespace photo {

//! A colour in linear sRGB, channels in light units (not gamma-encoded).
struct LinearRgb
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
};

//! The lowest and highest temperatures the table holds; others are taken at the nearer end.
inline constexpr double kMinTeff = 1000.0;
inline constexpr double kMaxTeff = 40000.0;
//! The Sun's effective temperature, the unit of the visible luminosity.
inline constexpr double kSunTeff = 5772.0;

//! The CIE 1931 2-degree colour matching functions at wavelength nm (x, y, z in that order).
void cieMatching(double nm, double& x, double& y, double& z) noexcept;

//! Linear sRGB of a black body at teff kelvins per unit of bolometric luminosity, integrated at
//! every nanometre from 360 to 830 nm. The scale makes a body at kSunTeff have luminance
//! (Y = 0.2126 r + 0.7152 g + 0.0722 b) 1, so luminance times the bolometric luminosity in solar
//! units is the visible luminosity in solar units. Channels that fall outside the sRGB gamut
//! (blue of the coolest bodies) are kept negative here; the table clamps them.
[[nodiscard]] LinearRgb blackbodyRgb(double teff) noexcept;

//! blackbodyRgb tabulated once over kMinTeff..kMaxTeff, evenly in log T, negative channels clamped
//! to 0, and read with linear interpolation. Temperatures outside the range (NaN too) are taken
//! at the nearer end (NaN at the cool end).
[[nodiscard]] LinearRgb starColour(double teff) noexcept;

//! The luminance of a linear colour.
[[nodiscard]] inline double luminance(const LinearRgb& c) noexcept
{
    return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
}

} // namespace photo
