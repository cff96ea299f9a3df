// The difficulty curve of the level list, from the results of many played runs: a table (level,
// id, kind, length, win rate, what a player who does nothing gets), the curve's targets, and a
// PNG plot of win rate and length per level. scripts/difficulty-report.sh plays the runs.
//
// Usage: difficulty_report RESULTS [--png FILE] [--check]
// RESULTS has one run a line: "PLAYER INDEX ID KIND SEED RESULT SECONDS", PLAYER human or idle,
// INDEX the level's place in the list (0-based), RESULT won, lost or unfinished, SECONDS the
// game time at which the level ended (or the run's whole time when unfinished).
// Exit: 0; 1 with --check when a target is missed; 2 on a bad command line or results file.

#include "engine/render/Texture2D.h"
#include "engine/ui/Font.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using engine::Color;

// Turns a text file of played runs into a summary per level. main reads the lines into one Level
// for each list index, human runs feeding win rate and length and idle runs only the idle result,
// then copies them in index order into a vector. That order matters: Misses compares neighbours
// for sudden drops and Plot joins them with a line. The table is printed first, then the missed
// targets, then the optional plot, and the exit code is settled last. Canvas draws through Blend,
// which clips, so shapes may run over the image's edge.
struct Level {
    int index = 0;
    int id = 0;
    std::string kind;
    int runs = 0;
    int wins = 0;
    std::vector<float> winSeconds, runSeconds;
    std::string idle = "-";  ///< won, lost or unfinished; "-" when it was not played
    // In percent, from human runs only. A level with no human runs gives 0 instead of dividing by
    // zero, and so counts as below the target.
    float winRate() const { return runs ? 100.0f * static_cast<float>(wins) / static_cast<float>(runs) : 0.0f; }
    /// The median time of the wins, or of all runs when none was won.
    float length() const {
        // A copy, because sorting must not reorder the stored times. Wins of 10, 20, 40 and 60 s
        // give (20 + 40) / 2 = 30; with an odd count the middle one is taken.
        std::vector<float> v = winSeconds.empty() ? runSeconds : winSeconds;
        if (v.empty()) return 0.0f;
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        return n % 2 ? v[n / 2] : 0.5f * (v[n / 2 - 1] + v[n / 2]);
    }
};

// The curve a player should meet: an easy start, nothing out of reach, no sudden wall, and every
// level lost by doing nothing.
constexpr float kFirstLevelAtLeast = 90.0f;
constexpr float kEveryLevelAtLeast = 25.0f;
// In percentage points between one level and the next, not a share of the earlier rate.
constexpr float kLargestStepDown = 20.0f;

// Returns one sentence for each missed target, and an empty list when the curve holds. Levels must
// come in list order. One level can appear several times: a first level won 10% of the time misses
// both its own target and the general one.
std::vector<std::string> Misses(const std::vector<Level>& levels) {
    std::vector<std::string> misses;
    // Rounds for the message only; the comparisons use the exact rates.
    auto pct = [](float v) {
        char b[16];
        std::snprintf(b, sizeof b, "%.0f%%", v);
        return std::string(b);
    };
    if (!levels.empty() && levels.front().winRate() < kFirstLevelAtLeast)
        misses.push_back("level 1 is won " + pct(levels.front().winRate()) + " of the time (at least " + pct(kFirstLevelAtLeast) + ")");
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const Level& l = levels[i];
        const std::string name = "level " + std::to_string(l.index + 1);
        if (l.winRate() < kEveryLevelAtLeast)
            misses.push_back(name + " is won " + pct(l.winRate()) + " of the time (at least " + pct(kEveryLevelAtLeast) + ")");
        // A fall from 80% to 55% is 25 points and is reported; 75% to 55% is exactly 20 and is
        // allowed. Only falls count, so a level may be easier than the one before by any amount.
        if (i + 1 < levels.size() && levels[i + 1].winRate() < l.winRate() - kLargestStepDown)
            misses.push_back("level " + std::to_string(levels[i + 1].index + 1) + " is " + pct(l.winRate() - levels[i + 1].winRate()) +
                             " harder than " + name + " (at most " + pct(kLargestStepDown) + ")");
        // "lost" is the wanted result, and "-" (no idle run) raises no miss either.
        if (l.idle == "won") misses.push_back(name + " is won by a player who does nothing");
        // A level that never ends for an idle player leaves a real one waiting for nothing.
        if (l.idle == "unfinished") misses.push_back(name + " never ends for a player who does nothing (it must be lost)");
    }
    return misses;
}

/// A small canvas with y up, as the textures are.
struct Canvas {
    engine::Texture2D image;
    int w, h;
    Canvas(int width, int height) : image(width, height), w(width), h(height) {
        // Starts as opaque white, because Blend mixes with the pixel already there.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) image.SetPixel(x, y, Color(1, 1, 1, 1));
    }
    // Mixes `c` over the pixel, with `a` as the share of the pixel covered, multiplied by the
    // colour's own alpha. Pixels outside the image are dropped here, so callers need no clipping.
    // A blue of 0.2 at alpha 0.55 on white gives 1 − 0.8 × 0.55 = 0.56.
    void Blend(int x, int y, Color c, float a) {
        if (x < 0 || y < 0 || x >= w || y >= h || a <= 0.0f) return;
        Color o = image.GetPixel(x, y);
        a = std::min(a, 1.0f) * c.a;
        image.SetPixel(x, y, Color(o.r + (c.r - o.r) * a, o.g + (c.g - o.g) * a, o.b + (c.b - o.b) * a, 1.0f));
    }
    void Rect(float x0, float y0, float x1, float y1, Color c) {
        // The corners may come in either order. Edges are widened to whole pixels without
        // smoothing: 10.2 to 12.5 fills columns 10, 11 and 12.
        for (int y = static_cast<int>(std::floor(std::min(y0, y1))); y < static_cast<int>(std::ceil(std::max(y0, y1))); ++y)
            for (int x = static_cast<int>(std::floor(std::min(x0, x1))); x < static_cast<int>(std::ceil(std::max(x0, x1))); ++x)
                Blend(x, y, c, 1.0f);
    }
    // Stamps overlapping dots about half a pixel apart. Because they overlap, a translucent colour
    // would build up towards solid; the lines of the plot use opaque ones.
    void Line(float x0, float y0, float x1, float y1, Color c, float width = 2.0f, float dash = 0.0f) {
        const float len = std::hypot(x1 - x0, y1 - y0);
        // At least one step, so a line of no length still draws its point and the division below
        // has no zero.
        const int steps = std::max(1, static_cast<int>(len * 2.0f));
        for (int s = 0; s <= steps; ++s) {
            const float t = static_cast<float>(s) / static_cast<float>(steps);
            // Dashes and gaps are equally long: with `dash` 6, the first 6 pixels of every 12 are
            // drawn.
            if (dash > 0.0f && std::fmod(t * len, 2.0f * dash) > dash) continue;
            Dot(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, 0.5f * width, c);
        }
    }
    void Dot(float cx, float cy, float r, Color c) {
        for (int y = static_cast<int>(cy - r - 1); y <= static_cast<int>(cy + r + 1); ++y)
            for (int x = static_cast<int>(cx - r - 1); x <= static_cast<int>(cx + r + 1); ++x) {
                // Measured from the pixel's centre, hence the half. Cover fades over one pixel at
                // the rim: for a radius of 4.5 it is full up to a distance of 4 and gone at 5.
                const float d = std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy);
                Blend(x, y, c, std::clamp(r + 0.5f - d, 0.0f, 1.0f));
            }
    }
    /// Text with its baseline at `y`; `align` 0 left, 0.5 centred, 1 right.
    void Text(const std::string& text, float x, float y, int px, Color c, float align = 0.0f) {
        // Loaded once, at the first call, and shared by later ones. Without a usable font or atlas
        // the call draws nothing, and the plot is still made without its labels.
        static engine::Font font(engine::Font::defaultPath);
        const engine::Font::Atlas* atlas = font.valid() ? font.AtlasFor(px) : nullptr;
        if (!atlas) return;
        const engine::Texture2D& tex = *atlas->texture;
        float width = 0.0f;
        // The whole width must be known before the first glyph, as `align` shifts the start by a
        // share of it. The cast keeps bytes above 127 from turning negative.
        for (char ch : text) width += atlas->Get(static_cast<unsigned char>(ch)).advance;
        float pen = x - align * width;
        for (char ch : text) {
            const engine::Font::Glyph& g = atlas->Get(static_cast<unsigned char>(ch));
            const int gw = static_cast<int>(std::round(g.max.x - g.min.x)), gh = static_cast<int>(std::round(g.max.y - g.min.y));
            for (int j = 0; j < gh; ++j)
                for (int i = 0; i < gw; ++i) {
                    // Samples at the middle of each glyph pixel, running between the two corners
                    // held in `uv`. The atlas alpha then serves as cover, and the text colour
                    // comes from the caller.
                    const float u = g.uv.x + (g.uv.z - g.uv.x) * (static_cast<float>(i) + 0.5f) / static_cast<float>(gw);
                    const float v = g.uv.y + (g.uv.w - g.uv.y) * (static_cast<float>(j) + 0.5f) / static_cast<float>(gh);
                    const Color a = tex.GetPixel(static_cast<int>(u * static_cast<float>(tex.width())),
                                                 static_cast<int>(v * static_cast<float>(tex.height())));
                    Blend(static_cast<int>(std::round(pen + g.min.x)) + i, static_cast<int>(std::round(y + g.min.y)) + j, c, a.a);
                }
            pen += g.advance;
        }
    }
};

bool Plot(const std::vector<Level>& levels, const std::string& file, std::string& error) {
    const int n = static_cast<int>(levels.size());
    // 34 pixels a level once that needs more room than the minimum: 15 levels still fit in 640, 16
    // make the image 664 wide.
    Canvas c(std::max(640, 120 + 34 * n), 460);
    const float left = 70, right = static_cast<float>(c.w) - 70, bottom = 60, top = static_cast<float>(c.h) - 50;
    float maxLength = 10.0f;
    for (const Level& l : levels) maxLength = std::max(maxLength, l.length());
    // A longest level of 47 s gives a scale up to 60, with marks at 15, 30, 45 and 60. The scale
    // is never shorter than 20 s.
    maxLength = std::ceil(maxLength / 20.0f) * 20.0f;  // quarters of whole seconds
    const float slot = (right - left) / static_cast<float>(std::max(1, n));
    auto x = [&](int i) { return left + slot * (static_cast<float>(i) + 0.5f); };
    // Both scales share the same height, so one set of grid lines serves percent on the left and
    // seconds on the right. With the bottom at 60 and the top at 410, 50% lies at 235.
    auto yWin = [&](float pct) { return bottom + (top - bottom) * pct / 100.0f; };
    auto yLen = [&](float s) { return bottom + (top - bottom) * s / maxLength; };
    const Color ink(0.15f, 0.15f, 0.2f, 1), grid(0.85f, 0.85f, 0.88f, 1), win(0.12f, 0.4f, 0.85f, 1),
        length(0.95f, 0.6f, 0.2f, 0.55f), miss(0.85f, 0.2f, 0.2f, 1), hide(0.45f, 0.75f, 0.45f, 0.55f);
    for (int pct = 0; pct <= 100; pct += 25) {
        c.Line(left, yWin(static_cast<float>(pct)), right, yWin(static_cast<float>(pct)), grid, 1.0f);
        c.Text(std::to_string(pct) + "%", left - 8, yWin(static_cast<float>(pct)) - 5, 14, win, 1.0f);
        c.Text(std::to_string(static_cast<int>(maxLength * static_cast<float>(pct) / 100.0f)) + " s", right + 8,
               yWin(static_cast<float>(pct)) - 5, 14, Color(0.75f, 0.45f, 0.1f, 1));
    }
    // Painting order matters from here on: what is drawn later covers what came before, so the
    // bars are translucent to let this limit and the grid show through, and the win line and its
    // dots come after them.
    c.Line(left, yWin(kEveryLevelAtLeast), right, yWin(kEveryLevelAtLeast), miss, 1.5f, 6.0f);
    for (int i = 0; i < n; ++i) {
        const Level& l = levels[static_cast<std::size_t>(i)];
        c.Rect(x(i) - slot * 0.3f, bottom, x(i) + slot * 0.3f, yLen(l.length()), l.kind == "HideNSeek" ? hide : length);
        c.Text(std::to_string(l.index + 1), x(i), bottom - 20, 13, ink, 0.5f);
    }
    for (int i = 0; i + 1 < n; ++i)
        c.Line(x(i), yWin(levels[static_cast<std::size_t>(i)].winRate()), x(i + 1), yWin(levels[static_cast<std::size_t>(i + 1)].winRate()), win, 2.5f);
    for (int i = 0; i < n; ++i) {
        const Level& l = levels[static_cast<std::size_t>(i)];
        // Repeats the conditions of Misses that concern a single level, so the two must be changed
        // together. A step down lies between two levels and does not colour a dot.
        const bool bad = l.winRate() < kEveryLevelAtLeast || (i == 0 && l.winRate() < kFirstLevelAtLeast) || l.idle == "won" ||
                         l.idle == "unfinished";
        c.Dot(x(i), yWin(l.winRate()), 4.5f, bad ? miss : win);
    }
    // Drawn after the bars so that their feet do not tint it.
    c.Line(left, bottom, right, bottom, ink, 1.5f);
    c.Text("level", (left + right) * 0.5f, 12, 14, ink, 0.5f);
    c.Text("Win rate of the human model (line) and median length (bars; green: hide-and-seek)", left,
           static_cast<float>(c.h) - 30, 14, ink);
    return c.image.SavePNG(file, error);
}

}  // namespace

int main(int argc, char** argv) {
    std::string results, png;
    bool check = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::printf("usage: difficulty_report RESULTS [--png FILE] [--check]\n"
                        "  RESULTS  one run a line: PLAYER INDEX ID KIND SEED RESULT SECONDS\n"
                        "  --png    also draw the curve into this PNG (default: none)\n"
                        "  --check  exit 1 when a target of the curve is missed (default: exit 0)\n");
            return 0;
        }
        if (a == "--check") {
            check = true;
        } else if (a == "--png" && i + 1 < argc) {
            // Takes the next argument as the file. A "--png" with nothing after it does not reach
            // this branch and ends as an unexpected argument.
            png = argv[++i];
        } else if (!a.empty() && a[0] != '-' && results.empty()) {
            // Only the first plain argument is taken; a second one is refused below.
            results = a;
        } else {
            std::fprintf(stderr, "difficulty_report: unexpected \"%s\" (see --help)\n", a.c_str());
            return 2;
        }
    }
    if (results.empty()) {
        std::fprintf(stderr, "difficulty_report: a results file is required (see --help)\n");
        return 2;
    }
    std::ifstream in(results);
    if (!in) {
        std::fprintf(stderr, "difficulty_report: %s: cannot be read\n", results.c_str());
        return 2;
    }
    // Ordered by index, so runs may come in any order in the file and the levels still come out in
    // list order.
    std::map<int, Level> byIndex;
    std::string line;
    // Blank lines are skipped but counted, so the number in a message is the line's place in the
    // file.
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty()) continue;
        std::istringstream s(line);
        std::string player, kind, result;
        int index = 0, id = 0, seed = 0;
        float seconds = 0.0f;
        // One bad line ends the program before anything is printed, so a table is never made from
        // part of the results. The seed is read only to reach the fields after it.
        if (!(s >> player >> index >> id >> kind >> seed >> result >> seconds) || (player != "human" && player != "idle") ||
            (result != "won" && result != "lost" && result != "unfinished") || index < 0) {
            std::fprintf(stderr, "difficulty_report: %s:%d: expected \"PLAYER INDEX ID KIND SEED RESULT SECONDS\", got \"%s\"\n",
                         results.c_str(), number, line.c_str());
            return 2;
        }
        Level& l = byIndex[index];
        // Written again for every line, so the last line of a level decides its id and kind.
        l.index = index, l.id = id, l.kind = kind;
        if (player == "idle") {
            // Any win by doing nothing is what counts, whatever the other idle runs did.
            if (l.idle != "won") l.idle = result;
            // Idle runs stay out of the win rate and the length.
            continue;
        }
        ++l.runs;
        l.runSeconds.push_back(seconds);
        // Both steps hang on the condition through the comma. A win's time goes into both lists;
        // the list of all runs matters only when there are no wins.
        if (result == "won") ++l.wins, l.winSeconds.push_back(seconds);
    }
    std::vector<Level> levels;
    for (auto& [index, l] : byIndex) levels.push_back(l);

    std::printf("%-6s %-6s %-10s %9s %9s  %s\n", "level", "id", "kind", "length s", "win %", "idle player");
    for (const Level& l : levels)
        std::printf("%-6d %-6d %-10s %9.1f %8.0f%%  %s\n", l.index + 1, l.id, l.kind.c_str(), l.length(), l.winRate(),
                    l.idle.c_str());
    const std::vector<std::string> misses = Misses(levels);
    if (misses.empty()) {
        // The limits are written out in this text, so it must be changed along with the constants
        // above.
        std::printf("targets: all met (level 1 >= 90%%, none below 25%%, no step down over 20 points, idle always loses)\n");
    } else {
        for (const std::string& m : misses) std::printf("target missed: %s\n", m.c_str());
    }
    if (!png.empty()) {
        std::string error;
        // A plot that cannot be saved returns 2 before the targets decide the exit code, though
        // the table and the misses have been printed by then.
        if (!Plot(levels, png, error)) {
            std::fprintf(stderr, "difficulty_report: %s\n", error.c_str());
            return 2;
        }
        std::printf("plot: %s\n", png.c_str());
    }
    // Without --check, missed targets are reported but do not fail the run.
    return check && !misses.empty() ? 1 : 0;
}
