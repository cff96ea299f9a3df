// Model files: any bytes as a .gltf or .glb beside a small buffer and image, read with the asset
// root at the process's own scratch folder (so a name leading outside it must be refused).

#include "engine/core/Log.h"
#include "engine/render/GltfLoader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        auto f = std::filesystem::temp_directory_path() / ("contort-fuzz-gltf-" + std::to_string(::getpid()));
        std::filesystem::create_directories(f / "Meshes");
        std::atexit([] { std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                                     ("contort-fuzz-gltf-" + std::to_string(::getpid()))); });
        return f;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetStderr(false);
    // Something for external names to find: 64 bytes of floats and a file that is no image.
    std::ofstream(Folder() / "Meshes/data.bin", std::ios::binary) << std::string(64, '\0');
    std::ofstream(Folder() / "Meshes/image.png", std::ios::binary) << "not a png";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<unsigned char> bytes(data, data + size);
    engine::GltfModel model;
    std::string error;
    engine::GltfLoader::LoadFromMemory(bytes, (Folder() / "Meshes/model.gltf").string(), model, error,
                                       Folder().string());
    return 0;
}
