// The versions of one hot loop (a plain one and SIMD ones) and the choice among them, made once at
// run time from what the CPU offers, so that the program runs on any x86-64.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#if defined(__x86_64__) || defined(__i386__)
#define OVIX_X86 1
#endif

namespace simd {

//! One implementation of a loop, with a name for tests and benchmarks.
template <class Fn>
struct Kernel
{
    const char* name;
    Fn fn;
};

//! Up to N implementations of one loop, plain first, fastest last.
template <class Fn, std::size_t N>
class KernelSet
{
public:
    void add(const char* name, Fn fn) noexcept { m_items[m_count++] = {name, fn}; }

    //! Every implementation this CPU can run, plain first, fastest last.
    [[nodiscard]] std::span<const Kernel<Fn>> all() const noexcept { return {m_items.data(), m_count}; }

    //! The fastest implementation this CPU can run.
    [[nodiscard]] Fn best() const noexcept { return m_items[m_count - 1].fn; }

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
