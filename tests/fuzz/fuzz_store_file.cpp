// The store file: any bytes as <data-dir>/store.sqlite, opened, read and written.

#include "FuzzFolder.h"

#include "engine/store/Store.h"

#include <cstddef>
#include <cstdint>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto dir = FuzzFolder() / "data";
    std::error_code ec;
    // The whole folder goes, not just the database, so files SQLite keeps beside it cannot carry
    // over into the next input.
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir);
    {
        std::ofstream out(dir / "store.sqlite", std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // Messages go to a handler that ignores them, as damaged files are the normal case here.
    engine::Store store(dir, [](const std::string&) {});
    store.GetInt("levelNumber");
    store.HasKey("tutorialWasDisplayed");
    // Writes a value that depends on the one read.
    store.SetInt("levelNumber", store.GetInt("levelNumber") + 1);
    store.GetInt("levelNumber");
    return 0;
}
