// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// Small numeric helpers of the cluster engine, shared by the engine, its tests and its benchmarks.
#pragma once

#include "engine/globularCluster3D.h"

#include <cmath>
#include <cstdint>
#include <limits>

// Positions are narrowed from double to float with IEEE rounding: a value beyond the float range
// becomes an infinity, which the drawing skips like any other star at infinity.
static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559,
              "the engine relies on IEEE floating point (infinities, NaN, division by zero)");

namespace cluster {

//! The number of steps of the radial draw: k runs over 0..kRadiusSteps, u = k / kRadiusSteps.
inline constexpr std::int32_t kRadiusSteps = 10000;

//! u for a draw k: k / 10000, with 0 replaced by 1e-8 so that neither law divides 0 by 0.
[[nodiscard]] inline double radialFraction(std::int32_t k) noexcept
{
    const double u = static_cast<double>(k) / static_cast<double>(kRadiusSteps);
    return u == 0.0 ? 1e-8 : u;
}

//! The radius of the ball a star is placed in, for the fraction u of the radial draw.
//! Plummer grows with u (infinite at u = 1); the generic law shrinks with u (0 at u = 1).
//! Any model value other than maPlummer takes the generic law.
[[nodiscard]] inline double clusterRadius(TmodelOvix model, std::int32_t diametre, double etalement, double u) noexcept
{
    const double d = static_cast<double>(diametre);
    if (model == maPlummer)
        return d / std::sqrt(std::pow(u, -etalement) - 1.0); // u = 1 divides by zero: +infinity on purpose
    return d * std::sqrt(1.0 / std::pow(u, etalement) - 1.0);
}

//! Half of a sprite width, rounded half-to-even: 13 gives 6, 15 gives 8.
[[nodiscard]] constexpr std::int32_t halfRoundedEven(std::int32_t width) noexcept
{
    const std::int32_t q = width / 2; // widths are never negative
    return (width % 2 != 0 && q % 2 != 0) ? q + 1 : q;
}

} // namespace cluster
