// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The colour of a star from its temperature.
#include "engine/PhotoColour.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace photo {

namespace {

//! One lobe of the piecewise Gaussian fit: a Gaussian of width below the peak and another above.
double lobe(double x, double mu, double sigmaBelow, double sigmaAbove) noexcept
{
    const double t = (x - mu) / (x < mu ? sigmaBelow : sigmaAbove);
    return std::exp(-0.5 * t * t);
}

//! Planck's law per unit wavelength, up to a constant factor: lambda^-5 / (exp(c2 / (lambda T)) - 1),
//! lambda in nm. c2 = h c / k in nm K.
constexpr double kC2 = 1.438777e7;
double planck(double nm, double teff) noexcept
{
    const double l5 = nm * nm * nm * nm * nm;
    return 1.0 / (l5 * std::expm1(kC2 / (nm * teff)));
}

//! The same spectrum integrated over every wavelength: (T / c2)^4 * pi^4 / 15.
double planckTotal(double teff) noexcept
{
    const double u = teff / kC2;
    const double pi2 = 9.869604401089358;
    return u * u * u * u * pi2 * pi2 / 15.0;
}

LinearRgb unscaledRgb(double teff) noexcept
{
    double X = 0.0;
    double Y = 0.0;
    double Z = 0.0;
    // The matching functions are below 1e-4 of their peaks outside 360..830 nm.
    for (int nm = 360; nm <= 830; ++nm) {
        double x = 0.0;
        double y = 0.0;
        double z = 0.0;
        cieMatching(nm, x, y, z);
        const double p = planck(nm, teff);
        X += p * x;
        Y += p * y;
        Z += p * z;
    }
    const double total = planckTotal(teff);
    X /= total;
    Y /= total;
    Z /= total;
    // XYZ to linear sRGB, the D65 matrix of IEC 61966-2-1.
    LinearRgb c;
    c.r = static_cast<float>(3.2406 * X - 1.5372 * Y - 0.4986 * Z);
    c.g = static_cast<float>(-0.9689 * X + 1.8758 * Y + 0.0415 * Z);
    c.b = static_cast<float>(0.0557 * X - 0.2040 * Y + 1.0570 * Z);
    return c;
}

constexpr std::size_t kTableSize = 1024;

struct Table
{
    std::array<LinearRgb, kTableSize> entries;
    double logMin = std::log(kMinTeff);
    double step = (std::log(kMaxTeff) - std::log(kMinTeff)) / static_cast<double>(kTableSize - 1);

    Table() noexcept
    {
        for (std::size_t i = 0; i < kTableSize; ++i) {
            LinearRgb c = blackbodyRgb(std::exp(logMin + step * static_cast<double>(i)));
            c.r = c.r > 0.0f ? c.r : 0.0f;
            c.g = c.g > 0.0f ? c.g : 0.0f;
            c.b = c.b > 0.0f ? c.b : 0.0f;
            entries[i] = c;
        }
    }
};

} // namespace

void cieMatching(double nm, double& x, double& y, double& z) noexcept
{
    // The multi-lobe fit of Wyman, Sloan and Shirley, "Simple analytic approximations to the CIE XYZ
    // color matching functions", Journal of Computer Graphics Techniques 2(2), 2013: within a few
    // per cent of the tabulated 1931 2-degree functions, far closer than a star's colour needs.
    x = 1.056 * lobe(nm, 599.8, 37.9, 31.0) + 0.362 * lobe(nm, 442.0, 16.0, 26.7) - 0.065 * lobe(nm, 501.1, 20.4, 26.2);
    y = 0.821 * lobe(nm, 568.8, 46.9, 40.5) + 0.286 * lobe(nm, 530.9, 16.3, 31.1);
    z = 1.217 * lobe(nm, 437.0, 11.8, 36.0) + 0.681 * lobe(nm, 459.0, 26.0, 13.8);
}

LinearRgb blackbodyRgb(double teff) noexcept
{
    static const double sunLuminance = luminance(unscaledRgb(kSunTeff));
    LinearRgb c = unscaledRgb(teff);
    const auto k = static_cast<float>(1.0 / sunLuminance);
    c.r *= k;
    c.g *= k;
    c.b *= k;
    return c;
}

LinearRgb starColour(double teff) noexcept
{
    static const Table table;
    if (!(teff > kMinTeff))
        return table.entries.front();
    if (!(teff < kMaxTeff))
        return table.entries.back();
    const double at = (std::log(teff) - table.logMin) / table.step; // within [0, kTableSize - 1)
    auto i = static_cast<std::size_t>(at);
    if (i >= kTableSize - 1)
        i = kTableSize - 2;
    const auto f = static_cast<float>(at - static_cast<double>(i));
    const LinearRgb& a = table.entries[i];
    const LinearRgb& b = table.entries[i + 1];
    return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f};
}

} // namespace photo
