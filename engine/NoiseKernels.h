// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The versions of the sensor noise's transform from uniforms to grey levels: a plain one and SIMD
// ones, chosen once at run time. Listed here so that the tests can run the same uniforms through
// every version.
#pragma once

#include "engine/KernelSet.h"

#include <cstddef>
#include <cstdint>

namespace noise {

//! out[k] := mean + stddev * sqrt(-2 ln u1[k]) * cos(2 pi u2[k]) rounded half to even and clamped
//! into 0..255, a sample that is not a number giving 0. u1 in (0, 1), u2 in [0, 1); count is a
//! multiple of 4.
using GaussianLevelsFn = void (*)(const double* u1, const double* u2, std::size_t count, double mean, double stddev,
                                  std::int32_t* out) noexcept;

//! The library's log, square root and cosine, one sample at a time: the reference the fast
//! versions are tested against.
void gaussianLevelsPlain(const double* u1, const double* u2, std::size_t count, double mean, double stddev,
                         std::int32_t* out) noexcept;

using GaussianLevelsKernel = simd::Kernel<GaussianLevelsFn>;
using GaussianLevelsKernels = simd::KernelSet<GaussianLevelsFn, 3>;

//! Every version this CPU can run (all()) and the one the program uses (best()).
[[nodiscard]] const GaussianLevelsKernels& gaussianLevelsKernels() noexcept;

} // namespace noise
