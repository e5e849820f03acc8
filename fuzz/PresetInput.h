// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// One input of the preset fuzz target: shared by the fuzz target and the regression test, so a
// file kept under regressions/fuzz_presets goes through exactly what the fuzzer ran.
#pragma once

#include "BrokenPromise.h"

#include <string>
#include <string_view>

namespace ovixfuzz {

//! Reads data as the text of a preset file the way the window lists and applies presets, then
//! saves a preset into a copy of that file at scratchPath and reads it back.
//!
//! The text runs up to the first NUL byte, the part a preset reader sees; when there is a NUL, the
//! bytes after it, up to the next one, are the name the preset is saved under. Without one the
//! last listed preset is saved again under its name in upper case (replaced in place), or "Style
//! M13" when the file lists none.
//!
//! Throws BrokenPromise when a check fails: a lookup that depends on the letter case
//! of a section name, a missing preset that does not give the defaults, the file and the text
//! reading differently, or a save that loses or changes another preset, does not store the values
//! under the name, or changes the file when it refuses a name.
void checkPresetInput(std::string_view data, const std::string& scratchPath);

} // namespace ovixfuzz
