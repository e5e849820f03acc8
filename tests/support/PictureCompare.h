// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// Whole-picture comparison for the tests. On a mismatch the actual and the expected picture are
// written as BMP files into the test's output folder (OVIX_TEST_OUTPUT_DIR, given by CMake), where a
// person can open them, and the failure names both files and the first pixel that differs.
#pragma once

#include "raster/Bitmap32.h"

#include <cctype>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <iomanip>
#include <sstream>
#include <string>
#include <system_error>

#ifndef OVIX_TEST_OUTPUT_DIR
#error "OVIX_TEST_OUTPUT_DIR must name the folder for the pictures of failed comparisons"
#endif

namespace testsupport {

namespace detail {

//! Writes a picture for a person to look at; returns its path, or why it could not be written.
inline std::string keepPicture(const TBitmap32& picture, const std::filesystem::path& file)
{
    try {
        picture.SaveToFile(file.string());
        return file.string();
    } catch (const std::exception& e) {
        return file.string() + " (not written: " + e.what() + ")";
    }
}

inline std::string hex32(TColor32 c)
{
    std::ostringstream out;
    out << "0x" << std::hex << std::uppercase << std::setw(8) << std::setfill('0') << c;
    return out.str();
}

} // namespace detail

//! Empty when actual and expected have the same size and the same pixels. Otherwise what differs
//! (the sizes, or how many pixels and the first of them in row order, with both values as
//! 0xAARRGGBB) and where the two pictures were written: <name>.actual.bmp and <name>.expected.bmp.
[[nodiscard]] inline std::string pictureMismatch(const TBitmap32& actual, const TBitmap32& expected,
                                                 const std::string& name)
{
    std::ostringstream out;
    const int w = actual.Width();
    const int h = actual.Height();
    if (w != expected.Width() || h != expected.Height()) {
        out << "the pictures differ in size: actual " << w << "x" << h << ", expected " << expected.Width() << "x"
            << expected.Height();
    } else {
        const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
        const TColor32* a = actual.Bits();
        const TColor32* e = expected.Bits();
        std::size_t first = count;
        std::size_t differing = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (a[i] != e[i]) {
                if (first == count)
                    first = i;
                ++differing;
            }
        }
        if (differing == 0)
            return {};
        const auto x = static_cast<int>(first % static_cast<std::size_t>(w));
        const auto y = static_cast<int>(first / static_cast<std::size_t>(w));
        out << differing << " of " << count << " pixels differ; the first at (" << x << ", " << y << "): actual "
            << detail::hex32(a[first]) << ", expected " << detail::hex32(e[first]);
    }

    std::string fileName = name;
    for (char& c : fileName)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.')
            c = '_';
    const std::filesystem::path folder = OVIX_TEST_OUTPUT_DIR;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    out << "\n  actual:   " << detail::keepPicture(actual, folder / (fileName + ".actual.bmp"))
        << "\n  expected: " << detail::keepPicture(expected, folder / (fileName + ".expected.bmp"));
    return out.str();
}

} // namespace testsupport

//! GoogleTest: expects two pictures to be the same; on a mismatch both are kept under a name made of
//! the test's name and the line of the check.
#define EXPECT_SAME_PICTURE(actual, expected)                                                                          \
    do {                                                                                                               \
        const ::testing::TestInfo* ovixTestInfo_ = ::testing::UnitTest::GetInstance()->current_test_info();            \
        const std::string ovixMismatch_ =                                                                              \
            ::testsupport::pictureMismatch((actual), (expected),                                                       \
                                           std::string(ovixTestInfo_->test_suite_name()) + "." +                       \
                                               ovixTestInfo_->name() + "-line" + std::to_string(__LINE__));            \
        EXPECT_TRUE(ovixMismatch_.empty()) << ovixMismatch_;                                                           \
    } while (false)

//! Qt Test: verifies that two pictures are the same; on a mismatch both are kept under a name made of
//! the test program, the test function, its data row and the line of the check.
#define QVERIFY_SAME_PICTURE(actual, expected)                                                                         \
    do {                                                                                                               \
        const char* ovixTag_ = QTest::currentDataTag();                                                                \
        const std::string ovixMismatch_ = ::testsupport::pictureMismatch(                                              \
            (actual), (expected),                                                                                      \
            std::filesystem::path(QTest::currentAppName()).filename().string() + "." + QTest::currentTestFunction() +  \
                (ovixTag_ ? std::string("-") + ovixTag_ : std::string()) + "-line" + std::to_string(__LINE__));        \
        if (!ovixMismatch_.empty())                                                                                    \
            QFAIL(ovixMismatch_.c_str());                                                                              \
    } while (false)
