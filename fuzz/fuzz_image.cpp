// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// libFuzzer target: an image file's bytes, decoded the way sprite loading decodes them.
// No QGuiApplication is created: reading images must work without one.
#include "ImageInput.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A broken check or an unexpected exception escapes and ends the run as a crash.
    (void)ovixfuzz::checkImageInput({data, size});
    return 0;
}
