// Model load time: a 100k-triangle .glb through the model loader, against the least any loader
// must do with it (read the file into memory and copy its vertex and index bytes out).

#include "engine/render/GltfLoader.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <vector>

using namespace engine;

namespace {

constexpr int kSide = 224;  // 223 × 223 quads: 99,458 triangles on 50,176 vertices

// Builds a square grid model in memory and writes it as one .glb into a folder named after the
// process id, so two runs at once keep apart. The constructor fills the binary part first, because
// the JSON part quotes its sizes and offsets. The destructor deletes the folder with the file in
// it.
struct Model100k {
    std::filesystem::path folder;
    std::string file;
    std::size_t binOffset = 0;  // where the vertex and index bytes start in the file
    std::size_t binLength = 0;

    Model100k() {
        folder = std::filesystem::temp_directory_path() / ("contort-bench-gltf-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        file = (folder / "Grid.glb").string();
        std::vector<std::uint8_t> bin;
        auto put = [&](const void* p, std::size_t n) {
            const auto* b = static_cast<const std::uint8_t*>(p);
            bin.insert(bin.end(), b, b + n);
        };
        // Positions, normals and texture coordinates go in as three separate passes, not
        // interleaved, since each buffer view below covers one unbroken block.
        const std::size_t n = static_cast<std::size_t>(kSide) * kSide;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                // The small height ripple keeps the grid from being flat: x = 1, y = 2 gives 13 %
                // 11 = 2, so 0.02.
                const float p[3] = {static_cast<float>(x), 0.01f * static_cast<float>((x * 7 + y * 3) % 11), static_cast<float>(y)};
                put(p, sizeof p);
            }
        for (std::size_t i = 0; i < n; ++i) {
            const float up[3] = {0, 1, 0};
            put(up, sizeof up);
        }
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const float uv[2] = {static_cast<float>(x) / (kSide - 1), static_cast<float>(y) / (kSide - 1)};
                put(uv, sizeof uv);
            }
        std::size_t indexCount = 0;
        for (int y = 0; y + 1 < kSide; ++y)
            for (int x = 0; x + 1 < kSide; ++x) {
                // Corners of one quad, a row being kSide vertices apart. The first quad has a = 0,
                // b = 1, c = 224, d = 225 and yields triangles 0, 224, 1 and 1, 224, 225, both
                // wound to face up like the normals.
                const std::uint32_t a = static_cast<std::uint32_t>(y * kSide + x), b = a + 1, c = a + kSide, d = c + 1;
                for (std::uint32_t i : {a, c, b, b, c, d}) put(&i, 4);
                indexCount += 6;
            }
        // Must match the order and sizes of the passes above: 50,176 vertices give 602,112 bytes
        // each of positions and normals and 401,408 of texture coordinates, so the indices start
        // at byte 1,605,632.
        const std::size_t posBytes = n * 12, nrmBytes = n * 12, uvBytes = n * 8;
        nlohmann::json doc = {
            {"asset", {{"version", "2.0"}}},
            {"buffers", {{{"byteLength", bin.size()}}}},
            {"bufferViews", {{{"buffer", 0}, {"byteOffset", 0}, {"byteLength", posBytes}},
                             {{"buffer", 0}, {"byteOffset", posBytes}, {"byteLength", nrmBytes}},
                             {{"buffer", 0}, {"byteOffset", posBytes + nrmBytes}, {"byteLength", uvBytes}},
                             {{"buffer", 0}, {"byteOffset", posBytes + nrmBytes + uvBytes}, {"byteLength", indexCount * 4}}}},
            {"accessors", {{{"bufferView", 0}, {"componentType", 5126}, {"count", n}, {"type", "VEC3"}},
                           {{"bufferView", 1}, {"componentType", 5126}, {"count", n}, {"type", "VEC3"}},
                           {{"bufferView", 2}, {"componentType", 5126}, {"count", n}, {"type", "VEC2"}},
                           {{"bufferView", 3}, {"componentType", 5125}, {"count", indexCount}, {"type", "SCALAR"}}}},
            {"meshes", {{{"name", "Grid"}, {"primitives", {{{"attributes", {{"POSITION", 0}, {"NORMAL", 1}, {"TEXCOORD_0", 2}}}, {"indices", 3}}}}}}},
            {"nodes", {{{"name", "Grid"}, {"mesh", 0}}}},
            {"scenes", {{{"nodes", {0}}}}},
        };
        // Both parts are padded to a multiple of four before their lengths are written: the text
        // with spaces, which JSON ignores, the binary with zeros.
        std::string text = doc.dump();
        while (text.size() % 4) text += ' ';
        while (bin.size() % 4) bin.push_back(0);
        std::vector<std::uint8_t> out;
        // Writes the low byte first whatever the host's byte order: 2 becomes 02 00 00 00.
        auto put32 = [&](std::uint32_t v) {
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        };
        put32(0x46546C67);
        put32(2);
        // Total file length: three 4-byte header fields, then two parts that each have 8 bytes of
        // length and type in front.
        put32(static_cast<std::uint32_t>(12 + 8 + text.size() + 8 + bin.size()));
        put32(static_cast<std::uint32_t>(text.size()));
        put32(0x4E4F534A);
        out.insert(out.end(), text.begin(), text.end());
        put32(static_cast<std::uint32_t>(bin.size()));
        put32(0x004E4942);
        // Taken once everything before the binary bytes is out, so BM_GltfReadAndCopy100k can copy
        // them without parsing.
        binOffset = out.size();
        binLength = bin.size();
        out.insert(out.end(), bin.begin(), bin.end());
        // The stream is a temporary, so the file is flushed and closed by the end of this
        // statement, before a benchmark opens it.
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    }
    ~Model100k() { std::filesystem::remove_all(folder); }
};

// The model is built on the first call and shared by both benchmarks, which call this ahead of
// their timed loops.
const Model100k& Grid() {
    static const Model100k model;
    return model;
}

void BM_GltfLoad100k(benchmark::State& state) {
    const Model100k& m = Grid();
    for (auto _ : state) {
        // A fresh model per iteration, so its allocation and release count towards the load time.
        GltfModel model;
        std::string error;
        if (!GltfLoader::Load(m.file, model, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(model.meshes);
    }
}
BENCHMARK(BM_GltfLoad100k)->Unit(benchmark::kMillisecond);

void BM_GltfReadAndCopy100k(benchmark::State& state) {
    const Model100k& m = Grid();
    for (auto _ : state) {
        std::ifstream in(m.file, std::ios::binary);
        // Sizing the buffers zero-fills them, and that cost is part of the measured baseline.
        std::vector<char> bytes(static_cast<std::size_t>(std::filesystem::file_size(m.file)));
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        std::vector<char> vertices(m.binLength);
        std::memcpy(vertices.data(), bytes.data() + m.binOffset, m.binLength);
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GltfReadAndCopy100k)->Unit(benchmark::kMillisecond);

}  // namespace
