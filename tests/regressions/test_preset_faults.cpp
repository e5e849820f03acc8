// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// Faults the preset fuzzer found in the preset reader, each told as a test of the sound behaviour.
#include "TempDirTest.h"
#include "presets/IniPresets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class PresetFaults : public TempDirTest
{
protected:
    static void writeText(const std::string& file, const std::string& text)
    {
        std::ofstream(file, std::ios::binary) << text;
    }
    static std::string readText(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

struct UnclosedCase
{
    const char* name;
    std::string text;
    std::vector<std::string> sections;
    const char* section; // where the key after the broken line is found
    const char* zoom;
};

// A line that opens a section header without closing it is skipped: no listed name runs across
// lines, and the keys after that line stay in the section before it.
TEST_F(PresetFaults, UnclosedSectionHeaderIsSkipped)
{
    const std::vector<UnclosedCase> cases = {
        {"after a section", "[A]\nZoom=5\n[unclosed\nZoom=6\n", {"A"}, "A", "6"},
        {"indented, CRLF", "[A]\r\nDiametre=2\r\n  \t[unclosed\r\nZoom=6\r\n[B]\r\nZoom=7\r\n", {"A", "B"}, "A", "6"},
        {"after a byte-order mark", "\xEF\xBB\xBF[unclosed\n[A]\nZoom=8\n", {"A"}, "A", "8"},
        {"closing bracket on the next line", "[A]\n[unclosed\n]\nZoom=9\n", {"A"}, "A", "9"},
        {"inside a comment block", "; note\n[unclosed\n; more\n[A]\nZoom=4\n", {"A"}, "A", "4"},
    };
    for (const UnclosedCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(presets::sectionNamesOfText(c.text), c.sections);
        EXPECT_EQ(presets::PresetFile::fromText(c.text).value(c.section, "Zoom", "7"), c.zoom);

        writeText(path("p.ini"), c.text);
        EXPECT_EQ(presets::readSectionNames(path("p.ini")), c.sections);
        EXPECT_EQ(presets::PresetFile(path("p.ini")).value(c.section, "Zoom", "7"), c.zoom);
    }
}

// Before, every save into such a file filed the keys under a name one line longer, so the file
// grew a line and the preset changed its name at each save.
TEST_F(PresetFaults, SavingIntoAFileWithAnUnclosedHeaderKeepsEveryPreset)
{
    const std::string file = path("ExempleOvixModelPlummer.ini");
    writeText(file, "[A]\nNbrEtoiles=500\n[unclosed\nZoom=6\n");

    presets::writePreset(file, "New", {{"NbrEtoiles", "1000"}, {"Zoom", "20"}});
    const std::string once = readText(file);
    presets::writePreset(file, "New", {{"NbrEtoiles", "1000"}, {"Zoom", "20"}});
    EXPECT_EQ(readText(file), once) << "a second equal save changed the file";

    EXPECT_NE(once.find("[unclosed"), std::string::npos) << "the broken line is kept, as a comment";
    EXPECT_EQ(presets::readSectionNames(file), (std::vector<std::string>{"A", "New"}));
    const presets::PresetFile saved(file);
    EXPECT_EQ(saved.value("A", "NbrEtoiles", ""), "500");
    EXPECT_EQ(saved.value("A", "Zoom", ""), "6");
    EXPECT_EQ(saved.value("New", "NbrEtoiles", ""), "1000");
    EXPECT_EQ(saved.value("New", "Zoom", ""), "20");
}

// A preset path that is a folder reads as an unreadable file. Before, the reader took the size the
// system reports for a folder and asked for 2^63 bytes, which the address sanitizer stops.
TEST_F(PresetFaults, FolderInPlaceOfThePresetFileReadsAsUnreadable)
{
    const std::string folder = path("ExempleOvixModelPlummer.ini");
    fs::create_directory(folder);

    try {
        (void)presets::readSectionNames(folder);
        ADD_FAILURE() << "listing a folder succeeded";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to read " + folder);
    }
    EXPECT_EQ(presets::PresetFile(folder).value("A", "Zoom", "7"), "7");
    try {
        presets::writePreset(folder, "A", {{"Zoom", "5"}});
        ADD_FAILURE() << "saving into a folder succeeded";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + folder);
    }
    EXPECT_TRUE(fs::is_directory(folder));
}

} // namespace
