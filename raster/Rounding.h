// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// Rounding as the whole program does it: to the nearest integer, halves to the even neighbour.
#pragma once

#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

//! Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2). Keeps NaN and infinities.
[[nodiscard]] inline double roundHalfEven(double v) noexcept
{
    // The program never changes the floating-point rounding mode, so nearbyint rounds to nearest-even.
    return std::nearbyint(v);
}

//! v rounded half-to-even, for a v known to round to a 32-bit signed integer (the caller checks the
//! range; tryRoundToInt32 does).
[[nodiscard]] inline std::int32_t roundToInt32InRange(double v) noexcept
{
#if defined(__SSE2__)
    // cvtsd2si rounds in the current mode, nearest with ties to even: one instruction instead of a
    // call to nearbyint, for the drawing's and the effects' hot loops.
    return _mm_cvtsd_si32(_mm_set_sd(v));
#else
    return static_cast<std::int32_t>(roundHalfEven(v));
#endif
}

//! Rounds v half-to-even and stores it in out when the result fits in a 32-bit signed integer.
//! Returns false, leaving out untouched, for NaN, infinities and values out of range.
[[nodiscard]] inline bool tryRoundToInt32(double v, std::int32_t& out) noexcept
{
    // -2147483648.5 rounds to the even -2147483648, which fits; 2147483647.5 rounds to 2147483648, which does not.
    if (!(v >= -2147483648.5 && v < 2147483647.5))
        return false;
    out = roundToInt32InRange(v);
    return true;
}

//! Rounds half-to-even and clamps into 0..255; NaN gives 0.
[[nodiscard]] inline int roundClampByte(double v) noexcept
{
    if (!(v > 0.0))
        return 0;
    if (v >= 255.0)
        return 255;
    return static_cast<int>(roundHalfEven(v));
}
