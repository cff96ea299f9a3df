/*
 * Holds an image in memory as RGBA bytes, four per pixel with the bottom row first, and converts
 * it from and to image files. LoadPNG reads a file and passes it to LoadImage, which decodes,
 * flips and hands the texels to Create; SavePNG writes what EncodeToPNG returns. The byte count
 * must stay width × height × 4, because pixel access computes offsets from the size. Changes to
 * texels or size raise the version counter.
 */
#include "engine/render/Texture2D.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace engine {

namespace {

// Clamping comes first because a value outside 0..1 would not fit a byte. 0.5 becomes 127.5 and
// rounds to 128.
std::uint8_t ToByte(float c) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f));
}

// Image files list rows top to bottom; ours run bottom to top (texture v grows upwards).
void FlipRows(std::uint8_t* data, int width, int height) {
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> tmp(row);
    // Swaps rows from both ends towards the middle; with five rows, 0 and 4 then 1 and 3 change
    // places and row 2 stays.
    for (int y = 0; y < height / 2; ++y) {
        std::uint8_t* a = data + static_cast<std::size_t>(y) * row;
        std::uint8_t* b = data + static_cast<std::size_t>(height - 1 - y) * row;
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
}

// Write callback for the PNG encoder: `context` is the output vector, and each call adds to its
// end.
void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

Texture2D::Texture2D(int width, int height) { Create(width, height); }

// Empty `rgba` means a transparent black image. Otherwise the size must match exactly, 24 bytes
// for 2 × 3, and a refusal leaves the previous image untouched.
bool Texture2D::Create(int width, int height, std::vector<std::uint8_t> rgba) {
    if (width < 0 || height < 0) return false;
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    if (rgba.empty()) {
        rgba.assign(bytes, 0);
    } else if (rgba.size() != bytes) {
        return false;
    }
    pixels_ = std::move(rgba);
    SetSize(width, height);
    return true;
}

bool Texture2D::LoadPNG(const std::string& path, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = path + ": file not found";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that exists but cannot be opened fails here instead of being reported as an empty
    // image.
    if (!in.good() && !in.eof()) {
        error = path + ": cannot be read";
        return false;
    }
    return LoadImage(bytes, path, error);
}

// The format is judged from the bytes; `what` just labels error messages. A failed decode keeps
// the old image.
bool Texture2D::LoadImage(std::span<const std::uint8_t> fileBytes, const std::string& what,
                          std::string& error) {
    // The decoder takes its length as an int, so a larger size would not survive the cast.
    if (fileBytes.empty() || fileBytes.size() > static_cast<std::size_t>(INT32_MAX)) {
        error = what + ": not an image (empty or too large)";
        return false;
    }
    int w = 0, h = 0, channels = 0;
    // Asking for 4 channels gives RGBA whatever the file holds; `channels` receives the file's own
    // count.
    stbi_uc* data = stbi_load_from_memory(fileBytes.data(), static_cast<int>(fileBytes.size()), &w,
                                          &h, &channels, 4);
    if (!data) {
        const char* reason = stbi_failure_reason();
        error = what + ": not a readable image (" + (reason ? reason : "unknown format") + ")";
        return false;
    }
    FlipRows(data, w, h);
    // Copied out because the decoder's buffer has to be released with its own free function.
    std::vector<std::uint8_t> texels(data, data + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    stbi_image_free(data);
    return Create(w, h, std::move(texels));
}

std::vector<std::uint8_t> Texture2D::EncodeToPNG() const {
    std::vector<std::uint8_t> out;
    if (width() <= 0 || height() <= 0) return out;
    // Flips a copy, so the stored texels keep their order.
    std::vector<std::uint8_t> topFirst = pixels_;
    FlipRows(topFirst.data(), width(), height());
    if (!stbi_write_png_to_func(&AppendBytes, &out, width(), height(), 4, topFirst.data(), width() * 4)) {
        // Drops partial output, so an empty result means failure to callers.
        out.clear();
    }
    return out;
}

bool Texture2D::SavePNG(const std::string& path, std::string& error) const {
    // Encoded before the file is opened, since opening truncates what is already there.
    std::vector<std::uint8_t> png = EncodeToPNG();
    if (png.empty()) {
        error = path + ": cannot encode an empty image";
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (!out) {
        error = path + ": cannot be written";
        return false;
    }
    return true;
}

Color Texture2D::GetPixel(int x, int y) const {
    // Also keeps the clamps below valid, as their upper limit would be -1 for an empty image.
    if (width() <= 0 || height() <= 0) return Color(0.0f);
    x = std::clamp(x, 0, width() - 1);
    y = std::clamp(y, 0, height() - 1);
    // Row first, then column: (1, 2) in an image 4 wide starts at byte (2 × 4 + 1) × 4 = 36.
    const std::uint8_t* p = pixels_.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width()) + static_cast<std::size_t>(x)) * 4;
    return Color(p[0], p[1], p[2], p[3]) / 255.0f;
}

void Texture2D::SetPixel(int x, int y, Color color) {
    // Writes outside the image are dropped, whereas GetPixel reads the nearest edge pixel.
    if (x < 0 || y < 0 || x >= width() || y >= height()) return;
    std::uint8_t* p = pixels_.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width()) + static_cast<std::size_t>(x)) * 4;
    p[0] = ToByte(color.r);
    p[1] = ToByte(color.g);
    p[2] = ToByte(color.b);
    p[3] = ToByte(color.a);
    Touch();
}

std::vector<Color> Texture2D::GetPixels() const {
    std::vector<Color> out(pixels_.size() / 4);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::uint8_t* p = pixels_.data() + i * 4;
        out[i] = Color(p[0], p[1], p[2], p[3]) / 255.0f;
    }
    return out;
}

// Expects exactly one colour per pixel, in GetPixels order, and raises the version once for the
// whole batch, unlike repeated SetPixel calls.
bool Texture2D::SetPixels(std::span<const Color> colors) {
    if (colors.size() * 4 != pixels_.size()) return false;
    for (std::size_t i = 0; i < colors.size(); ++i) {
        std::uint8_t* p = pixels_.data() + i * 4;
        p[0] = ToByte(colors[i].r);
        p[1] = ToByte(colors[i].g);
        p[2] = ToByte(colors[i].b);
        p[3] = ToByte(colors[i].a);
    }
    Touch();
    return true;
}

void Texture2D::Destroy() {
    // Swapping with an empty vector gives up the memory, which clear() would keep as capacity. The
    // base call then zeroes the size, so later pixel reads and writes stop at their size checks.
    std::vector<std::uint8_t>().swap(pixels_);
    Texture::Destroy();
}

}  // namespace engine
