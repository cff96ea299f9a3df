/*
 * Collects vertex data and images in one growing byte buffer while describing them in a JSON
 * document, then writes both out as a complete glTF file. Callers append data first, use the
 * returned indices in the meshes, images and materials they add to the document themselves, and
 * ask for the output last. The buffer's own entry is added only at output, when its length is
 * known.
 */
#pragma once
// Small glTF documents built in tests: accessors over one buffer, written as .gltf text (the
// buffer embedded as a data URI) or as a binary .glb.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace testing_gltf {

using nlohmann::json;

// glTF's component type codes. The one passed to Accessor must match its element type T, as
// nothing checks it.
constexpr int kFloat = 5126;
constexpr int kUByte = 5121;
constexpr int kUShort = 5123;

// Each three bytes become four 6-bit digits, with '=' for digits that have no input byte: the
// single byte 77 gives "TQ==". Empty input gives an empty string.
inline std::string Base64(const std::vector<std::uint8_t>& data) {
    static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < data.size(); i += 3) {
        std::uint32_t v = static_cast<std::uint32_t>(data[i]) << 16;
        if (i + 1 < data.size()) v |= static_cast<std::uint32_t>(data[i + 1]) << 8;
        if (i + 2 < data.size()) v |= data[i + 2];
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += i + 1 < data.size() ? kDigits[(v >> 6) & 63] : '=';
        out += i + 2 < data.size() ? kDigits[v & 63] : '=';
    }
    return out;
}

// Builds a small glTF document with all its data in one embedded buffer.
class GltfBuilder {
public:
    GltfBuilder() {
        doc_ = {{"asset", {{"version", "2.0"}}}, {"bufferViews", json::array()}, {"accessors", json::array()}};
    }

    // Appends the values with a view and an accessor of their own and returns the accessor's
    // index. The count is in elements, not scalars: twelve floats as "VEC3" are 4.
    template <class T>
    int Accessor(const std::vector<T>& values, int componentType, const char* type, int count) {
        while (bin_.size() % 4) bin_.push_back(0);
        // Taken after the padding, so each view starts on a multiple of 4: with 5 bytes stored,
        // the next begins at 8.
        const std::size_t offset = bin_.size();
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(values.data());
        bin_.insert(bin_.end(), bytes, bytes + values.size() * sizeof(T));
        doc_["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", offset}, {"byteLength", values.size() * sizeof(T)}});
        doc_["accessors"].push_back({{"bufferView", doc_["bufferViews"].size() - 1},
                                     {"componentType", componentType},
                                     {"count", count},
                                     {"type", type}});
        return static_cast<int>(doc_["accessors"].size()) - 1;
    }

    /// Appends raw bytes (an encoded image, say) as a buffer view of their own; returns its index.
    int View(const std::vector<std::uint8_t>& bytes) {
        while (bin_.size() % 4) bin_.push_back(0);
        const std::size_t offset = bin_.size();
        bin_.insert(bin_.end(), bytes.begin(), bytes.end());
        doc_["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", offset}, {"byteLength", bytes.size()}});
        return static_cast<int>(doc_["bufferViews"].size()) - 1;
    }

    // Open for the caller to edit, but a "buffers" entry set here is replaced at output.
    json& doc() { return doc_; }

    std::string Text() {
        json d = doc_;
        d["buffers"] = json::array({{{"byteLength", bin_.size()},
                                     {"uri", "data:application/octet-stream;base64," + Base64(bin_)}}});
        return d.dump(1);
    }

    // Pads the stored buffer itself, so the declared length covers the padding; a second call adds
    // none.
    std::vector<std::uint8_t> Binary() {
        json d = doc_;
        while (bin_.size() % 4) bin_.push_back(0);
        d["buffers"] = json::array({{{"byteLength", bin_.size()}}});
        // Both chunks must be multiples of 4 bytes long. Spaces pad this one because JSON ignores
        // them at the end.
        std::string text = d.dump();
        while (text.size() % 4) text += ' ';
        std::vector<std::uint8_t> out;
        // Lowest byte first, as the format requires: 2 becomes 02 00 00 00.
        auto put32 = [&](std::uint32_t v) {
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        };
        put32(0x46546C67);  // "glTF"
        put32(2);
        // The 12-byte header plus two chunks, each with an 8-byte header: 100 bytes of text and 40
        // of data make 168.
        put32(static_cast<std::uint32_t>(12 + 8 + text.size() + 8 + bin_.size()));
        put32(static_cast<std::uint32_t>(text.size()));
        put32(0x4E4F534A);  // "JSON"
        out.insert(out.end(), text.begin(), text.end());
        put32(static_cast<std::uint32_t>(bin_.size()));
        put32(0x004E4942);  // "BIN\0"
        out.insert(out.end(), bin_.begin(), bin_.end());
        return out;
    }

private:
    json doc_;
    // Only ever grows at the end, so offsets already written into views stay valid.
    std::vector<std::uint8_t> bin_;
};

}  // namespace testing_gltf
