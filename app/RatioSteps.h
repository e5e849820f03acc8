// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// How the zoom bar steps: by a ratio of where it stands, so that every arrow click, track click, key
// and wheel notch changes the picture's scale visibly, whether the cluster is drawn small or large.
// No window: the bar's glue (TRatioSteps) calls this and the tests check it by table.
#pragma once

namespace ratiosteps {

//! A small step (arrow, arrow key, wheel notch) or a page step (click in the track, Page key).
enum class Size
{
    Small,
    Page,
};

//! The ratio one step of each size multiplies or divides the position by: 5 % and 25 %.
inline constexpr double kSmallRatio = 1.05;
inline constexpr double kPageRatio = 1.25;

//! The position one step up (or down) from position, within minimum .. maximum: the position times
//! (or divided by) the step's ratio, rounded half to even, and at least one position away from
//! where it was unless it already stands at that end of the range. Dividing on the way down makes a
//! step down undo a step up, to the rounding.
[[nodiscard]] int step(int position, Size size, bool up, int minimum, int maximum);

} // namespace ratiosteps
