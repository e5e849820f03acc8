// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// A GoogleTest fixture that gives each test a fresh temporary folder.
#pragma once

#include "TempDir.h"

#include <gtest/gtest.h>

class TempDirTest : public testing::Test
{
protected:
    //! The path of name inside the test's folder.
    [[nodiscard]] std::string path(const std::string& name) const { return m_dir.file(name); }
    [[nodiscard]] const std::filesystem::path& dir() const { return m_dir.path(); }
    //! The names of everything directly in the test's folder, sorted.
    [[nodiscard]] std::vector<std::string> entries() const { return m_dir.entries(); }

    static void writeFile(const std::string& fileName, const std::vector<std::uint8_t>& bytes)
    {
        ASSERT_TRUE(testsupport::writeBytes(fileName, bytes)) << fileName;
    }
    [[nodiscard]] static std::vector<std::uint8_t> readFile(const std::string& fileName)
    {
        return testsupport::readBytes(fileName);
    }

private:
    testsupport::TempDir m_dir;
};
