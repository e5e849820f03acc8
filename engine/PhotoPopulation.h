// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// An old, metal-poor stellar population: initial masses from the initial mass function, and each
// star's evolutionary phase, luminosity, temperature and light at the population's age.
#pragma once

#include "engine/PhotoColour.h"
#include "engine/PhotoParams.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace photo {

//! Where a star is in its life. Stars that have left the asymptotic giant branch are dark
//! remnants and are not drawn at all: the masses are drawn among the living stars only.
enum class PhotoPhase : std::uint8_t
{
    mainSequence = 0,
    subgiant = 1,
    redGiant = 2,
    horizontalBranch = 3,
    asymptoticGiant = 4,
    blueStraggler = 5,
};
inline constexpr std::size_t kPhaseCount = 6;

//! A short English name of a phase for star lists: "MS", "SGB", "RGB", "HB", "AGB", "BS".
[[nodiscard]] const char* phaseName(PhotoPhase phase) noexcept;

//! One star of the population.
struct PhotoStar
{
    float mass = 0.0f; //!< initial mass, solar masses
    PhotoPhase phase = PhotoPhase::mainSequence;
    float logL = 0.0f; //!< log10 of the bolometric luminosity in solar units
    float teff = 0.0f; //!< effective temperature, kelvins
    float flux = 0.0f; //!< visible luminosity (luminance), solar units: the light the picture gets
    LinearRgb light;   //!< its light in linear sRGB, whose luminance is flux
};

//! The population of one age and metallicity: the mass limits, where each phase starts in initial
//! mass, and the mapping from three uniform numbers to a star.
class PhotoPopulation
{
public:
    //! Throws std::invalid_argument, with checkPhotoParams's line, when a value is out of range.
    explicit PhotoPopulation(const PhotoParams& params);

    //! The lowest initial mass drawn (the hydrogen-burning limit) and the highest still alive.
    static constexpr double kMinMass = 0.08;
    [[nodiscard]] double maxMass() const noexcept { return massTop; }
    //! The initial mass of the stars leaving the main sequence now.
    [[nodiscard]] double turnOffMass() const noexcept { return massTurnOff; }
    //! The initial mass where a phase begins (main sequence: kMinMass; the blue stragglers, whose
    //! masses are not drawn from the mass function, have none: 0).
    [[nodiscard]] double phaseStartMass(PhotoPhase phase) const noexcept;

    //! The share of the stars expected in each phase.
    [[nodiscard]] double expectedShare(PhotoPhase phase) const noexcept;

    //! The star of the uniform numbers uMass (its initial mass through the mass function), uKind
    //! (below the blue-straggler share it is one, its mass from the same number) and uPlace (its
    //! place along the horizontal branch, should it be on it), each in [0, 1).
    [[nodiscard]] PhotoStar star(double uMass, double uKind, double uPlace) const noexcept;

    //! n stars, each from three numbers of uniform() taken in star order (mass, kind, place), so a
    //! generator advanced past the positions makes the same population again. out is resized to n.
    void draw(std::size_t n, const std::function<double()>& uniform, std::vector<PhotoStar>& out) const;

    //! The initial mass where the mass function's cumulative share is u (0 gives kMinMass, 1 the
    //! highest mass alive).
    [[nodiscard]] double massAt(double u) const noexcept;
    //! The share of the mass function's stars between kMinMass and m.
    [[nodiscard]] double shareBelow(double m) const noexcept;

private:
    PhotoParams p;
    double massTurnOff = 0.8;
    double massTop = 0.8;
    double low = 0.0;   //!< unnormalised count between kMinMass and 0.5 (the shallow part)
    double total = 0.0; //!< unnormalised count between kMinMass and massTop
    std::array<double, kPhaseCount> phaseStart{};
    //! Star's bolometric luminosity and temperature (log10) on the main sequence, from its mass.
    void mainSequence(double m, double& logL, double& logT) const noexcept;
    //! The same past the turn-off, from the time elapsed since the star left the main sequence.
    void evolved(double sinceTurnOff, double uPlace, PhotoPhase& phase, double& logL, double& logT) const noexcept;
};

} // namespace photo
