// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The cluster's spin: the animation's drift from frame to frame and the turn of a mouse drag.
#include "app/AnimationDrift.h"

#include "base/Random.h"
#include "raster/Rounding.h"

#include <algorithm>

namespace animation {

namespace {

//! An angle rounded to a whole step. The drift keeps every angle within 0 .. 2880; anything else
//! (a state set by hand) is held to that range before it becomes an integer.
std::int32_t roundedAngle(double a)
{
    if (!(a >= 0.0))
        return 0;
    return static_cast<std::int32_t>(roundHalfEven(std::min(a, static_cast<double>(kFullTurn))));
}

void newRates(Tanimation& anim, rng::Generator& random)
{
    anim.stepx = randomRate(random);
    anim.stepy = randomRate(random);
    anim.stepz = randomRate(random);
}

} // namespace

double randomRate(rng::Generator& random)
{
    const int r = 1 + random.randomInt(11);
    return (r - 6) / 12.0;
}

void restart(Tanimation& anim, rng::Generator& random)
{
    anim.boucleX = 0;
    anim.timecount = 750 + random.randomInt(999 - 750 + 1);
    newRates(anim, random);
}

void nextFrame(Tanimation& anim, rng::Generator& random)
{
    ++anim.boucleX;
    if (anim.boucleX == anim.timecount) {
        newRates(anim, random);
        anim.boucleX = 0;
        anim.timecount = 750 + random.randomInt(1499 - 750 + 1);
    }
    anim.x += anim.stepx;
    anim.y += anim.stepy;
    anim.z += anim.stepz;
    // Upwards first, then downwards; the overshoot is dropped.
    for (double* a : {&anim.x, &anim.y, &anim.z})
        if (*a > kFullTurn)
            *a = 0.0;
    for (double* a : {&anim.x, &anim.y, &anim.z})
        if (*a < 0.0)
            *a = kFullTurn;
}

Angles roundedAngles(const Tanimation& anim)
{
    return {roundedAngle(anim.x), roundedAngle(anim.y), roundedAngle(anim.z)};
}

std::int32_t dragStep(std::int32_t angle, int position, int previousPosition)
{
    // An unchanged coordinate counts as a move to smaller values.
    angle += position <= previousPosition ? -kDragStep : kDragStep;
    if (angle < 0)
        return kFullTurn;
    if (angle > kFullTurn)
        return 0;
    return angle;
}

} // namespace animation
