/*
 * Draws a level plan as a PNG seen from above. A first pass over the floors and things finds the
 * plan's bounds, which fix the canvas size and the offset that one shared mapping uses to turn
 * track coordinates into pixels. Everything is then painted opaquely into a pixel buffer in
 * memory, so order decides what stays visible: run-out, other floors, things, and the way on top.
 * The buffer reaches the disk only at the end, and an empty plan or a failed write throws.
 */
#include "LevelPicture.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <vector>

namespace level {

namespace {

struct Rgb {
    std::uint8_t r, g, b;
};

const std::map<std::string, Rgb>& Colours() {
    static const std::map<std::string, Rgb> colours = {
        {"run", {170, 170, 178}},   {"bent", {150, 190, 230}},  {"end", {235, 200, 90}},
        {"runout", {190, 160, 80}}, {"arena", {150, 185, 140}}, {"wall", {130, 40, 40}},
        {"cutter", {230, 40, 40}},  {"moving", {255, 140, 0}},  {"diamond", {60, 220, 240}},
        {"item", {220, 60, 200}},   {"pole", {250, 230, 60}},   {"bad", {110, 40, 150}},
        {"star", {255, 255, 255}},  {"frame", {150, 100, 50}},  {"goal", {40, 180, 60}},
        {"seeker", {40, 60, 220}}};
    return colours;
}

class Canvas {
public:
    // Pixels are three bytes each, row after row with no padding, the layout the stride in Save
    // relies on. The 245 fill is a near-white background.
    Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<std::size_t>(w * h) * 3, 245) {}
    // The far edges x1 and y1 are excluded, and the rectangle is clipped to the canvas, so callers
    // may pass coordinates outside it.
    void Fill(int x0, int y0, int x1, int y1, Rgb c) {
        for (int y = std::max(0, y0); y < std::min(h_, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(w_, x1); ++x) Set(x, y, c);
    }
    void Line(float x0, float y0, float x1, float y1, Rgb c) {
        // The added 1 keeps the division below from being by zero when both ends coincide. From
        // (0, 0) to (10, 4) it gives 11 steps, so neighbouring 2x2 stamps are less than a pixel
        // apart before rounding and leave no gaps.
        const int steps = static_cast<int>(std::max(std::abs(x1 - x0), std::abs(y1 - y0))) + 1;
        for (int i = 0; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            const int x = static_cast<int>(std::lround(x0 + (x1 - x0) * t));
            const int y = static_cast<int>(std::lround(y0 + (y1 - y0) * t));
            Fill(x - 1, y - 1, x + 1, y + 1, c);
        }
    }
    bool Save(const std::string& file) const {
        return stbi_write_png(file.c_str(), w_, h_, 3, px_.data(), w_ * 3) != 0;
    }

private:
    // Does no bounds check: the clipping in Fill keeps the index inside the buffer.
    void Set(int x, int y, Rgb c) {
        std::uint8_t* p = &px_[static_cast<std::size_t>(y * w_ + x) * 3];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    }
    int w_, h_;
    std::vector<std::uint8_t> px_;
};

}  // namespace

void LevelPicture::Write(const LevelPlan& plan, const std::string& file) {
    // A runner level runs left to right; an arena is seen from above with its far side up.
    const bool arena = std::any_of(plan.floors.begin(), plan.floors.end(), [](const auto& f) { return f.kind == "arena"; });
    // The bounds start inside out, so u0 stays above u1 unless at least one rectangle has been
    // added.
    float u0 = 1e9f, u1 = -1e9f, v0 = 1e9f, v1 = -1e9f;
    auto uv = [&](float x, float z) { return arena ? std::pair{x, -z} : std::pair{z, x}; };
    auto grow = [&](float x, float z) {
        auto [u, v] = uv(x, z);
        u0 = std::min(u0, u), u1 = std::max(u1, u), v0 = std::min(v0, v), v1 = std::max(v1, v);
    };
    for (const auto& r : plan.floors) grow(r.x0, r.z0), grow(r.x1, r.z1);
    for (const auto& r : plan.things) grow(r.x0, r.z0), grow(r.x1, r.z1);
    if (u0 > u1) throw std::runtime_error(file + ": the level has nothing to draw");
    // Also leaves room for the run-out, drawn 0.6 units wider on each side than the bounds count.
    const float margin = 1.0f;
    u0 -= margin, v0 -= margin, u1 += margin, v1 += margin;
    const float k = static_cast<float>(kPixelsPerUnit);
    Canvas canvas(static_cast<int>((u1 - u0) * k) + 1, static_cast<int>((v1 - v0) * k) + 1);
    auto px = [&](float x, float z) {
        auto [u, v] = uv(x, z);
        return std::pair{(u - u0) * k, (v - v0) * k};
    };
    auto rect = [&](const LevelPlan::Rect& r) {
        auto [ax, ay] = px(r.x0, r.z0);
        auto [bx, by] = px(r.x1, r.z1);
        const auto it = Colours().find(r.kind);
        const Rgb c = it == Colours().end() ? Rgb{0, 0, 0} : it->second;
        // Negating z for an arena swaps the corners, hence the min and max. Rounding outwards
        // keeps thin rectangles from vanishing between pixels.
        canvas.Fill(static_cast<int>(std::floor(std::min(ax, bx))), static_cast<int>(std::floor(std::min(ay, by))),
                    static_cast<int>(std::ceil(std::max(ax, bx))), static_cast<int>(std::ceil(std::max(ay, by))), c);
    };
    // The run-out lies under the last bent section: drawn first, the track over it.
    for (const auto& r : plan.floors)
        if (r.kind == "runout") rect(LevelPlan::Rect{r.kind, r.x0 - 0.6f, r.z0, r.x1 + 0.6f, r.z1});
    for (const auto& r : plan.floors)
        if (r.kind != "runout") rect(r);
    for (const auto& r : plan.things) rect(r);
    // Fewer than two points draw nothing. The way did not count towards the bounds, so any part
    // beyond the canvas is cut off.
    for (std::size_t i = 1; i < plan.way.size(); ++i) {
        auto [ax, ay] = px(plan.way[i - 1].first, plan.way[i - 1].second);
        auto [bx, by] = px(plan.way[i].first, plan.way[i].second);
        canvas.Line(ax, ay, bx, by, arena ? Rgb{40, 60, 220} : Rgb{20, 120, 20});
    }
    if (!canvas.Save(file)) throw std::runtime_error(file + ": cannot be written");
}

}  // namespace level
