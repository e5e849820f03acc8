// A fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdlib.h>
#include <string>
#include <vector>

// Gives each test a directory of its own. SetUp creates it before the test body and stores its
// path in m_dir, which path, dir and entries then rely on; TearDown deletes the whole tree
// afterwards. The static helpers write and read whole binary files by full name, usually one made
// by path.
class TempDirTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ovix-raster-XXXXXX").string();
        // mkdtemp overwrites the six X's in place, so it needs a writable buffer, and pattern
        // holds the real name afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        // Removal fails in a folder its owner may not write to, so those rights come back first.
        std::filesystem::permissions(m_dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(m_dir, ec);
    }

    [[nodiscard]] std::string path(const std::string& name) const { return (m_dir / name).string(); }
    [[nodiscard]] const std::filesystem::path& dir() const { return m_dir; }

    static void writeFile(const std::string& fileName, const std::vector<std::uint8_t>& bytes)
    {
        std::ofstream out(fileName, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good()) << fileName;
    }

    static std::vector<std::uint8_t> readFile(const std::string& fileName)
    {
        std::ifstream in(fileName, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    //! The names of everything in the folder, for spotting left-over temporary files.
    [[nodiscard]] std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(m_dir))
            names.push_back(e.path().filename().string());
        // Directory iteration has no fixed order.
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path m_dir;
};
