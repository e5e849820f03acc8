// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// Painting the turned stars as single pixels: a plain version and the fast ones the CPU allows,
// chosen once at run time. Every version paints the same pixels in the same order.
#pragma once

#include "engine/KernelSet.h"
#include "engine/globularCluster3D.h"

#include <cstddef>
#include <cstdint>

namespace pixels {

//! Where the stars go: a canvas of width x height pixels (rows of width pixels), the pixel the
//! model origin maps to, and the zoom.
struct Target
{
    TColor32* bits;
    std::int64_t width;
    std::int64_t height;
    std::int64_t originX; //!< column of the model origin
    std::int64_t originY; //!< row of the model origin
    double zoom;
};

//! Paints star i (for i below n, in index order) with its colour at column round(x * zoom) +
//! originX and row round(y * zoom) + originY, rounding half to even, when both fall strictly
//! inside the canvas (column 0 and row 0 are never painted). Positions that are not finite or
//! whose rounded value does not fit in 32 bits are skipped.
using PlotFn = void (*)(const TCartesien* stars, std::size_t n, const Target& t) noexcept;

//! The plain version, one star after the other: the reference the fast versions are tested against.
void plotPlain(const TCartesien* stars, std::size_t n, const Target& t) noexcept;

//! One implementation, with a name for tests and benchmarks.
using PlotKernel = simd::Kernel<PlotFn>;
using PlotKernels = simd::KernelSet<PlotFn, 2>;

//! Every implementation this CPU can run (all()) and the one the program uses (best()).
[[nodiscard]] const PlotKernels& plotKernels() noexcept;

} // namespace pixels
