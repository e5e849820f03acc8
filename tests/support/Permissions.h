// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// Whether permission bits stop this process, for the tests of refused reads and writes. Root passes
// over them while it holds its capabilities; ctest runs those tests through without-privileges.sh,
// which drops every capability, so that they run where the test script runs as root too.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

//! True when a folder this process may not write refuses it a new file. Asked of the system
//! rather than read off the user id: root without its capabilities is refused like anyone.
[[nodiscard]] inline bool permissionBitsBind()
{
    static const bool bind = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "ovix-permissions-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            return false;
        const std::string probe = pattern + "/probe";
        bool refused = false;
        if (::chmod(pattern.c_str(), S_IRUSR | S_IXUSR) == 0) {
            const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            refused = fd < 0;
            if (fd >= 0)
                ::close(fd);
            ::chmod(pattern.c_str(), S_IRWXU);
        }
        std::error_code ec;
        std::filesystem::remove_all(pattern, ec);
        return refused;
    }();
    return bind;
}

//! True where a permission test that cannot run must fail rather than be skipped: the test script
//! sets OVIX_REQUIRE_PERMISSION_TESTS, so that a skipped case never passes unseen there.
[[nodiscard]] inline bool permissionTestsRequired()
{
    const char* v = std::getenv("OVIX_REQUIRE_PERMISSION_TESTS");
    return v != nullptr && *v != '\0' && std::string(v) != "0";
}

//! Why permission cases cannot run in this process.
inline constexpr const char* kPermissionBitsIgnored =
    "permission bits do not stop this process (root with its capabilities); "
    "ctest runs it through tests/support/without-privileges.sh";

} // namespace testsupport
