#pragma once
// Glyphs of a TrueType font baked into alpha atlases, one atlas per pixel size.

#include "engine/core/Math.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Texture2D;

/// A TrueType font file and its baked atlases: printable ASCII, Latin-1 and the common
/// punctuation (dashes, curly quotes, bullet, ellipsis); other characters draw as '?'.
class Font {
public:
    /// Where the UI's font lives (DejaVu Sans, from fonts-dejavu-core).
    static inline std::string defaultPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr int kMaxPixelSize = 256;     ///< Larger sizes are baked at this size.

    /// One baked character, measured from the pen on the baseline (px, y up).
    struct Glyph {
        Vector2 min{0.0f};                       ///< Bottom-left of its quad.
        Vector2 max{0.0f};                       ///< Top-right of its quad.
        Vector4 uv{0.0f};                        ///< u0, v0, u1, v1 in the atlas.
        float advance = 0.0f;                    ///< Pen movement after it.
    };

    /// Every glyph of one pixel size in one texture whose red channel (and alpha) is coverage.
    struct Atlas {
        int pixelSize = 0;                       ///< Line size it was baked for (px).
        std::shared_ptr<Texture2D> texture;      ///< The baked glyphs (alpha-only, v up).
        std::vector<Glyph> glyphs;               ///< Every baked character, in the order of the baked ranges.
        float ascent = 0.0f;                     ///< Baseline to the top of the tallest glyph (px).
        float descent = 0.0f;                    ///< Baseline to the bottom of the lowest (px, negative).
        float lineGap = 0.0f;                    ///< Extra space between lines (px).
        float lineHeight() const { return ascent - descent + lineGap; }
        /// The glyph of `codepoint`, or of '?' when it is not baked.
        const Glyph& Get(char32_t codepoint) const;
        /// The character is in the atlas.
        static bool Baked(char32_t codepoint);
    };

    /// The shared font at defaultPath, read on first use.
    static Font& Default();

    /// Reads a font file; check `valid()`, and `error()` for why it is not.
    explicit Font(const std::string& path);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    bool valid() const { return valid_; }                   ///< The file was read and is a font.
    const std::string& error() const { return error_; }     ///< Why not, naming the file.

    /// The atlas for text `pixelSize` px high (1..kMaxPixelSize), baked on first request; null
    /// for an invalid font.
    const Atlas* AtlasFor(int pixelSize);
    /// The atlas for `pixelSize` has been baked already.
    bool HasAtlas(int pixelSize) const;

private:
    std::vector<unsigned char> data_;
    std::map<int, std::unique_ptr<Atlas>> atlases_;
    bool valid_ = false;
    std::string error_;
};

}  // namespace engine
