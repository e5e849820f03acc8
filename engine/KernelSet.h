// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The versions of one hot loop (a plain one and SIMD ones) and the choice among them, made once at
// run time from what the CPU offers, so that the program runs on any x86-64. OVIX_SIMD=plain, sse41
// or avx2 in the environment caps that choice, so that a whole run can be made on the plain versions.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>

#if defined(__x86_64__) || defined(__i386__)
#define OVIX_X86 1
#endif

namespace simd {

//! The instruction sets a version can need, in the order the OVIX_SIMD cap compares them.
enum class Isa : std::uint8_t
{
    plain,
    sse2,
    sse41,
    avx2
};

//! The cap an OVIX_SIMD value asks for: "plain", "sse41" or "avx2". Unset or empty means no cap;
//! any other value means no cap either, and the caller should say it was not understood.
[[nodiscard]] Isa capFromText(const char* value, bool& understood) noexcept;

//! The cap of this run: OVIX_SIMD, read once (an unknown value is reported once on standard error).
[[nodiscard]] Isa cap() noexcept;

//! One implementation of a loop, with a name for tests and benchmarks.
template <class Fn>
struct Kernel
{
    const char* name;
    Fn fn;
    Isa isa; //!< the instruction set it needs at least
};

//! Up to N implementations of one loop, plain first, fastest last, built once by a chain such as
//! KernelSet<Fn, 2>().add("plain", &plain).addIf(cpuHasAvx2(), Isa::avx2, "avx2", &fast).
template <class Fn, std::size_t N>
class KernelSet
{
public:
    //! Adds the plain version, which every CPU runs. It comes first.
    KernelSet& add(const char* name, Fn fn) noexcept { return addIf(true, Isa::plain, name, fn); }

    //! Adds a version that needs isa when this CPU can run it (cpuRunsIt); slower ones come first.
    KernelSet& addIf(bool cpuRunsIt, Isa isa, const char* name, Fn fn) noexcept
    {
        assert(m_count < N);
        if (cpuRunsIt && m_count < N)
            m_items[m_count++] = {name, fn, isa};
        return *this;
    }

    //! Every implementation this CPU can run, plain first, fastest last, whatever the cap.
    [[nodiscard]] std::span<const Kernel<Fn>> all() const noexcept { return {m_items.data(), m_count}; }

    //! The fastest implementation this CPU can run within limit. The plain version always is.
    [[nodiscard]] const Kernel<Fn>& bestWithin(Isa limit) const noexcept
    {
        std::size_t k = m_count - 1;
        while (k > 0 && m_items[k].isa > limit)
            --k;
        return m_items[k];
    }

    //! The implementation the program uses: the fastest this CPU can run within the OVIX_SIMD cap.
    [[nodiscard]] Fn best() const noexcept { return bestWithin(cap()).fn; }

private:
    std::array<Kernel<Fn>, N> m_items{};
    std::size_t m_count = 0;
};

#if defined(OVIX_X86)
// The feature names must be literals, hence one function each.
[[nodiscard]] inline bool cpuHasSse41() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse4.1");
}

[[nodiscard]] inline bool cpuHasAvx2() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

[[nodiscard]] inline bool cpuHasAvx2Fma() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}
#endif

} // namespace simd
