/*
 * The first call clears, makes and remembers the folder and registers its removal; later calls
 * just return the path.
 */
#include "FuzzFolder.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {
std::filesystem::path folder;
void RemoveFolder() {
    // Errors are ignored, since throwing at exit would terminate.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
}  // namespace

const std::filesystem::path& FuzzFolder() {
    if (folder.empty()) {
        folder = std::filesystem::temp_directory_path() / ("contort-fuzz-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::atexit(RemoveFolder);
    }
    return folder;
}
