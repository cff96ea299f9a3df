// Writes the paint sandbox's generated images into assets/Textures/: a painting, a mask, the
// plane's picture and the outlined marker sprite (transparent round its shape, so the outline
// has room to show inside the sprite's quad).
// Usage: make_paint_textures [output folder]   (default: the checkout's assets/Textures)

#include "engine/render/Texture2D.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using engine::Color;

bool Write(const std::filesystem::path& dir, const char* name, int size, const std::function<Color(float, float)>& pixel) {
    engine::Texture2D image(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image.SetPixel(x, y, pixel((static_cast<float>(x) + 0.5f) / static_cast<float>(size),
                                       (static_cast<float>(y) + 0.5f) / static_cast<float>(size)));
    std::string error;
    const std::string file = (dir / (std::string(name) + ".png")).string();
    if (!image.SavePNG(file, error)) {
        std::fprintf(stderr, "make_paint_textures: %s\n", error.c_str());
        return false;
    }
    std::printf("wrote %s\n", file.c_str());
    return true;
}

// A painting: warm diagonal stripes over the left two thirds, transparent elsewhere, so the
// paper shows through where nothing is painted.
Color Painting(float u, float v) {
    if (u > 0.68f) return Color(0.0f);
    const bool stripe = static_cast<int>(std::floor((u + v) * 6.0f)) % 2 == 0;
    return stripe ? Color(0.85f, 0.2f, 0.15f, 1.0f) : Color(0.2f, 0.35f, 0.85f, 0.45f);
}

// A mask: an opaque disc in the middle.
Color Mask(float u, float v) {
    const float d = std::hypot(u - 0.5f, v - 0.5f);
    return Color(1.0f, 1.0f, 1.0f, d < 0.3f ? 1.0f : 0.0f);
}

// The plane's picture: a yellow and green checkerboard.
Color Checker(float u, float v) {
    const bool odd = (static_cast<int>(u * 4.0f) + static_cast<int>(v * 4.0f)) % 2 == 1;
    return odd ? Color(0.95f, 0.85f, 0.15f, 1.0f) : Color(0.15f, 0.6f, 0.25f, 1.0f);
}

// The marker: a solid diamond filling the middle, with a quarter of the quad left clear round it.
Color Marker(float u, float v) {
    const float d = std::abs(u - 0.5f) + std::abs(v - 0.5f);
    return d < 0.3f ? Color(0.1f, 0.75f, 0.95f, 1.0f) : Color(0.0f);
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path out = argc > 1 ? argv[1] : std::filesystem::path(CONTORT_DEFAULT_ASSETS) / "Textures";
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    bool ok = Write(out, "Painting", 128, Painting);
    ok = Write(out, "Mask", 128, Mask) && ok;
    ok = Write(out, "Checker", 64, Checker) && ok;
    ok = Write(out, "Marker", 64, Marker) && ok;
    return ok ? 0 : 1;
}
