// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
#include "PresetInput.h"

#include "presets/IniPresets.h"

#include <QString>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <vector>

namespace ovixfuzz {
namespace {

//! The four keys of a preset, the values the window uses when one is missing and its bars' ranges.
constexpr const auto& kKeys = presets::kPresetKeys;

//! Values the saved preset gets: decimal texts of bar positions, as the window writes them.
constexpr std::array<const char*, 4> kSavedValues = {"4321", "57", "1200", "203"};

// A section header ends at the first "]", so no section read from a file has one in its name.
constexpr const char* kMissingSection = "]absent[";

void expect(bool condition, const char* what)
{
    if (!condition)
        throw BrokenPromise(what);
}

//! The window's conversion of a value: trimmed, decimal, "+10" reads as 10; nullopt where the
//! window reports "'...' is not a valid integer value".
[[nodiscard]] std::optional<int> windowInteger(const std::string& value)
{
    bool ok = false;
    const int v = QString::fromStdString(value).trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(v) : std::nullopt;
}

//! Applies a preset the way the window does, stopping at the first value that is not a number.
void applyLikeWindow(const presets::PresetFile& file, const std::string& section)
{
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        const std::optional<int> v = windowInteger(file.value(section, kKeys[i].name, kKeys[i].fallback));
        if (!v)
            return;
        const int position = std::clamp(*v, kKeys[i].minimum, kKeys[i].maximum);
        expect(position >= kKeys[i].minimum && position <= kKeys[i].maximum, "a bar left its range");
    }
}

using Values = std::array<std::string, 4>;

[[nodiscard]] Values valuesOf(const presets::PresetFile& file, const std::string& section)
{
    Values v;
    for (std::size_t i = 0; i < kKeys.size(); ++i)
        v[i] = file.value(section, kKeys[i].name, kKeys[i].fallback);
    return v;
}

[[nodiscard]] std::string asciiUpper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

//! A name as SimpleIni tells names apart: letter case of ASCII letters does not count.
[[nodiscard]] std::string asciiKey(const std::string& s)
{
    std::string key = s;
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return key;
}

//! A name as a preset's name is looked up: blanks at both ends go, and letter case does not
//! count, accented letters included.
[[nodiscard]] QString nameKey(const std::string& s)
{
    return presets::displayName(s).trimmed().toCaseFolded();
}

//! The section of the list a save under name replaces: the one of the same name but for the case
//! of ASCII letters, otherwise the first whose name key is the same; nullopt for a new preset.
[[nodiscard]] std::optional<std::string> replacedSection(const std::vector<std::string>& sections,
                                                         const std::string& name)
{
    for (const std::string& s : sections)
        if (asciiKey(s) == asciiKey(name))
            return s;
    for (const std::string& s : sections)
        if (nameKey(s) == nameKey(name))
            return s;
    return std::nullopt;
}

void writeText(const std::string& path, std::string_view text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out)
        throw std::runtime_error("cannot write the scratch file " + path);
}

[[nodiscard]] std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

//! Saves under name into the file holding text and checks what the file then holds.
void checkSave(const std::string& text, const std::vector<std::string>& sections, const std::string& name,
               const std::string& path)
{
    writeText(path, text);
    std::vector<std::pair<std::string, std::string>> keys;
    for (std::size_t i = 0; i < kKeys.size(); ++i)
        keys.emplace_back(kKeys[i].name, kSavedValues[i]);

    if (!presets::isValidSectionName(name)) {
        bool refused = false;
        try {
            presets::writePreset(path, name, keys);
        } catch (const std::runtime_error&) {
            refused = true;
        }
        expect(refused, "a name with a line break or a \"]\" was saved");
        expect(readText(path) == text, "a refused name changed the file");
        return;
    }

    const presets::PresetFile old = presets::PresetFile::fromText(text);
    presets::writePreset(path, name, keys);
    const std::vector<std::string> after = presets::readSectionNames(path);
    const presets::PresetFile saved(path);

    // Every other preset keeps its place in the list and its values. Keys before the first header,
    // or under a header without a name ("[]"), make no item of the list.
    const std::optional<std::string> replaced = replacedSection(sections, name);
    auto next = after.begin();
    for (const std::string& s : sections) {
        if (!replaced || asciiKey(s) != asciiKey(*replaced))
            expect(valuesOf(saved, s) == valuesOf(old, s), "saving a preset changed another one's values");
        next = std::find(next, after.end(), s);
        expect(next != after.end(), "saving a preset lost another one or changed the list's order");
    }
    // SimpleIni writes the keys without a section first in the file, without a header. When a stray
    // byte-order mark starts the first of them, the mark becomes the file's own, and a key line
    // like "<mark>[x]=1" then reads as the header "[x]": one name more, a quirk left alone.
    const bool strayMark = text.find("\xEF\xBB\xBF", 1) != std::string::npos;
    expect(after.size() <= sections.size() + (strayMark ? 2 : 1), "saving one preset added more than one name");
    expect(replaced || after.size() > sections.size(), "saving a new preset added no name");

    // The saved values come back under the name the list shows for it.
    const auto shown = replaced
        ? std::find(after.begin(), after.end(), *replaced)
        : std::find_if(after.begin(), after.end(), [&](const std::string& s) { return nameKey(s) == nameKey(name); });
    expect(shown != after.end(), "a saved preset is missing from the list");
    const Values v = valuesOf(saved, *shown);
    expect(std::equal(v.begin(), v.end(), kSavedValues.begin()), "a saved preset does not hold the saved values");
}

} // namespace

void checkPresetInput(std::string_view data, const std::string& scratchPath)
{
    const std::size_t nul = data.find('\0');
    const std::string text(data.substr(0, nul));
    std::optional<std::string> savedName;
    if (nul != std::string_view::npos) {
        const std::string_view rest = data.substr(nul + 1);
        savedName = std::string(rest.substr(0, rest.find('\0')));
    }

    // Listing and applying, as the window does with the text of the file.
    const std::vector<std::string> sections = presets::sectionNamesOfText(text);
    const presets::PresetFile file = presets::PresetFile::fromText(text);
    for (const std::string& s : sections) {
        (void)presets::displayName(s);
        applyLikeWindow(file, s);
        expect(valuesOf(file, asciiUpper(s)) == valuesOf(file, s), "a lookup depends on the letter case");
    }
    applyLikeWindow(file, kMissingSection);
    const Values defaults = valuesOf(file, kMissingSection);
    for (std::size_t i = 0; i < kKeys.size(); ++i)
        expect(defaults[i] == kKeys[i].fallback, "a missing preset does not give the defaults");
    for (std::size_t i = 1; i < sections.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            expect(asciiKey(sections[i]) != asciiKey(sections[j]), "the list holds one name twice");

    // The window reads the file itself, not its text: both must read alike.
    writeText(scratchPath, text);
    expect(presets::readSectionNames(scratchPath) == sections, "the file and its text list different presets");
    const presets::PresetFile onDisk(scratchPath);
    for (const std::string& s : sections)
        expect(valuesOf(onDisk, s) == valuesOf(file, s), "the file and its text give different values");

    // Saving a preset into that file under a name typed the way a user types one: the window takes
    // the name as text, stops when it is blank once trimmed (non-breaking spaces are blanks too),
    // and writes it in UTF-8. Input bytes that are not UTF-8 stand for the Latin-1 text the list
    // shows for them, so the name can still designate a Latin-1 preset of the file.
    const std::string raw = savedName ? *savedName
        : sections.empty()            ? std::string("Style M13")
                                      : asciiUpper(sections.back());
    const QString typed = presets::displayName(raw);
    if (!typed.trimmed().isEmpty())
        checkSave(text, sections, typed.toStdString(), scratchPath);
}

} // namespace ovixfuzz
