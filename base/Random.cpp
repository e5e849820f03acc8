// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The random generator's seeding, and the fresh seeds steps record.
#include "base/Random.h"

#include <chrono>

namespace rng {

namespace {

//! SplitMix64 as a sequence: the next value, and x moved on one step.
std::uint64_t splitMix64(std::uint64_t& x) noexcept
{
    const std::uint64_t out = splitMix(x);
    x += 0x9E3779B97F4A7C15ull;
    return out;
}

std::uint64_t clockCount() noexcept
{
    return static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

bool g_pinned = false;
std::uint64_t g_pinnedNext = 0;

} // namespace

Generator::Generator() noexcept
{
    // The clock, not freshSeed: a generator made in a test does not take a pinned seed meant for a step.
    seed(clockCount());
}

void Generator::seed(std::uint64_t value) noexcept
{
    // splitmix64 never yields four zero words, the one state xoshiro cannot leave.
    for (auto& w : m_state.s)
        w = splitMix64(value);
}

void Generator::randomize() noexcept
{
    seed(freshSeed());
}

std::uint64_t freshSeed() noexcept
{
    if (g_pinned)
        return g_pinnedNext++;
    return clockCount();
}

void pinRandomizeForTests(std::uint64_t start) noexcept
{
    g_pinned = true;
    g_pinnedNext = start;
}

void unpinRandomize() noexcept
{
    g_pinned = false;
}

} // namespace rng
