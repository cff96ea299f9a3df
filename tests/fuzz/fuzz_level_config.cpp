// Level configurations: any bytes as "LevelConfig/LevelNNNNN".

#include "FuzzFolder.h"

#include "engine/assets/Resources.h"
#include "engine/core/CoreTypes.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "game/LevelConfig.h"

#include <cstddef>
#include <cstdint>
#include <fstream>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Only the loader's own sources are built here, so it registers what it reads itself.
    engine::RegisterCoreTypes(engine::TypeRegistry::Shared());
    engine::Resources::RegisterDataAsset<LevelConfig>();
    engine::Log::SetStderr(false);
    // Every path below is resolved against this root, so it is set before the first input is
    // loaded.
    engine::Resources::SetRoot(FuzzFolder().string());
    std::filesystem::create_directories(FuzzFolder() / "LevelConfig");
    std::filesystem::create_directories(FuzzFolder() / "Templates");
    // A level that refers to a template of this name can then find one.
    std::ofstream(FuzzFolder() / "Templates/Section.json") << R"({"name": "Section"})";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        // The inner scope closes the stream, so the bytes are on disk before the loader opens the
        // file.
        std::ofstream out(FuzzFolder() / "LevelConfig/Level00001.json", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // Each input reuses the same path; without this a level kept from the last input could be
    // returned.
    engine::Resources::Clear();
    // The result is dropped, as a refused file is a fine outcome.
    engine::Resources::Load<LevelConfig>("LevelConfig/Level00001");
    return 0;
}
