// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The OVIX_SIMD cap on the kernel versions the program picks.
#include "engine/KernelSet.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace simd {

Isa capFromText(const char* value, bool& understood) noexcept
{
    understood = true;
    if (value == nullptr || *value == '\0')
        return Isa::avx2; // no cap: the highest level there is
    if (std::strcmp(value, "plain") == 0)
        return Isa::plain;
    if (std::strcmp(value, "sse41") == 0)
        return Isa::sse41;
    if (std::strcmp(value, "avx2") == 0)
        return Isa::avx2;
    understood = false;
    return Isa::avx2;
}

Isa cap() noexcept
{
    static const Isa value = [] {
        const char* text = std::getenv("OVIX_SIMD");
        bool understood = true;
        const Isa isa = capFromText(text, understood);
        // Said aloud: a misspelt cap would otherwise pass a run on the fast versions for one on the plain ones.
        if (!understood)
            std::fprintf(stderr, "OVIX_SIMD=%s is none of plain, sse41, avx2: the fastest versions are used\n", text);
        return isa;
    }();
    return value;
}

} // namespace simd
