/*
 * Builds the overlay's text as plain coloured quads in a UI draw list and fetches debug lines from
 * a hook. The text is the frame time plus the info hook's answer, wrapped, scaled to the screen
 * and turned into one quad per stroke of the font. Exceptions from either hook are caught and
 * reported, so a failing hook does not stop the frame.
 */
#include "engine/render/DebugOverlay.h"

#include "engine/core/Log.h"
#include "engine/render/UIDrawList.h"

#include <stb_easy_font.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <vector>

namespace engine {

std::vector<DebugLine> DebugOverlay::CollectLines() {
    std::vector<DebugLine> out;
    if (!lines_) return out;
    try {
        lines_(out);
    } catch (const std::exception& e) {
        // Lines added before the exception stay in the list and are still returned.
        Log::Error(std::string("debug overlay line source failed: ") + e.what());
    }
    return out;
}

// Greedy: a word joins the line while the joined text fits, otherwise it starts the next one. If
// "ab cd" fits and "ab cd ef" does not, the result is "ab cd", a newline, then "ef". Runs of
// spaces shrink to one; newlines in the text are kept.
std::string DebugOverlay::Wrap(const std::string& text, float width) {
    std::string out, line, word;
    auto fits = [&](const std::string& candidate) {
        return static_cast<float>(stb_easy_font_width(const_cast<char*>(candidate.c_str()))) <= width;
    };
    auto endWord = [&] {
        if (word.empty()) return;
        if (line.empty() || fits(line + " " + word)) {
            line += (line.empty() ? "" : " ") + word;
        } else {
            out += line + "\n";
            line = word;
        }
        word.clear();
    };
    for (char c : text) {
        if (c == ' ') {
            endWord();
        } else if (c == '\n') {
            endWord();
            out += line + "\n";
            line.clear();
        } else {
            word += c;
        }
    }
    // The last word has no space after it, so it is flushed here.
    endWord();
    return out + line;
}

void DebugOverlay::AppendText(UIDrawList& list, float frameMilliseconds) {
    char head[64];
    std::snprintf(head, sizeof head, "%.1f ms  (%.0f fps)", frameMilliseconds,
                  frameMilliseconds > 0.0f ? 1000.0f / frameMilliseconds : 0.0f);
    std::string text = head;
    if (info_) {
        try {
            const std::string info = info_();
            if (!info.empty()) text += "\n" + info;
        } catch (const std::exception& e) {
            text += std::string("\n(info failed: ") + e.what() + ")";
        }
    }

    // The bitmap font is built from quads in font units, y down; scaled to stay readable on a
    // phone, wrapped at spaces to the screen's width, and shrunk only when a word or the whole
    // block still would not fit.
    float scale = std::max(2.0f, static_cast<float>(list.screenHeight) / 480.0f);
    const float margin = 8.0f;
    const float room = std::max(1.0f, static_cast<float>(list.screenWidth) - 2.0f * margin - 8.0f);
    // Wrapping happens in font units, so the pixel room is divided by the scale: a 1280 by 720
    // screen gives scale 2, room 1256 and lines of up to 628 units.
    text = Wrap(text, room / scale);
    const float fontW = static_cast<float>(stb_easy_font_width(text.data()));
    const float fontH = static_cast<float>(stb_easy_font_height(text.data()));
    const float roomH = std::max(1.0f, static_cast<float>(list.screenHeight) - 2.0f * margin - 8.0f);
    if (fontW > 0.0f) scale = std::min(scale, room / fontW);
    if (fontH > 0.0f) scale = std::min(scale, roomH / fontH);
    const float top = static_cast<float>(list.screenHeight) - margin;
    const float w = fontW * scale;
    const float h = fontH * scale;

    UIDrawCommand panel;
    panel.min = Vector2(margin - 4.0f, top - h - 4.0f);
    panel.max = Vector2(margin + w + 4.0f, top + 4.0f);
    panel.color = Color(0.0f, 0.0f, 0.0f, 0.55f);
    // Pushed before the glyphs so that it lies behind them.
    list.commands.push_back(panel);

    struct FontVertex {
        float x, y, z;
        unsigned char rgba[4];
    };
    std::vector<FontVertex> verts(text.size() * 80 + 64);
    const int quads = stb_easy_font_print(0.0f, 0.0f, text.data(), nullptr, verts.data(),
                                          static_cast<int>(verts.size() * sizeof(FontVertex)));
    for (int q = 0; q < quads; ++q) {
        const FontVertex* v = &verts[static_cast<std::size_t>(q) * 4];
        float x0 = v[0].x, x1 = v[0].x, y0 = v[0].y, y1 = v[0].y;
        for (int k = 1; k < 4; ++k) {
            x0 = std::min(x0, v[k].x);
            x1 = std::max(x1, v[k].x);
            y0 = std::min(y0, v[k].y);
            y1 = std::max(y1, v[k].y);
        }
        UIDrawCommand glyph;
        // Font y runs down and list y runs up, so the larger font y becomes the lower edge: with
        // top 712 and scale 2, y 2 to 9 becomes 694 to 708.
        glyph.min = Vector2(margin + x0 * scale, top - y1 * scale);
        glyph.max = Vector2(margin + x1 * scale, top - y0 * scale);
        glyph.color = Color(1.0f, 1.0f, 0.6f, 1.0f);
        list.commands.push_back(glyph);
    }
}

}  // namespace engine
