/*
 * Draws a label as one textured quad for each glyph that has an area. Draw picks the font atlas
 * for the on-screen pixel size, decodes the UTF-8 text to code points, breaks these into measured
 * lines, then moves a pen along each baseline. Line widths and glyph boxes come from that same
 * atlas, so breaking, aligning and drawing agree, all in screen pixels.
 */
#include "engine/ui/Text.h"

#include "engine/core/Field.h"
#include "engine/core/Log.h"
#include "engine/ui/Font.h"
#include "engine/render/UIDrawList.h"

#include <cmath>
#include <vector>

namespace engine {

namespace {

std::u32string DecodeUtf8(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        // A stray continuation byte, or a lead byte whose sequence would run past the end, becomes
        // one '?' and uses up one byte, so the reads below stay inside the string.
        if (extra < 0 || (extra > 0 && i + static_cast<std::size_t>(extra) >= s.size())) {
            out.push_back(U'?');
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload bits: for the bytes C3 A9, extra is 1, C3 & 1F
        // gives 3, and (3 << 6) | 29 makes U+00E9.
        char32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((d & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (d & 0x3F);
        }
        out.push_back(ok ? cp : U'?');
        // After a bad sequence only the lead byte is skipped, so a valid character right behind it
        // is still decoded.
        i += ok ? static_cast<std::size_t>(extra) + 1 : 1;
    }
    return out;
}

struct Line {
    std::u32string chars;
    float width = 0.0f;
};

float Width(const Font::Atlas& atlas, const std::u32string& s) {
    float w = 0.0f;
    for (char32_t c : s) w += atlas.Get(c).advance;
    return w;
}

// Breaks at '\n', and with `maxWidth` > 0 also before words that would pass it.
std::vector<Line> BreakLines(const Font::Atlas& atlas, const std::u32string& text, float maxWidth) {
    std::vector<Line> lines;
    std::u32string current;
    auto flush = [&] {
        while (!current.empty() && current.back() == U' ') current.pop_back();
        lines.push_back({current, Width(atlas, current)});
        current.clear();
    };
    std::size_t i = 0;
    // The pass at i == size() flushes the last line, so even empty text gives one line; Draw
    // relies on that when it computes lines.size() - 1.
    while (i <= text.size()) {
        if (i == text.size() || text[i] == U'\n') {
            flush();
            ++i;
            if (i > text.size()) break;
            continue;
        }
        // The next word with the spaces in front of it.
        std::size_t j = i;
        while (j < text.size() && text[j] == U' ') ++j;
        while (j < text.size() && text[j] != U' ' && text[j] != U'\n') ++j;
        std::u32string word = text.substr(i, j - i);
        // A word wider than maxWidth on its own stays whole and overflows; the check of current
        // keeps a blank line from being put before it.
        if (maxWidth > 0.0f && !current.empty() && Width(atlas, current + word) > maxWidth) {
            flush();
            std::size_t k = 0;
            while (k < word.size() && word[k] == U' ') ++k;
            word.erase(0, k);
        }
        current += word;
        i = j;
    }
    return lines;
}

}  // namespace

int Text::PixelSize(float scale) const { return static_cast<int>(std::lround(static_cast<float>(fontSize) * scale)); }

void Text::Draw(UIDrawList& list, const UIRect& r, float scale, Color tint) {
    if (text.empty() || fontSize <= 0) return;
    Font& font = Font::Default();
    if (!font.valid()) {
        static bool reported = false;
        if (!reported) Log::Error("UI text cannot be drawn: " + font.error());
        reported = true;
        return;
    }
    const Font::Atlas* atlas = font.AtlasFor(PixelSize(scale));
    if (!atlas) return;

    const std::vector<Line> lines = BreakLines(*atlas, DecodeUtf8(text), wrap ? r.width : 0.0f);
    const float lineHeight = atlas->lineHeight() * lineSpacing;
    const float blockHeight = atlas->ascent - atlas->descent + lineHeight * static_cast<float>(lines.size() - 1);
    // The enum runs row by row, three to a row: MiddleRight is 5, so column is 5 % 3 = 2 and row
    // is 5 / 3 = 1.
    const int column = static_cast<int>(alignment) % 3;
    const int row = static_cast<int>(alignment) / 3;
    float top = r.y + r.height;
    // For a rectangle 100 high at y 0 and a block 40 high, top becomes 100 - 30 = 70 here and 40
    // for the lower row.
    if (row == 1) top -= (r.height - blockHeight) * 0.5f;
    if (row == 2) top = r.y + blockHeight;
    float baseline = std::round(top - atlas->ascent);

    const Color c = color * tint;
    for (const Line& line : lines) {
        float pen = r.x;
        if (column == 1) pen += (r.width - line.width) * 0.5f;
        if (column == 2) pen += r.width - line.width;
        pen = std::round(pen);
        for (char32_t ch : line.chars) {
            const Font::Glyph& g = atlas->Get(ch);
            if (g.max.x > g.min.x && g.max.y > g.min.y) {
                UIDrawCommand cmd;
                cmd.min = Vector2(pen, baseline) + g.min;
                cmd.max = Vector2(pen, baseline) + g.max;
                cmd.color = c;
                cmd.texture = atlas->texture;
                cmd.uvRect = g.uv;
                cmd.alphaOnlyTexture = true;
                list.commands.push_back(std::move(cmd));
            }
            pen += g.advance;
        }
        baseline -= std::round(lineHeight);
    }
}

void Text::Reflect(FieldVisitor& v) {
    Graphic::Reflect(v);
    v("text", text);
    v("fontSize", fontSize);
    v("alignment", alignment);
    v("lineSpacing", lineSpacing);
    v("wrap", wrap);
}

}  // namespace engine
