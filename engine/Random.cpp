// The program's one random generator: its state, seeding, and the fresh seeds steps record.
#include "Random.h"

#include <chrono>

namespace rng {

namespace {

std::uint64_t splitMix64(std::uint64_t& x) noexcept
{
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

bool g_pinned = false;
std::uint64_t g_pinnedNext = 0;

} // namespace

// Seeded at start-up so that draws made before the first generation are random too.
State g_state = [] {
    State s{};
    std::uint64_t x = static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    for (auto& w : s.s)
        w = splitMix64(x);
    return s;
}();

void seed(std::uint64_t value) noexcept
{
    // splitmix64 never yields four zero words, the one state xoshiro cannot leave.
    for (auto& w : g_state.s)
        w = splitMix64(value);
}

std::uint64_t freshSeed() noexcept
{
    if (g_pinned)
        return g_pinnedNext++;
    return static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

void randomize() noexcept
{
    seed(freshSeed());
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
