#pragma once
// A texture whose RGBA8 texels are kept on the CPU, readable and writable by the game.

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine {

/// RGBA8 image; pixel (0, 0) is the bottom-left one and rows are stored bottom to top.
class Texture2D : public Texture {
public:
    Texture2D() = default;
    /// Transparent black image of `width` × `height` pixels.
    Texture2D(int width, int height);

    /// Replaces size and texels; `rgba` holds 4 bytes per pixel, bottom row first, or is empty
    /// for transparent black. Refused (false, unchanged) for negative sizes or a wrong byte count.
    bool Create(int width, int height, std::vector<std::uint8_t> rgba = {});

    /// Reads a PNG (or another format the image decoder knows) from `path`; on failure returns
    /// false, leaves the texture unchanged and sets `error` to a text naming the file.
    bool LoadPNG(const std::string& path, std::string& error);
    /// Same as LoadPNG for the bytes of an image file held in memory; `what` names it in errors.
    bool LoadImage(std::span<const std::uint8_t> fileBytes, const std::string& what, std::string& error);
    /// Writes the image as a PNG file; false with `error` set when it cannot be written.
    bool SavePNG(const std::string& path, std::string& error) const;
    /// The image as the bytes of a PNG file (empty for an empty image).
    std::vector<std::uint8_t> EncodeToPNG() const;

    /// Colour at pixel (x, y), coordinates clamped to the image; transparent black when empty.
    Color GetPixel(int x, int y) const;
    /// Sets pixel (x, y) (components clamped to 0..1); ignored outside the image.
    void SetPixel(int x, int y, Color color);
    /// Every pixel, bottom row first, left to right.
    std::vector<Color> GetPixels() const;
    /// Sets every pixel from `colors` laid out as GetPixels(); refused for a wrong count.
    bool SetPixels(std::span<const Color> colors);

    /// Raw texels: 4 bytes (r, g, b, a) per pixel, bottom row first.
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }

    /// Frees the texels; the texture becomes empty and reports isDestroyed().
    void Destroy() override;

private:
    std::vector<std::uint8_t> pixels_;
};

}  // namespace engine
