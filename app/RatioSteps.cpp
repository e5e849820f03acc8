// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// How the zoom bar steps: by a ratio of where it stands.
#include "app/RatioSteps.h"

#include "raster/Rounding.h"

#include <algorithm>

namespace ratiosteps {

int step(int position, Size size, bool up, int minimum, int maximum)
{
    if (minimum > maximum)
        return position;
    if (up ? position >= maximum : position <= minimum)
        return up ? maximum : minimum;
    const double ratio = size == Size::Small ? kSmallRatio : kPageRatio;
    const double target = up ? position * ratio : position / ratio;
    // Within the range before it becomes an integer: the range is one of ints.
    const auto next = static_cast<int>(roundHalfEven(std::clamp(target, double(minimum), double(maximum))));
    // A step of less than one position would not move the bar: it moves by one at least.
    if (up)
        return std::max(next, position + 1);
    return std::min(next, position - 1);
}

} // namespace ratiosteps
