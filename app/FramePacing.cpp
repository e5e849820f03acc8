// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The animation's pace: one frame per refresh of the screen.
#include "app/FramePacing.h"

#include <cmath>

namespace framepacing {

std::int64_t frameInterval(double rate)
{
    if (!(rate >= 1.0 && rate <= 1000.0))
        rate = kFallbackRate;
    return std::llround(1e9 / rate);
}

std::int64_t nextFrameDue(std::int64_t lastDue, std::int64_t interval, std::int64_t now)
{
    const std::int64_t due = lastDue + interval;
    return due > now ? due : now;
}

} // namespace framepacing
