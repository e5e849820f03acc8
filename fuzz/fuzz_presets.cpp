// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// libFuzzer target: a preset file's text, listed, applied and saved into the way the window does.
#include "PresetInput.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include <signal.h>
#include <unistd.h>

namespace {

const std::string kScratchPrefix = "ovix-fuzz-presets-";
std::filesystem::path scratchFolder;

void removeScratchFolder()
{
    std::error_code ec;
    std::filesystem::remove_all(scratchFolder, ec);
}

//! Removes the folders of runs that ended without cleaning up: libFuzzer leaves through _Exit
//! after a finding or a time limit, which skips atexit.
void removeFoldersOfEndedRuns(const std::filesystem::path& base)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kScratchPrefix, 0) != 0)
            continue;
        const std::string digits = name.substr(kScratchPrefix.size());
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const auto pid = static_cast<pid_t>(std::stol(digits));
        if (::kill(pid, 0) != 0 && errno == ESRCH)
            std::filesystem::remove_all(entry.path(), ec);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Saving needs a real file; a folder named after the process keeps parallel runs apart. Each
    // save syncs the file to the disk, which memory-backed /dev/shm makes cheap.
    const char* tmpdir = std::getenv("TMPDIR");
    const std::filesystem::path base = tmpdir == nullptr && std::filesystem::is_directory("/dev/shm")
        ? std::filesystem::path("/dev/shm")
        : std::filesystem::temp_directory_path();
    removeFoldersOfEndedRuns(base);
    scratchFolder = base / (kScratchPrefix + std::to_string(::getpid()));
    std::error_code ec;
    std::filesystem::remove_all(scratchFolder, ec);
    if (!std::filesystem::create_directory(scratchFolder, ec))
        std::abort();
    std::atexit(removeScratchFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = (scratchFolder / "ExempleOvixModelPlummer.ini").string();
    // A broken check or an unexpected exception escapes and ends the run as a crash.
    ovixfuzz::checkPresetInput(std::string_view(reinterpret_cast<const char*>(data), size), path);
    return 0;
}
