// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The photographic drawing's values, one row each: the name a recipe's "photo" object gives it, the
// ovix-render option that sets it, its range and the field it fills. The recipe's reader and writer
// and ovix-render's options all go through this table, so that a value is added in one place.
#pragma once

#include "engine/PhotoParams.h"
#include "recipes/PictureRecipe.h"

namespace recipes {

struct PhotoValue
{
    const char* field;  //!< in the recipe's "photo" object
    const char* option; //!< ovix-render's option, without its "--"
    Limits<double> limits;
    double photo::PhotoParams::*number; //!< the field for a number, or null for a switch
    bool photo::PhotoParams::*flag;     //!< the field for a switch (on or off), or null for a number
};

//! In the order of the recipe's fields, which is the order they are checked in.
inline constexpr PhotoValue kPhotoValues[] = {
    {"age", "age", kAgeLimits, &photo::PhotoParams::age, nullptr},
    {"feh", "metallicity", kFehLimits, &photo::PhotoParams::feh, nullptr},
    {"hbColour", "hb-colour", kHbLimits, &photo::PhotoParams::hbColour, nullptr},
    {"hbSpread", "hb-spread", kHbLimits, &photo::PhotoParams::hbSpread, nullptr},
    {"blueStragglers", "blue-stragglers", kBlueStragglerLimits, &photo::PhotoParams::blueStragglers, nullptr},
    {"seeing", "seeing", kSeeingLimits, &photo::PhotoParams::seeing, nullptr},
    {"beta", "beta", kBetaLimits, &photo::PhotoParams::beta, nullptr},
    {"spikes", "spikes", {0.0, 1.0}, nullptr, &photo::PhotoParams::spikes},
    {"spikeShare", "spike-share", kSpikeShareLimits, &photo::PhotoParams::spikeShare, nullptr},
    {"exposure", "exposure", kExposureLimits, &photo::PhotoParams::exposure, nullptr},
    {"sky", "sky", kSkyLimits, &photo::PhotoParams::sky, nullptr},
    {"gain", "gain", kGainLimits, &photo::PhotoParams::gain, nullptr},
    {"readNoise", "read-noise", kReadNoiseLimits, &photo::PhotoParams::readNoise, nullptr},
    {"noise", "camera-noise", {0.0, 1.0}, nullptr, &photo::PhotoParams::noise},
    {"stretch", "stretch", kStretchLimits, &photo::PhotoParams::stretch, nullptr},
    {"softening", "softening", kSofteningLimits, &photo::PhotoParams::softening, nullptr},
    {"blackSigmas", "black-point", kBlackPointLimits, &photo::PhotoParams::blackSigmas, nullptr},
};

} // namespace recipes
