// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// One input of the image fuzz target: shared by the fuzz target and the regression test, so a file
// kept under regressions/fuzz_image goes through exactly what the fuzzer ran.
#pragma once

#include "BrokenPromise.h"

#include <cstdint>
#include <span>

namespace ovixfuzz {

//! Decodes data the way sprite loading does (imagefile::decodeImage) and checks the result:
//! a refused file leaves the raster as it was; a decoded one fits the size limits and does not
//! depend on what the raster held before. Returns true when the data decoded. Throws
//! BrokenPromise for a broken check; any exception other than std::runtime_error from the
//! reader passes through, since the reader promises to throw nothing else.
bool checkImageInput(std::span<const std::uint8_t> data);

} // namespace ovixfuzz
