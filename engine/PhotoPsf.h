// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The telescope's star image: a Moffat profile integrated over each pixel, stored as stamps for each
// eighth of a pixel of the star's position and for a range of truncation radii.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace photo {

class PhotoPsf
{
public:
    //! Positions are taken to the nearest kPhases-th of a pixel (the error, at most a sixteenth of a
    //! pixel, is far below any seeing the parameters allow).
    static constexpr int kPhases = 8;
    //! The largest truncation radius, pixels; at beta 3 and the default seeing the brightest giant
    //! needs about half of it.
    static constexpr int kMaxRadius = 64;

    //! The profile of full width at half maximum fwhm pixels and shape beta (beta > 1):
    //! I(r) = (beta - 1) / (pi alpha^2) * (1 + r^2 / alpha^2)^-beta, alpha = fwhm / (2 sqrt(2^(1/beta) - 1)).
    //! Throws std::invalid_argument outside 0.5 <= fwhm <= 30, 1.5 <= beta <= 10.
    PhotoPsf(double fwhm, double beta);

    [[nodiscard]] double fwhm() const noexcept { return width; }
    [[nodiscard]] double beta() const noexcept { return shape; }
    [[nodiscard]] double alpha() const noexcept { return core; }
    //! The profile's value per square pixel at r pixels from its centre (integral over the plane 1).
    [[nodiscard]] double density(double r) const noexcept;
    //! The share of the light within r pixels of the centre: 1 - (1 + r^2 / alpha^2)^(1 - beta).
    [[nodiscard]] double enclosed(double r) const noexcept;

    //! The truncation radii, smallest first; classes index them.
    [[nodiscard]] std::size_t classCount() const noexcept { return radii.size(); }
    [[nodiscard]] int radius(std::size_t cls) const noexcept { return radii[cls]; }
    //! The smallest class whose edge the star's light reaches at no more than cutoff per pixel
    //! (flux * density(radius) <= cutoff), or the largest. flux and cutoff in the same units; a
    //! cutoff of 0 or less, or a flux that is not a number, takes the largest.
    [[nodiscard]] std::size_t classFor(double flux, double cutoff) const noexcept;

    //! The stamp of class cls for a star whose offset from its nearest pixel centre is in phase
    //! (phaseX, phaseY), each 0..kPhases-1 for offsets from -1/2 up to 1/2 (phaseOf): (2R + 1)^2
    //! values row after row, pixel (i, j) of the stamp covering the pixel (i - R, j - R) from the
    //! star's nearest pixel. Each stamp sums to 1: the light beyond the radius is given back to the
    //! pixels inside in proportion.
    [[nodiscard]] const float* stamp(std::size_t cls, int phaseX, int phaseY) const noexcept
    {
        const int side = 2 * radii[cls] + 1;
        return stamps[cls].data() +
            static_cast<std::size_t>(phaseY * kPhases + phaseX) * static_cast<std::size_t>(side * side);
    }

    //! The nearest pixel centre of a position and its phase: pixel centres are at whole numbers,
    //! so the position v lies in [centre - 1/2, centre + 1/2). False (nothing set) when v is not
    //! a number or its pixel does not fit in 32 bits with room for a stamp.
    [[nodiscard]] static bool phaseOf(double v, std::int32_t& centre, int& phase) noexcept;

private:
    double width;
    double shape;
    double core;
    std::vector<int> radii;
    std::vector<double> reachAt;            //!< per class: 1 / density(radius), the flux whose edge is at 1 per pixel
    std::vector<std::vector<float>> stamps; //!< per class: kPhases^2 stamps
};

} // namespace photo
