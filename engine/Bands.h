// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// Work shared between threads: a range cut into nearly equal parts, each part run on a thread of
// its own. The window's frames and ovix-render's pictures use it alike.
#pragma once

#include <cstdint>
#include <functional>

namespace bands {

//! A half-open range [begin, end) of rows or stars.
struct Part
{
    std::int64_t begin;
    std::int64_t end;
};

//! Part k of [0, count) cut into parts nearly equal parts: the first count % parts of them are one
//! longer. parts must be at least 1 and k below it.
[[nodiscard]] Part part(std::int64_t count, unsigned parts, unsigned k) noexcept;

//! Runs work(k) for every k below parts: part 0 on the calling thread, the others on worker threads
//! kept between calls (started once, as many as the cores beyond the caller's, twice over at most),
//! or on the calling thread when no worker has taken them yet; returns when every part is done.
//! work must not throw.
void runParts(unsigned parts, const std::function<void(unsigned)>& work);

} // namespace bands
