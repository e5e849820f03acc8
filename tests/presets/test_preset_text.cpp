// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// Saving a preset into a file's text: only the saved section's lines change, or the section is
// added at the end; everything a person wrote around it stays byte for byte.
#include "presets/IniPresets.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

const presets::PresetKeys kKeys = {{"NbrEtoiles", "1000"}, {"Diametre", "9"}, {"Zoom", "4500"}, {"Etalement", "70"}};

const std::string kShipped = "[Sélection...]\nNbrEtoiles=30000\nDiametre=13\nZoom=4000\nEtalement=66\n"
                             "\n"
                             "[Style M13]\nNbrEtoiles=60000\nDiametre=8\nZoom=5000\nEtalement=80\n";

struct SaveCase
{
    const char* name;
    std::string before;
    std::string section;
    std::string after;
};

void PrintTo(const SaveCase& c, std::ostream* os)
{
    *os << c.name;
}

class PresetText : public testing::TestWithParam<SaveCase>
{ };

TEST_P(PresetText, OnlyTheSavedSectionChanges)
{
    const SaveCase& c = GetParam();
    const auto once = presets::textWithPreset(c.before, c.section, kKeys);
    ASSERT_TRUE(once.has_value());
    EXPECT_EQ(*once, c.after);
    // A second equal save changes nothing: no blank line or key is added from one save to the next.
    const auto twice = presets::textWithPreset(*once, c.section, kKeys);
    ASSERT_TRUE(twice.has_value());
    EXPECT_EQ(*twice, *once);
    // And the reader finds the values saved.
    const presets::PresetFile saved = presets::PresetFile::fromText(*once);
    for (const auto& [key, value] : kKeys)
        EXPECT_EQ(saved.value(c.section, key.c_str(), "?"), value) << key;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PresetText,
    testing::Values(
        SaveCase{"new name after the shipped presets: one blank line before it", kShipped, "Nouveau",
                 kShipped + "\n[Nouveau]\nNbrEtoiles=1000\nDiametre=9\nZoom=4500\nEtalement=70\n"},
        SaveCase{"existing name: its values on their own lines", kShipped, "Style M13",
                 "[Sélection...]\nNbrEtoiles=30000\nDiametre=13\nZoom=4000\nEtalement=66\n"
                 "\n"
                 "[Style M13]\nNbrEtoiles=1000\nDiametre=9\nZoom=4500\nEtalement=70\n"},
        SaveCase{"the first section, in other letter case", kShipped, "SÉLECTION...",
                 "[Sélection...]\nNbrEtoiles=1000\nDiametre=9\nZoom=4500\nEtalement=70\n"
                 "\n"
                 "[Style M13]\nNbrEtoiles=60000\nDiametre=8\nZoom=5000\nEtalement=80\n"},
        SaveCase{"sections without blank lines between them stay so", "[A]\nNbrEtoiles=5\n[B]\nZoom=6\n", "C",
                 "[A]\nNbrEtoiles=5\n[B]\nZoom=6\n[C]\nNbrEtoiles=1000\nDiametre=9\nZoom=4500\nEtalement=70\n"},
        SaveCase{
            "Windows line endings and a byte-order mark are kept", "\xEF\xBB\xBF[A]\r\nZoom=6\r\n\r\n[B]\r\nZoom=7\r\n",
            "B",
            "\xEF\xBB\xBF[A]\r\nZoom=6\r\n\r\n[B]\r\nZoom=4500\r\nNbrEtoiles=1000\r\nDiametre=9\r\nEtalement=70\r\n"},
        SaveCase{"blanks around names and values, comments and blank lines kept",
                 "; mes presets\n\n[ A ]\n  nbretoiles = 5  \n# petit\nZoom =6\n\n\n; fin\n[B]\nZoom=7\n", "a",
                 "; mes presets\n\n[ A ]\n  nbretoiles = 1000\n# petit\nZoom =4500\nDiametre=9\nEtalement=70\n\n\n"
                 "; fin\n[B]\nZoom=7\n"},
        SaveCase{"a duplicated section: each key where its value is read from",
                 "[A]\nNbrEtoiles=1\nZoom=2\n\n[B]\nZoom=3\n\n[A]\nZoom=4\n", "A",
                 "[A]\nNbrEtoiles=1000\nZoom=2\n\n[B]\nZoom=3\n\n[A]\nZoom=4500\nDiametre=9\nEtalement=70\n"},
        SaveCase{"a last line without its line break", "[A]\nZoom=6", "A",
                 "[A]\nZoom=4500\nNbrEtoiles=1000\nDiametre=9\nEtalement=70"},
        SaveCase{"a new section after a last line without its line break", "[A]\nZoom=6", "B",
                 "[A]\nZoom=6\n\n[B]\nNbrEtoiles=1000\nDiametre=9\nZoom=4500\nEtalement=70\n"},
        SaveCase{"an empty file", "", "A", "[A]\nNbrEtoiles=1000\nDiametre=9\nZoom=4500\nEtalement=70\n"},
        SaveCase{"a header left open is kept as it stands", "[A]\nZoom=5\n[ouvert\nDiametre=2\n", "A",
                 "[A]\nZoom=4500\n[ouvert\nDiametre=9\nNbrEtoiles=1000\nEtalement=70\n"},
        SaveCase{"Latin-1 bytes of other names are kept", "[Etal\xE9]\nZoom=5\n\n[B]\nZoom=6\n", "B",
                 "[Etal\xE9]\nZoom=5\n\n[B]\nZoom=4500\nNbrEtoiles=1000\nDiametre=9\nEtalement=70\n"},
        // The reader stops at a NUL byte: what follows it is not seen, so the edit would not read as
        // meant, and the file is written anew from what the reader sees, with the preset.
        SaveCase{"a text the reader sees otherwise is written anew", std::string("[A]\nZoom=5\n\0[B]\nZoom=6\n", 23),
                 "B", "[A]\nZoom=5\n\n[B]\nNbrEtoiles=1000\nDiametre=9\nZoom=4500\nEtalement=70\n"}));

} // namespace

// A preset applied without the window gives the bar positions the window's bars take: missing keys
// their fallbacks, numbers read as the window reads them, values limited to the bars' ranges.
TEST(PresetPositions, AsTheWindowsBarsTakeThem)
{
    const presets::PresetFile file =
        presets::PresetFile::fromText("[Loin]\nNbrEtoiles=20000000\nDiametre=0\nZoom=+2500\nEtalement= 401 \n"
                                      "[Partiel]\nDiametre=40\n"
                                      "[Abîmé]\nNbrEtoiles=1e5\n");
    EXPECT_EQ(presets::presetPositions(file, "Loin"), (std::array<int, 4>{100000, 1, 2500, 400}));
    EXPECT_EQ(presets::presetPositions(file, "partiel"), (std::array<int, 4>{30000, 40, 4000, 66}));
    EXPECT_EQ(presets::presetPositions(file, "Absent"), (std::array<int, 4>{30000, 13, 4000, 66}));
    EXPECT_TRUE(file.hasSection(" PARTIEL "));
    EXPECT_FALSE(file.hasSection("Absent"));
    try {
        (void)presets::presetPositions(file, "Abîmé");
        ADD_FAILURE() << "read 1e5 as a whole number";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "'1e5' is not a valid integer value");
    }
}
