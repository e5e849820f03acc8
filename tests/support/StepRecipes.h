// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
#pragma once
// A picture recipe that uses every field and every kind of finishing step, for the tests that make
// pictures from recipes. Its sets are "etoilesOvix-test" and "etoilesAvantPlan-test", which each
// test folder makes with sprites of its own.
#include "recipes/PictureRecipe.h"

#include <cstdint>

namespace testsupport {

[[nodiscard]] inline recipes::PictureRecipe everyStepRecipe(recipes::DrawMode mode, std::int32_t stars,
                                                            recipes::Size size, double zoom)
{
    using namespace recipes;
    PictureRecipe r;
    r.model = Model::Plummer;
    r.stars = stars;
    r.diameter = 12;
    r.zoom = zoom;
    r.spread = 0.66;
    r.seed = 77;
    r.angles = {100, 2000, 33};
    r.mode = mode;
    r.colorScheme = 4;
    r.recolor = Recolor{1, 78};
    r.spriteSet = QStringLiteral("etoilesOvix-test");
    r.brightness = 30;
    r.size = size;
    r.steps = {ForegroundStars{QStringLiteral("etoilesAvantPlan-test"), 16, 79}, ForegroundPixels{80},
               Noise{16.0, 5.0, true, 81}, Tint{0xFA8072, 4, 32, 300, 0.3}};
    return r;
}

} // namespace testsupport
