/*
 * Bakes a one-line label into a texture on the CPU and turns the object to the camera. Rebuild
 * measures the text by the atlas's advances, fills a plate with the background, blends each glyph
 * onto it by coverage, and puts the bytes into a new texture and sprite. LateUpdate compares text
 * with baked_ to decide on a bake, so a change of colour, size or padding alone shows only after a
 * call to Rebuild.
 */
#include "engine/ui/WorldText.h"

#include "engine/core/Field.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Font.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>

namespace engine {

namespace {

// As the texture stores colours: each component clamped and rounded to a byte.
std::array<std::uint8_t, 4> ToBytes(const Color& c) {
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

// The atlas's coverage at texel (x, y), clamped to the atlas as GetPixel does.
float CoverageAt(const Texture2D& atlas, int x, int y) {
    x = std::clamp(x, 0, atlas.width() - 1);
    y = std::clamp(y, 0, atlas.height() - 1);
    // Four bytes per texel with alpha last: in an atlas 256 wide, texel (2, 1) reads byte (256 +
    // 2) * 4 + 3 = 1035.
    return atlas.pixels()[(static_cast<std::size_t>(y) * static_cast<std::size_t>(atlas.width()) + static_cast<std::size_t>(x)) * 4 + 3] / 255.0f;
}

}  // namespace

void WorldText::Rebuild() {
    // Set before the font check, so a failed bake is logged once for a text and not again in each
    // LateUpdate.
    baked_ = text;
    Font& font = Font::Default();
    const Font::Atlas* atlas = font.valid() ? font.AtlasFor(std::clamp(pixelSize, 1, Font::kMaxPixelSize)) : nullptr;
    if (!atlas || !atlas->texture) {
        Log::Error("WorldText on \"" + sceneObject().name + "\": no font to bake with (" + font.error() + ")");
        return;
    }
    // Bytes outside ASCII draw as '?', as the atlas does for what it has not baked.
    float penWidth = 0.0f;
    for (unsigned char c : text) penWidth += atlas->Get(c < 128 ? c : U'?').advance;
    const int pad = std::max(0, padding);
    // Advances that add up to 120.3 with a padding of 10 give 121 + 20 = 141 pixels.
    const int w = static_cast<int>(std::ceil(penWidth)) + 2 * pad;
    const int h = static_cast<int>(std::ceil(atlas->ascent - atlas->descent)) + 2 * pad;
    auto image = std::make_shared<Texture2D>(w, h);
    std::vector<Color> pixels(static_cast<std::size_t>(w) * h, background);

    const Texture2D& glyphs = *atlas->texture;
    // Row 0 is the bottom of the plate: with a descent of -14 and a padding of 10, the baseline
    // lies 24 rows up.
    const float baseline = static_cast<float>(pad) - atlas->descent;
    float pen = static_cast<float>(pad);
    for (unsigned char c : text) {
        const Font::Glyph& g = atlas->Get(c < 128 ? c : U'?');
        const int x0 = static_cast<int>(std::floor(pen + g.min.x)), y0 = static_cast<int>(std::floor(baseline + g.min.y));
        // The fractions are turned back into whole texels (0.25 of an atlas 512 wide is 128), so
        // glyphs are copied texel for texel without resampling.
        const int u0 = static_cast<int>(std::lround(g.uv.x * glyphs.width()));
        const int v0 = static_cast<int>(std::lround(g.uv.y * glyphs.height()));
        const int gw = static_cast<int>(std::lround(g.uv.z * glyphs.width())) - u0;
        const int gh = static_cast<int>(std::lround(g.uv.w * glyphs.height())) - v0;
        for (int y = 0; y < gh; ++y)
            for (int x = 0; x < gw; ++x) {
                const int px = x0 + x, py = y0 + y;
                // A glyph's box may reach past the plate; those texels are dropped, since px and
                // py index the pixel buffer directly.
                if (px < 0 || py < 0 || px >= w || py >= h) continue;
                const float coverage = CoverageAt(glyphs, u0 + x, v0 + y);
                Color& out = pixels[static_cast<std::size_t>(py) * w + px];
                // The larger alpha wins, so text never thins the plate: over a plate of 0.7,
                // opaque text at coverage 0.5 leaves 0.7, and at full coverage gives 1.
                const float a = std::max(out.a, coverage * color.a);
                out = Color(glm::mix(glm::vec3(out), glm::vec3(color), coverage), a);
            }
        pen += g.advance;
    }
    // Most of the plate is bare background: its bytes are worked out once.
    const std::array<std::uint8_t, 4> plate = ToBytes(background);
    std::vector<std::uint8_t> rgba(pixels.size() * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const Color& c = pixels[i];
        const bool bare = c.r == background.r && c.g == background.g && c.b == background.b && c.a == background.a;
        const std::array<std::uint8_t, 4> bytes = bare ? plate : ToBytes(c);
        std::copy(bytes.begin(), bytes.end(), rgba.begin() + static_cast<std::ptrdiff_t>(i * 4));
    }
    image->Create(w, h, std::move(rgba));
    image->name = "WorldText " + text;
    texture_ = image;
    if (auto* renderer = GetComponent<SpriteRenderer>()) renderer->sprite = std::make_shared<Sprite>(image, pixelsPerUnit);
}

void WorldText::LateUpdate() {
    if (text != baked_) Rebuild();
    if (!faceCamera) return;
    Camera* camera = Camera::main();
    if (!camera) return;
    // The sprite shows its face to −z: point +z away from the camera, turning only about y.
    Vector3 away = transform().position() - camera->transform().position();
    away.y = 0.0f;
    // With the camera straight above or below, away has no length to normalise, and the object
    // keeps its rotation.
    if (glm::dot(away, away) > 1e-8f) transform().SetRotation(Math::LookRotation(glm::normalize(away)));
}

void WorldText::Reflect(FieldVisitor& v) {
    v("text", text);
    v("pixelSize", pixelSize);
    v("color", color);
    v("background", background);
    v("padding", padding);
    v("pixelsPerUnit", pixelsPerUnit);
    v("faceCamera", faceCamera);
}

}  // namespace engine
