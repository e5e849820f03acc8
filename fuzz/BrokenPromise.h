// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The failure of a fuzz check: an input the readers accepted or refused in a way they promise not to.
#pragma once

#include <stdexcept>

namespace ovixfuzz {

//! An input broke a promise of a reader or what its callers rely on: not a refused file (that is a
//! std::runtime_error and normal) but a wrong result.
class BrokenPromise : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

} // namespace ovixfuzz
