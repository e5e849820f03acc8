// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The preset files: one INI section per named set of the four cluster parameters.
#pragma once

#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace presets {

//! One of the four keys of a preset, with the value it takes when a preset lacks it and the range of
//! the window's bar it sets, which limits the value.
struct PresetKey
{
    const char* name;
    const char* fallback;
    int minimum;
    int maximum;
};

//! The keys of a preset in the order they are read and written: the number of stars, the diameter,
//! the zoom and the spread, as positions of their bars. The fallback zoom, 4000 (a scale of 4), is
//! the first shipped Plummer preset's and frames a cluster of the fallback size; a thousandth of that
//! would draw its 30000 stars in about one pixel.
inline constexpr std::array<PresetKey, 4> kPresetKeys = {{
    {"NbrEtoiles", "30000", 50, 100000},
    {"Diametre", "13", 1, 100},
    {"Zoom", "4000", 1, 100000},
    {"Etalement", "66", 1, 400},
}};

//! The largest preset file read: a preset is a few lines, and SimpleIni holds a file's text twice
//! while it reads it, so a file of gigabytes would fill the memory before failing. A larger file
//! reads as one that cannot be read.
inline constexpr long long kMaxPresetFileBytes = 16LL << 20;

class PresetFile;

//! The bar positions a preset gives, as the window applies it: each key's value (its fallback when
//! the section lacks it) read as a whole number as the window reads one, then limited to its bar's
//! range. Throws "'<text>' is not a valid integer value" for a value that is not a whole number.
[[nodiscard]] std::array<int, 4> presetPositions(const PresetFile& file, const std::string& section);

//! The section names of an INI file, in file order, as raw bytes. Throws when the file cannot be read.
[[nodiscard]] std::vector<std::string> readSectionNames(const std::string& path);

//! The same for the text of a file already in memory.
[[nodiscard]] std::vector<std::string> sectionNamesOfText(const std::string& text);

//! A section name as the list shows it: UTF-8 when it is valid UTF-8, otherwise Latin-1.
[[nodiscard]] QString displayName(const std::string& raw);

//! An INI file opened for reading; a missing or unreadable file reads as an empty one.
class PresetFile
{
public:
    explicit PresetFile(const std::string& path);
    //! The file's text already in memory.
    [[nodiscard]] static PresetFile fromText(const std::string& text);
    PresetFile(PresetFile&&) noexcept;
    ~PresetFile();
    PresetFile(const PresetFile&) = delete;
    PresetFile& operator=(const PresetFile&) = delete;

    //! The value of key in section, or def. Section names are compared without the blanks at their
    //! ends and without regard to letter case, key names without regard to ASCII letter case.
    [[nodiscard]] std::string value(const std::string& section, const char* key, const char* def) const;

    //! True when the file holds a section of that name, compared as value() compares it.
    [[nodiscard]] bool hasSection(const std::string& section) const;

private:
    PresetFile();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

//! True when name can stand as a section name: a line break or a "]" would end the header early.
[[nodiscard]] bool isValidSectionName(const std::string& name);

//! The keys of a preset and their values, in the order they are written.
using PresetKeys = std::vector<std::pair<std::string, std::string>>;

//! The text of a preset file after keys are saved under section: an existing section of that name
//! (compared as PresetFile compares it) has those keys' values replaced on their own lines, and a
//! key it lacks added after its last key; a new name adds the section at the end, set off as the
//! file's sections are. Every other byte stays as it was: comments, blank lines, line endings, a
//! byte-order mark, the spelling of names. Should the reader see the edited text otherwise than
//! the save means (a text it reads in a way these edits cannot follow), the file is written anew
//! from what the reader sees instead. Empty when the reader runs out of memory.
[[nodiscard]] std::optional<std::string> textWithPreset(const std::string& text, const std::string& section,
                                                        const PresetKeys& keys);

//! Saves keys under section as textWithPreset does. The whole file is written aside and renamed
//! over the old one, so a refused write changes nothing. Throws files::FileError: "Unable to write to <path>"
//! (WriteFile) when the system refuses, and a French message (InvalidName) for a name the file cannot hold.
void writePreset(const std::string& path, const std::string& section, const PresetKeys& keys);

} // namespace presets
