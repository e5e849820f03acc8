// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// A fresh folder under the system's temporary folder for a test (or a benchmark), removed with
// everything in it afterwards, and the few file reads and writes the tests make inside it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <stdlib.h>

namespace testsupport {

//! A folder named "ovix-<purpose>-XXXXXX", made when constructed and removed when destroyed, even
//! where a test took away its owner's permissions below it. Throws when it cannot be made.
class TempDir
{
public:
    explicit TempDir(std::string_view purpose = "test")
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / ("ovix-" + std::string(purpose) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a temporary folder from " + pattern);
        m_path = pattern;
        m_str = pattern;
    }
    ~TempDir()
    {
        makeRemovable(m_path);
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return m_path; }
    [[nodiscard]] const std::string& str() const { return m_str; }
    //! The path of name inside the folder.
    [[nodiscard]] std::string file(std::string_view name) const { return (m_path / name).string(); }

    //! The names of everything directly in the folder, sorted: a left-over temporary file shows here.
    [[nodiscard]] std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(m_path))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    //! Gives the owner back every permission on the folders below dir, so that all of it can go.
    static void makeRemovable(const std::filesystem::path& dir)
    {
        std::error_code ec;
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        for (const auto& e : std::filesystem::directory_iterator(dir, ec))
            if (e.is_directory(ec) && !e.is_symlink(ec))
                makeRemovable(e.path());
    }

    std::filesystem::path m_path;
    std::string m_str;
};

//! The bytes of a file; empty when it cannot be read.
[[nodiscard]] inline std::vector<std::uint8_t> readBytes(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

//! Writes bytes as the whole file; false when that fails.
[[nodiscard]] inline bool writeBytes(const std::string& fileName, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return out.good();
}

} // namespace testsupport
