// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The cluster's spin: the animation state, how it drifts from one frame to the next, and the turn
// a mouse drag gives. No window: the main window calls these and its tests check them by table.
#pragma once

#include <cstdint>

namespace rng {
class Generator;
} // namespace rng

//! The animation state: the current angles and how they drift.
struct Tanimation
{
    std::int32_t boucleX = 0;   //!< frames run since the rates last changed
    std::int32_t timecount = 0; //!< value of boucleX at which the rates change next
    double stepx = 0.0;         //!< change of x per frame, in angle steps
    double stepy = 0.0;
    double stepz = 0.0;
    double x = 0.0; //!< angle about the X axis, 0 to 2880 steps of 1/8 degree
    double y = 0.0;
    double z = 0.0;
};

namespace animation {

//! One full turn in steps of 1/8 degree; 0 and 2880 are the same orientation.
constexpr std::int32_t kFullTurn = 2880;

//! How far one mouse move turns an angle, in steps.
constexpr std::int32_t kDragStep = 5;

//! A random rate drawn from random, one of -5/12 .. +5/12 steps per frame in twelfths.
[[nodiscard]] double randomRate(rng::Generator& random);

//! New random rates and a new count of 750 to 999 frames before they change; the angles stay.
void restart(Tanimation& anim, rng::Generator& random);

//! Advances the animation by one frame: when the count is reached the rates change (and the next
//! count is 750 to 1499 frames), then each angle moves by its rate. An angle that passes 2880 starts
//! again at 0 and one that falls below 0 at 2880; the overshoot is dropped.
void nextFrame(Tanimation& anim, rng::Generator& random);

//! The three angles rounded to whole steps, half to even, as the turn takes them.
struct Angles
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
};
[[nodiscard]] Angles roundedAngles(const Tanimation& anim);

//! The angle after one mouse move along an axis: 5 steps down when the pointer's coordinate is not
//! larger than at the previous move, 5 up otherwise; below 0 it becomes 2880 and above 2880 it becomes 0.
[[nodiscard]] std::int32_t dragStep(std::int32_t angle, int position, int previousPosition);

} // namespace animation
