// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
#include "raster/Color32.h"

#include "raster/Rounding.h"

#include <algorithm>
#include <cmath>

void RGBToHSV(TColor32 color, float& H, float& S, float& V) noexcept
{
    const int r = RedComponent(color);
    const int g = GreenComponent(color);
    const int b = BlueComponent(color);
    const int maxc = std::max({r, g, b});
    const int minc = std::min({r, g, b});
    const int delta = maxc - minc;

    V = static_cast<float>(maxc / 255.0);
    if (maxc == 0 || delta == 0) {
        // Black and greys have no saturation and, by convention, hue 0.
        S = 0.0f;
        H = 0.0f;
        return;
    }
    S = static_cast<float>(static_cast<double>(delta) / maxc);

    double h; // in sixths of a turn
    if (r == maxc)
        h = static_cast<double>(g - b) / delta;
    else if (g == maxc)
        h = 2.0 + static_cast<double>(b - r) / delta;
    else
        h = 4.0 + static_cast<double>(r - g) / delta;
    h /= 6.0;
    if (h < 0.0)
        h += 1.0;
    H = static_cast<float>(h);
}

TColor32 HSVtoRGB(float H, float S, float V, int A) noexcept
{
    double h = static_cast<double>(H);
    double s = std::clamp(static_cast<double>(S), 0.0, 1.0);
    double v = std::clamp(static_cast<double>(V), 0.0, 1.0);
    if (!std::isfinite(h))
        h = 0.0;
    if (std::isnan(s))
        s = 0.0;
    if (std::isnan(v))
        v = 0.0;
    h -= std::floor(h); // wrap into [0, 1]; see below for 1 itself

    double r = v;
    double g = v;
    double b = v;
    if (s > 0.0) {
        double h6 = h * 6.0;
        // A hue a hair below 0 wraps to exactly 1.0 in double precision: that is red, the start of
        // sector 0 with no fraction, so the fraction must be reset along with the sector.
        if (h6 >= 6.0)
            h6 = 0.0;
        const double sector = std::floor(h6);
        const double f = h6 - sector;
        const double p = v * (1.0 - s);
        const double q = v * (1.0 - s * f);
        const double t = v * (1.0 - s * (1.0 - f));
        switch (static_cast<int>(sector)) {
        case 0:
            r = v;
            g = t;
            b = p;
            break;
        case 1:
            r = q;
            g = v;
            b = p;
            break;
        case 2:
            r = p;
            g = v;
            b = t;
            break;
        case 3:
            r = p;
            g = q;
            b = v;
            break;
        case 4:
            r = t;
            g = p;
            b = v;
            break;
        default:
            r = v;
            g = p;
            b = q;
            break;
        }
    }
    return Color32(roundClampByte(r * 255.0), roundClampByte(g * 255.0), roundClampByte(b * 255.0),
                   std::clamp(A, 0, 255));
}
