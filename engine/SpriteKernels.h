// The per-pixel rules of the cluster drawing, each with a plain version and the fast ones the CPU
// allows. The fast versions are chosen once at run time, so the program runs on any x86-64.
#pragma once

#include "Color32.h"

#include <cstddef>
#include <span>

namespace sprites {

//! Stamps a w x h sprite onto dst keeping, per pixel, the larger of the two values read as unsigned
//! 32-bit numbers. dstStride and the rows of src count pixels; src rows are w pixels long.
using MaxStampFn = void (*)(TColor32* dst, std::ptrdiff_t dstStride, const TColor32* src, int w, int h) noexcept;

//! The plain rule, one pixel after the other: the reference the fast versions are tested against.
void maxStampPlain(TColor32* dst, std::ptrdiff_t dstStride, const TColor32* src, int w, int h) noexcept;

//! One implementation of the rule, with a name for tests and benchmarks.
struct MaxStampKernel
{
    const char* name;
    MaxStampFn fn;
};

//! Every implementation this CPU can run, plain first, fastest last.
[[nodiscard]] std::span<const MaxStampKernel> availableMaxStampKernels() noexcept;

//! The fastest implementation this CPU can run.
[[nodiscard]] MaxStampFn bestMaxStamp() noexcept;

} // namespace sprites
