// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The program's random generator (xoshiro256++) as an object: whoever makes a picture owns one and
// hands it to the steps that draw from it, so two pictures made side by side never share draws.
#pragma once

#include <cstdint>

namespace rng {

//! SplitMix64's output for the state z (z plus the golden-ratio step, mixed): a well-spread 64-bit
//! value of any number, for seeds drawn from other seeds and for hashes of positions.
[[nodiscard]] constexpr std::uint64_t splitMix(std::uint64_t z) noexcept
{
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

//! A generator's whole state: four words, never all zero.
struct State
{
    std::uint64_t s[4];
};

//! One stream of random numbers. Seeded with the same value, two generators give the same
//! sequence; a copy goes on from where the original stood.
class Generator
{
public:
    //! Seeded from the clock, so that draws made before the first seeding are random too.
    Generator() noexcept;
    //! Seeded with value: seed(value).
    explicit Generator(std::uint64_t value) noexcept { seed(value); }

    //! Seeds the generator; the same value always gives the same sequence.
    void seed(std::uint64_t value) noexcept;
    //! Reseeds with a fresh seed: seed(freshSeed()).
    void randomize() noexcept;

    //! The next raw 64-bit output.
    [[nodiscard]] std::uint64_t next() noexcept
    {
        std::uint64_t* s = m_state.s;
        const std::uint64_t sum = s[0] + s[3];
        const std::uint64_t result = ((sum << 23) | (sum >> 41)) + s[0];
        const std::uint64_t t = s[1] << 17;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = (s[3] << 45) | (s[3] >> 19);
        return result;
    }

    //! A uniform real in [0, 1), with 53 random bits.
    [[nodiscard]] double random() noexcept { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

    //! A uniform integer from 0 to n - 1, without bias; 0 when n is 0 or less.
    [[nodiscard]] std::int32_t randomInt(std::int32_t n) noexcept
    {
        if (n <= 0)
            return 0;
        // Lemire's multiply-and-reject: the top half of a 32 x 32 product, redrawn in the rare biased zone.
        const auto range = static_cast<std::uint32_t>(n);
        std::uint64_t m = (next() >> 32) * range;
        auto low = static_cast<std::uint32_t>(m);
        if (low < range) {
            const std::uint32_t threshold = (0u - range) % range;
            while (low < threshold) {
                m = (next() >> 32) * range;
                low = static_cast<std::uint32_t>(m);
            }
        }
        return static_cast<std::int32_t>(m >> 32);
    }

    //! A uniform integer from a to b - 1 (b left out), the platform's range function.
    //! With b < a the bounds swap roles; with a == b the result is a.
    [[nodiscard]] std::int32_t randomRange(std::int32_t a, std::int32_t b) noexcept
    {
        const std::int64_t low = a < b ? a : b;
        const std::int64_t width = a < b ? static_cast<std::int64_t>(b) - a : static_cast<std::int64_t>(a) - b;
        // A width beyond 31 bits (only from ranges spanning most of the int32 values) cannot go through
        // randomInt; a plain modulo of 64 random bits is uniform enough there.
        const std::int64_t offset = width <= INT32_MAX
            ? randomInt(static_cast<std::int32_t>(width))
            : static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(width));
        return static_cast<std::int32_t>(low + offset); // low + offset < max(a, b)
    }

    //! The state, for the tests that pin or compare it.
    [[nodiscard]] State& state() noexcept { return m_state; }
    [[nodiscard]] const State& state() const noexcept { return m_state; }

private:
    State m_state{};
};

//! A seed nobody chose: the high-resolution clock's count (or, in tests, the next value of the
//! pinned seed sequence). A step that records it and seeds with it can be made again bit for bit.
[[nodiscard]] std::uint64_t freshSeed() noexcept;

//! Makes every later freshSeed() give start, start + 1, start + 2, ... instead of the clock, so that
//! tests of whole generations are repeatable while two generations still differ.
void pinRandomizeForTests(std::uint64_t start) noexcept;

//! Returns freshSeed() to the clock.
void unpinRandomize() noexcept;

} // namespace rng
