// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// Turning every star of the cluster: a plain version and the fast ones the CPU allows, chosen once
// at run time. Every version gives the same floats bit for bit (NaN payloads aside).
#pragma once

#include "engine/KernelSet.h"
#include "engine/globularCluster3D.h"

#include <cstddef>

namespace rotation {

//! Cosine and sine of the three angles, read from the engine's float tables.
struct Turn
{
    double cx, sx; //!< about X
    double cy, sy; //!< about Y
    double cz, sz; //!< about Z
};

//! Turns src[i] about X, then Y, then Z (origin as centre), each turn computed in double from the
//! float result of the one before and stored as float, and writes it with src[i]'s colour and
//! sprite into dst[i], for i below n. src and dst must not overlap.
using RotateFn = void (*)(const TCartesien* src, TCartesien* dst, std::size_t n, const Turn& t) noexcept;

//! The plain version, one star after the other: the reference the fast versions are tested against.
void rotatePlain(const TCartesien* src, TCartesien* dst, std::size_t n, const Turn& t) noexcept;

//! One implementation, with a name for tests and benchmarks.
using RotateKernel = simd::Kernel<RotateFn>;
using RotateKernels = simd::KernelSet<RotateFn, 2>;

//! Every implementation this CPU can run (all()) and the one the program uses (best()).
[[nodiscard]] const RotateKernels& rotateKernels() noexcept;

} // namespace rotation
