// libFuzzer target: a preset file's text, listed, applied and saved into the way the window does.
#include "PresetInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include <stdlib.h>

namespace {

std::filesystem::path scratchFolder;

void removeScratchFolder()
{
    std::error_code ec;
    std::filesystem::remove_all(scratchFolder, ec);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Saving needs a real file; a folder of our own keeps parallel runs apart. Each save syncs
    // the file to the disk, which memory-backed /dev/shm makes cheap.
    const char* tmpdir = std::getenv("TMPDIR");
    const std::filesystem::path base = tmpdir == nullptr && std::filesystem::is_directory("/dev/shm")
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    std::string pattern = (base / "ovix-fuzz-presets-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        std::abort();
    scratchFolder = pattern;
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
