// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// Work shared between threads.
#include "engine/Bands.h"

#include <system_error>
#include <thread>
#include <vector>

namespace bands {

Part part(std::int64_t count, unsigned parts, unsigned k) noexcept
{
    const std::int64_t n = parts;
    const std::int64_t base = count / n;
    const std::int64_t longer = count % n;
    const std::int64_t i = k;
    const std::int64_t begin = i * base + (i < longer ? i : longer);
    return {begin, begin + base + (i < longer ? 1 : 0)};
}

void runParts(unsigned parts, const std::function<void(unsigned)>& work)
{
    std::vector<std::thread> threads;
    std::vector<unsigned> here; // parts no thread could be started for
    if (parts > 1)
        threads.reserve(parts - 1);
    for (unsigned k = 1; k < parts; ++k) {
        try {
            threads.emplace_back(std::cref(work), k);
        } catch (const std::system_error&) {
            here.push_back(k);
        }
    }
    if (parts > 0)
        work(0);
    for (const unsigned k : here)
        work(k);
    for (std::thread& t : threads)
        t.join();
}

} // namespace bands
