// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The per-pixel rule of the sprite drawing, with a plain version and the fast ones the CPU allows.
// The fast versions are chosen once at run time, so the program runs on any x86-64.
#pragma once

#include "engine/KernelSet.h"
#include "raster/Color32.h"

#include <cstddef>
#include <cstdint>

namespace sprites {

//! The part of a sprite that gets stamped: w x h pixels from src, whose rows are srcStride pixels apart.
struct SpriteView
{
    const TColor32* src;
    std::uint16_t w;
    std::uint16_t h;
    std::uint16_t srcStride;
};

//! One stamp: the view it uses (an index into the view list) and where the view's top-left pixel
//! falls in the canvas, as an offset in pixels from the canvas's first pixel.
struct StampRef
{
    std::uint32_t offset;
    std::uint32_t view;
};

//! Stamps every sprite of the list onto the canvas (rows of stride pixels) keeping, per pixel, the
//! larger of the two values read as unsigned 32-bit numbers. Every stamp must lie inside the canvas.
//! The result does not depend on the order of the stamps.
using MaxStampFn = void (*)(TColor32* canvas, std::ptrdiff_t stride, const SpriteView* views, const StampRef* stamps,
                            std::size_t n) noexcept;

//! The plain rule, one pixel after the other: the reference the fast versions are tested against.
void maxStampPlain(TColor32* canvas, std::ptrdiff_t stride, const SpriteView* views, const StampRef* stamps,
                   std::size_t n) noexcept;

//! One implementation of the rule, with a name for tests and benchmarks.
using MaxStampKernel = simd::Kernel<MaxStampFn>;
using MaxStampKernels = simd::KernelSet<MaxStampFn, 3>;

//! Every implementation this CPU can run (all()) and the one the program uses (best()).
[[nodiscard]] const MaxStampKernels& maxStampKernels() noexcept;

} // namespace sprites
