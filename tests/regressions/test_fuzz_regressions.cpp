// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// Replays the files kept for the fuzz targets through the very checks the targets run: the inputs
// that once broke something (fuzz/regressions/<target>) and the seeds (fuzz/seeds/<target>).
// A new file dropped into one of those folders is picked up without a rebuild.
#include "ImageInput.h"
#include "PresetInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <stdlib.h>

namespace fs = std::filesystem;

namespace {

const fs::path kFuzzDir = OVIX_FUZZ_DIR;

//! The input files of a folder in name order; notes (README*) and hidden files are not inputs.
std::vector<fs::path> inputsIn(const fs::path& folder)
{
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (e.is_regular_file() && name.front() != '.' && name.rfind("README", 0) != 0)
            files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::uint8_t> readBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Folder
{
    const char* target;
    const char* kind; // "regressions" or "seeds"
};

void PrintTo(const Folder& f, std::ostream* os)
{
    *os << f.kind << "/" << f.target;
}

class FuzzInputs : public testing::TestWithParam<Folder>
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "ovix-regressions-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_scratch = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(m_scratch, ec);
    }

    //! Runs one file through its target's check; a broken check or an unexpected exception fails.
    void replay(const fs::path& file) const
    {
        SCOPED_TRACE(file.string());
        const std::vector<std::uint8_t> bytes = readBytes(file);
        try {
            if (std::string(GetParam().target) == "fuzz_image")
                (void)ovixfuzz::checkImageInput(bytes);
            else
                ovixfuzz::checkPresetInput(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                           (m_scratch / "ExempleOvixModelPlummer.ini").string());
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the input broke a check: " << e.what();
        }
    }

private:
    fs::path m_scratch;
};

TEST_P(FuzzInputs, EveryKeptInputPassesItsTargetsChecks)
{
    const fs::path folder = kFuzzDir / GetParam().kind / GetParam().target;
    const std::vector<fs::path> files = inputsIn(folder);
    // The seeds are always there; an empty list means the folder moved and nothing was replayed.
    if (std::string(GetParam().kind) == "seeds") {
        ASSERT_GE(files.size(), 5u) << folder;
    }
    for (const fs::path& file : files)
        replay(file);
}

INSTANTIATE_TEST_SUITE_P(Kept, FuzzInputs,
                         testing::Values(Folder{"fuzz_image", "regressions"}, Folder{"fuzz_presets", "regressions"},
                                         Folder{"fuzz_image", "seeds"}, Folder{"fuzz_presets", "seeds"}),
                         [](const testing::TestParamInfo<Folder>& folder) {
                             return std::string(folder.param.kind) + "_" + folder.param.target;
                         });

} // namespace
