// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The telescope's star image.
//
// The Moffat profile (Moffat 1969, A&A 3, 455) fits the images of stars seen through the
// atmosphere better than a Gaussian: its wings fall as a power of the radius, so a bright star
// keeps a halo. Each pixel's share is the profile's integral over the pixel. The integrals come
// from one table of cells an eighth of a pixel wide (each cell the mean of four samples), summed
// into a running two-dimensional total, so that any pixel at any of the eight phases is the sum
// of exactly eight by eight cells, read in four look-ups.
#include "engine/PhotoPsf.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace photo {

PhotoPsf::PhotoPsf(double fwhm, double beta) : width(fwhm), shape(beta)
{
    if (!(fwhm >= 0.5 && fwhm <= 30.0) || !(beta >= 1.5 && beta <= 10.0))
        throw std::invalid_argument("Photographic seeing or beta out of range");
    core = fwhm / (2.0 * std::sqrt(std::pow(2.0, 1.0 / beta) - 1.0));

    // Every whole radius from 1 to 8, then steps of a quarter. The radius follows the star's light
    // (classFor): the faint dwarfs, far below the sky's noise each, add to the glow through the
    // smallest stamps, and every star that shows alone reaches out to where its light fades.
    for (int r = 1;;) {
        radii.push_back(r);
        if (r == kMaxRadius)
            break;
        int next = r < 8 ? r + 1 : (r * 5) / 4;
        if (next > kMaxRadius || kMaxRadius - next < next / 4)
            next = kMaxRadius; // no class just short of the largest
        r = next;
    }

    for (const int r : radii)
        reachAt.push_back(1.0 / density(r));

    // Cells k = -K..K along each axis, cell k covering [k - 1/2, k + 1/2] eighths of a pixel.
    constexpr int P = kPhases;
    const int K = P * kMaxRadius + P - 1;
    const int n = 2 * K + 1;
    // The quadrant first: the profile is the same in all four.
    std::vector<double> quadrant(static_cast<std::size_t>(K + 1) * static_cast<std::size_t>(K + 1));
    const double cellArea = 1.0 / (P * P);
    for (int j = 0; j <= K; ++j)
        for (int i = 0; i <= K; ++i) {
            double sum = 0.0;
            for (const double sy : {-0.25, 0.25})
                for (const double sx : {-0.25, 0.25}) {
                    const double x = (i + sx) / P;
                    const double y = (j + sy) / P;
                    sum += density(std::sqrt(x * x + y * y));
                }
            quadrant[static_cast<std::size_t>(j) * static_cast<std::size_t>(K + 1) + static_cast<std::size_t>(i)] =
                0.25 * sum * cellArea;
        }
    // Running totals: total[(b) * (n + 1) + a] = sum of the cells with indices below a and b.
    const auto stride = static_cast<std::size_t>(n + 1);
    std::vector<double> total(stride * stride, 0.0);
    for (int b = 0; b < n; ++b) {
        double row = 0.0;
        const int cy = std::abs(b - K);
        for (int a = 0; a < n; ++a) {
            const int cx = std::abs(a - K);
            row +=
                quadrant[static_cast<std::size_t>(cy) * static_cast<std::size_t>(K + 1) + static_cast<std::size_t>(cx)];
            total[static_cast<std::size_t>(b + 1) * stride + static_cast<std::size_t>(a + 1)] =
                total[static_cast<std::size_t>(b) * stride + static_cast<std::size_t>(a + 1)] + row;
        }
    }
    // The sum of cells [a0, a1) x [b0, b1), cell indices from -K.
    const auto box = [&](int a0, int a1, int b0, int b1) {
        const auto at = [&](int a, int b) {
            return total[static_cast<std::size_t>(b + K) * stride + static_cast<std::size_t>(a + K)];
        };
        return at(a1, b1) - at(a0, b1) - at(a1, b0) + at(a0, b0);
    };

    stamps.resize(radii.size());
    std::vector<double> values;
    for (std::size_t cls = 0; cls < radii.size(); ++cls) {
        const int R = radii[cls];
        const int side = 2 * R + 1;
        const auto area = static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
        stamps[cls].resize(area * static_cast<std::size_t>(P * P));
        values.resize(area);
        for (int qy = 0; qy < P; ++qy)
            for (int qx = 0; qx < P; ++qx) {
                // A star at offset (q + 1/2) / P - 1/2 from its pixel: stamp pixel i covers the
                // cells 8 i - q .. 8 i - q + 7 (see phaseOf).
                double sum = 0.0;
                for (int j = -R; j <= R; ++j)
                    for (int i = -R; i <= R; ++i) {
                        const double v = box(P * i - qx, P * i - qx + P, P * j - qy, P * j - qy + P);
                        values[static_cast<std::size_t>(j + R) * static_cast<std::size_t>(side) +
                               static_cast<std::size_t>(i + R)] = v;
                        sum += v;
                    }
                float* out = stamps[cls].data() + static_cast<std::size_t>(qy * P + qx) * area;
                for (std::size_t k = 0; k < area; ++k)
                    out[k] = static_cast<float>(values[k] / sum);
            }
    }
}

double PhotoPsf::density(double r) const noexcept
{
    const double t = r / core;
    return (shape - 1.0) / (std::numbers::pi * core * core) * std::pow(1.0 + t * t, -shape);
}

double PhotoPsf::enclosed(double r) const noexcept
{
    const double t = r / core;
    return 1.0 - std::pow(1.0 + t * t, 1.0 - shape);
}

std::size_t PhotoPsf::classFor(double flux, double cutoff) const noexcept
{
    if (!(cutoff > 0.0) || std::isnan(flux))
        return radii.size() - 1;
    const double reach = flux / cutoff;
    for (std::size_t cls = 0; cls < radii.size(); ++cls)
        if (reach <= reachAt[cls])
            return cls;
    return radii.size() - 1;
}

bool PhotoPsf::phaseOf(double v, std::int32_t& centre, int& phase) noexcept
{
    const double c = std::floor(v + 0.5);
    // Room for a stamp on either side of the centre without leaving 32 bits.
    constexpr double limit = 2147483647.0 - 4.0 * kMaxRadius;
    if (!(c >= -limit && c <= limit))
        return false;
    centre = static_cast<std::int32_t>(c);
    const double offset = v - c + 0.5; // in [0, 1]: rounding of v + 0.5 can give exactly 1
    phase = std::min(static_cast<int>(offset * kPhases), kPhases - 1);
    return true;
}

} // namespace photo
