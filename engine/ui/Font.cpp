/*
 * Turns a TrueType file into one texture per pixel size, with a quad and an advance for each
 * character. The constructor only reads and checks the file; AtlasFor packs a size the first time
 * it is asked for and keeps the result in atlases_. The order of kRanges ties it together: glyphs
 * are packed and stored in that order, and IndexOf turns a code point into the same index. A font
 * that failed to load bakes nothing, and AtlasFor returns null for it.
 */
#include "engine/ui/Font.h"

#include "engine/render/Texture2D.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>

namespace engine {

namespace {

// Both ends are inclusive, hence the + 1 in Count: U+0020 to U+00FF is 224 characters.
struct Range {
    char32_t first, last;
};
// Printable ASCII and Latin-1 (with the no-break space and the soft hyphen), then dashes,
// quotes, bullets and the ellipsis.
constexpr Range kRanges[] = {{U' ', U'\u00FF'}, {U'\u2010', U'\u2027'}};

int Count(const Range& r) { return static_cast<int>(r.last - r.first) + 1; }

int GlyphCount() {
    int n = 0;
    for (const Range& r : kRanges) n += Count(r);
    return n;
}

// Index of the glyph in the atlas, or -1.
int IndexOf(char32_t codepoint) {
    // Number of glyphs in the ranges already passed. U+2014 lies in the second range, so its index
    // is 224 + 4 = 228.
    int base = 0;
    for (const Range& r : kRanges) {
        if (codepoint >= r.first && codepoint <= r.last) return base + static_cast<int>(codepoint - r.first);
        base += Count(r);
    }
    return -1;
}

}  // namespace

bool Font::Atlas::Baked(char32_t codepoint) { return IndexOf(codepoint) >= 0; }

const Font::Glyph& Font::Atlas::Get(char32_t codepoint) const {
    int i = IndexOf(codepoint);
    // '?' is in the first range (index 31), so the fallback always finds a glyph.
    if (i < 0) i = IndexOf(U'?');
    return glyphs[static_cast<std::size_t>(i)];
}

Font& Font::Default() {
    static Font font(defaultPath);
    return font;
}

Font::Font(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error_ = path + ": font file cannot be read";
        return;
    }
    data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    stbtt_fontinfo info;
    // The offset is negative when the data is not a font, so it is tested before being used to
    // initialise one.
    if (data_.empty() || stbtt_GetFontOffsetForIndex(data_.data(), 0) < 0 ||
        !stbtt_InitFont(&info, data_.data(), stbtt_GetFontOffsetForIndex(data_.data(), 0))) {
        error_ = path + ": not a TrueType font";
        data_.clear();
        return;
    }
    valid_ = true;
}

Font::~Font() = default;

bool Font::HasAtlas(int pixelSize) const {
    // Clamped as in AtlasFor, so asking about 300 answers for 256.
    return atlases_.count(std::clamp(pixelSize, 1, kMaxPixelSize)) > 0;
}

const Font::Atlas* Font::AtlasFor(int pixelSize) {
    if (!valid_) return nullptr;
    // Clamping comes before the lookup, so that all sizes above the maximum share one cached
    // atlas.
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    if (auto it = atlases_.find(pixelSize); it != atlases_.end()) return it->second.get();

    stbtt_fontinfo info;
    stbtt_InitFont(&info, data_.data(), stbtt_GetFontOffsetForIndex(data_.data(), 0));
    // Font units to pixels, chosen so that ascent minus descent comes to pixelSize. The packer
    // scales a positive font_size the same way, so glyphs and line metrics agree.
    const float scale = stbtt_ScaleForPixelHeight(&info, static_cast<float>(pixelSize));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);

    // Grow the atlas until every glyph fits.
    const int glyphCount = GlyphCount();
    std::vector<stbtt_packedchar> packed(static_cast<std::size_t>(glyphCount));
    std::vector<unsigned char> coverage;
    int w = 128, h = 128;
    for (;;) {
        // Each attempt starts from a blank bitmap, as a pass that did not fit may have left glyphs
        // in the old one.
        coverage.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
        std::vector<stbtt_pack_range> ranges;
        int base = 0;
        for (const Range& r : kRanges) {
            stbtt_pack_range pr{};
            pr.font_size = static_cast<float>(pixelSize);
            pr.first_unicode_codepoint_in_range = static_cast<int>(r.first);
            pr.num_chars = Count(r);
            // Each range fills its own stretch of `packed`, which keeps packed[i] in step with
            // IndexOf.
            pr.chardata_for_range = packed.data() + base;
            base += Count(r);
            ranges.push_back(pr);
        }
        stbtt_pack_context pack;
        bool fitted = false;
        // Stride 0 means rows without gaps; the 1 px padding keeps neighbouring glyphs from
        // bleeding into each other when the texture is filtered.
        if (stbtt_PackBegin(&pack, coverage.data(), w, h, 0, 1, nullptr)) {
            fitted = stbtt_PackFontRanges(&pack, data_.data(), 0, ranges.data(), static_cast<int>(ranges.size())) == 1;
            stbtt_PackEnd(&pack);
        }
        if (fitted || w >= 8192) break;  // 8192 holds every size up to kMaxPixelSize
        // Width and height double in turn: 128x128, 256x128, 256x256 and so on.
        if (w <= h) w *= 2; else h *= 2;
    }

    auto atlas = std::make_unique<Atlas>();
    atlas->pixelSize = pixelSize;
    atlas->ascent = static_cast<float>(ascent) * scale;
    atlas->descent = static_cast<float>(descent) * scale;
    atlas->lineGap = static_cast<float>(gap) * scale;

    // The baked rows run top to bottom; textures run bottom to top, so rows are flipped.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t c = coverage[static_cast<std::size_t>(y) * w + x];
            std::uint8_t* px = &rgba[(static_cast<std::size_t>(h - 1 - y) * w + x) * 4];
            px[0] = px[1] = px[2] = px[3] = c;
        }
    atlas->texture = std::make_shared<Texture2D>();
    atlas->texture->Create(w, h, std::move(rgba));
    atlas->texture->name = "Font atlas " + std::to_string(pixelSize) + "px";

    atlas->glyphs.resize(static_cast<std::size_t>(glyphCount));
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    for (int i = 0; i < glyphCount; ++i) {
        const stbtt_packedchar& b = packed[static_cast<std::size_t>(i)];
        Glyph& g = atlas->glyphs[static_cast<std::size_t>(i)];
        // Packed offsets run downwards from the baseline; ours run upwards.
        g.min = Vector2(b.xoff, -b.yoff2);
        g.max = Vector2(b.xoff2, -b.yoff);
        // Rows were flipped, so v is too: y1, the lower edge in the baked bitmap, gives the
        // smaller v. With y1 = 64 in a 256 px high atlas, v0 is 0.75.
        g.uv = Vector4(b.x0 / fw, 1.0f - b.y1 / fh, b.x1 / fw, 1.0f - b.y0 / fh);
        g.advance = b.xadvance;
    }
    // Taken before the move empties `atlas`. The atlas itself stays on the heap, so the pointer
    // holds while further sizes are added to the map.
    const Atlas* out = atlas.get();
    atlases_.emplace(pixelSize, std::move(atlas));
    return out;
}

}  // namespace engine
