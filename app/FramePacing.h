// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The animation's pace: one frame per refresh of the screen, so that the spin turns at the same speed
// on every machine and in both star modes, and the program rests between frames instead of keeping
// a core busy. No window: the main window's frame loop calls these and the tests check them by table.
#pragma once

#include <cstdint>

namespace framepacing {

//! The refresh rate taken when the screen tells none, in frames per second.
inline constexpr double kFallbackRate = 60.0;

//! The time between two frames on a screen refreshing rate times a second, in nanoseconds. A rate the
//! screen does not know (0, below 1, not a number) or cannot mean (above 1000) counts as 60.
[[nodiscard]] std::int64_t frameInterval(double rate);

//! When the next frame is due: one interval after the last frame was due, so that frames keep their
//! rhythm however long each takes to draw. When that time has already passed (a frame that took
//! longer than an interval), now: the late frame is drawn at once and the rhythm starts again from
//! it, without a burst of frames to catch up.
[[nodiscard]] std::int64_t nextFrameDue(std::int64_t lastDue, std::int64_t interval, std::int64_t now);

} // namespace framepacing
