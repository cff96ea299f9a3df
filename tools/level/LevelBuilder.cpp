#include "LevelBuilder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace level {

namespace {

using nlohmann::ordered_json;

// Track geometry shared with the templates: the floor is 5 units wide, the rails beside it.
constexpr float kHalfWidth = 2.5f;
constexpr float kRailX = 2.65f;
constexpr float kHalfLane = 1.25f;  // a half-width obstacle's centre, and the lane beside it
constexpr float kSideX = 3.4f;      // decorations and bad items, off the track
constexpr float kItemSight = 8.0f;  // how far ahead a runner notices an item worth a detour (units)
constexpr float kGuillotineWidth = 2.0f;  // the template's sideways scale: its outer posts on the track's edges

/// A coordinate as committed: three decimals, never "-0.0".
double R(float v) {
    double r = std::round(static_cast<double>(v) * 1000.0) / 1000.0;
    return r == 0.0 ? 0.0 : r;
}

ordered_json V(float x, float y, float z) { return ordered_json::array({R(x), R(y), R(z)}); }

ordered_json Ref(const char* path) { return ordered_json{{"ref", path}}; }

ordered_json Place(const std::string& tpl, float x, float y, float z) {
    return ordered_json{{"template", "Templates/" + tpl}, {"position", V(x, y, z)}};
}

ordered_json Cube(const char* name, float x, float y, float z, ordered_json scale, const char* material) {
    return ordered_json{{"name", name},
                        {"position", V(x, y, z)},
                        {"scale", std::move(scale)},
                        {"components",
                         {{{"type", "MeshFilter"}, {"sharedMesh", "Primitives/Cube"}},
                          {{"type", "MeshRenderer"}, {"sharedMaterials", {material}}}}}};
}

ordered_json FloorPiece(const char* name, float x, float z0, float z1, float width) {
    return ordered_json{{"template", "Templates/Floor"},
                        {"name", name},
                        {"position", V(x, -0.5f, 0.5f * (z0 + z1))},
                        {"scale", V(width, 1.0f, z1 - z0)}};
}

void Rails(ordered_json& children, float z0, float z1, float zCentre) {
    for (float x : {-kRailX, kRailX})
        children.push_back(Cube("Rail", x, 0.1f, zCentre, V(0.3f, 0.2f, z1 - z0), "Materials/FloorEdge"));
}

LevelPlan::Rect Box(const char* kind, float x, float z, float w, float d) {
    return {kind, x - 0.5f * w, z - 0.5f * d, x + 0.5f * w, z + 0.5f * d};
}

// Length along the track of a row of `kind` (units).
float DepthOf(const std::string& kind) {
    if (kind == "cutterwall" || kind == "centerwall") return 4.6f;
    if (kind == "gap") return 6.0f;
    if (kind == "wall" || kind == "leftwall") return 0.6f;
    return 0.3f;
}

// The lanes a row of `kind` leaves open, as (lane, blocked side) pairs.
std::vector<std::pair<float, int>> WaysThrough(const std::string& kind) {
    if (kind == "frame") return {{0.0f, 0}, {-1.8f, 0}, {1.8f, 0}};
    if (kind == "centerwall") return {{-1.75f, 0}, {1.75f, 0}};
    if (kind == "guillotine") return {{1.2f, -1}};  // the fixed blade's bay; the left blade rises and falls
    if (kind == "leftwall") return {{kHalfLane, -1}};
    return {{-kHalfLane, 1}, {kHalfLane, -1}};
}

// A pole part or a power-up at (x, z), in the section and on the plan.
void LayItem(const std::string& name, float x, float z, ordered_json& children, LevelPlan& plan) {
    const bool pole = name == "pole";
    const std::string tpl = pole ? "PolePart" : name == "hat" ? "Hat" : name == "backpack" ? "Backpack" : "Wristband";
    children.push_back(Place(tpl, x, pole ? 0.3f : 0.5f, z));
    plan.things.push_back(Box(pole ? "pole" : "item", x, z, 0.6f, 0.6f));
}

// Beside a run section starting at `z0`: the decorations and the bad items.
void LaySideThings(const SectionRecipe& s, float z0, ordered_json& children, LevelPlan& plan) {
    const float stars[2][2] = {{-kSideX, 0.35f}, {kSideX, 0.7f}};
    for (const auto& st : stars) {
        children.push_back(Place("SpinningStar", st[0], 2.2f, z0 + st[1] * s.length));
        plan.things.push_back(Box("star", st[0], z0 + st[1] * s.length, 0.8f, 0.8f));
    }
    for (int k = 0; k < s.badItems; ++k) {
        const float x = k % 2 == 0 ? -kSideX : kSideX;
        const float bz = z0 + 8.0f + static_cast<float>(k) * (s.length - 16.0f) / static_cast<float>(std::max(1, s.badItems));
        children.push_back(Place("BadItem", x, 1.0f, bz));
        plan.things.push_back(Box("bad", x, bz, 0.6f, 0.6f));
    }
}

}  // namespace

/// One obstacle row: how deep it is along the track and where the way through it lies.
struct LevelBuilder::Row {
    std::string kind;
    float front = 0.0f;  ///< z where the row begins.
    float depth = 0.0f;  ///< Length along the track (units).
    float lane = 0.0f;   ///< Sideways centre of the way through.
    int side = 1;        ///< The side the row blocks (+1 right, −1 left), for half-width rows.
};

std::uint32_t LevelBuilder::Next() {
    // splitmix64: the same numbers from the same seed on every compiler and library.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 32);
}

std::string LevelBuilder::Text(const ordered_json& j) { return j.dump(1) + "\n"; }

BuiltLevel LevelBuilder::Build(const LevelRecipe& recipe, const std::string& file) {
    (void)file;
    state_ = recipe.seed;
    lane_ = 0.0f;
    BuiltLevel out;
    const auto& secs = recipe.sections;
    if (secs.front().kind == "arena") {
        out.config = ordered_json{{"LevelGameplay", "HideNSeek"}};
        Arena(secs.front(), out);
        return out;
    }
    out.config = ordered_json{{"LevelGameplay", "Runner"}};
    out.files.emplace_back("Contortionist.json",
                           ordered_json{{"template", "Templates/Contortionist"}, {"position", V(0.0f, -100.0f, 0.0f)}});
    float z = 0.0f;
    float lastBentZ = 0.0f;
    float lastBentLength = 0.0f;
    for (std::size_t i = 0; i < secs.size(); ++i) {
        const int id = static_cast<int>(i);
        const SectionRecipe& s = secs[i];
        if (s.kind == "run") {
            Run(s, id, z, i == 0, out);
            z += s.length;
            out.plan.seconds += s.length / runner_.speed;
        } else if (s.kind == "bent") {
            Bent(s, id, z, out);
            lastBentZ = z;
            lastBentLength = s.length;
            z += s.length;
            out.plan.seconds += s.length / runner_.bentSpeed;
        } else {
            End(s, id, lastBentZ, lastBentLength, out);
            out.plan.seconds += 1.0f;  // the fall onto the end zones
        }
    }
    return out;
}

void LevelBuilder::Run(const SectionRecipe& s, int id, float z0, bool first, BuiltLevel& out) {
    const float arrow = z0 + 1.0f;
    const float zStart = first ? z0 - 5.0f : z0 - 0.5f;  // under the start, or over the bent floor's end
    const float zEnd = z0 + s.length;
    const std::vector<Row> rows = LayRows(s, z0, first, out.plan);

    ordered_json children = ordered_json::array();
    LayFloor(rows, zStart, zEnd, children, out.plan);
    Rails(children, zStart, zEnd, 0.5f * (zStart + zEnd));
    children.push_back(ordered_json{{"name", "StartArrow"}, {"position", V(0.0f, 1.7f, arrow)}});

    std::vector<std::string> extra;
    const std::vector<int> itemAt = ItemRows(s.items, rows, arrow, extra);
    float back = arrow;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const Row& row = rows[r];
        LayObstacle(row, children, out.plan);
        // Diamonds (or an item) just before the row, on its way through. Diamonds are solid: a
        // runner brushing one slides aside, so none stand before a way only a little wider than it.
        // The push lasts a while: nor before the row ahead of a narrow one.
        auto isNarrow = [](const Row& w) { return w.kind == "frame" || w.kind == "guillotine" || w.kind == "centerwall"; };
        const bool narrow = isNarrow(row) || (r + 1 < rows.size() && isNarrow(rows[r + 1]));
        const float from = row.front - 2.4f;
        if (itemAt[r] >= 0) {
            LayItem(s.items[static_cast<std::size_t>(itemAt[r])], row.lane, row.front - 1.8f, children, out.plan);
        } else if (s.diamonds && !narrow && from > back + 0.8f) {
            for (float dz : {0.0f, 1.2f}) {
                children.push_back(Place("Diamond", row.lane, 0.8f, from + dz));
                out.plan.things.push_back(Box("diamond", row.lane, from + dz, 0.5f, 0.5f));
            }
        }
        back = row.front + row.depth;
    }
    // Items with no row to stand before: on the straight after the last row.
    for (std::size_t k = 0; k < extra.size(); ++k) LayItem(extra[k], lane_, back + 3.0f + 1.5f * static_cast<float>(k), children, out.plan);
    LaySideThings(s, z0, children, out.plan);

    ordered_json section{{"name", "Run" + std::to_string(id)},
                         {"components",
                          {{{"type", "RunGameplay"},
                            {"gameplayId", id},
                            {"startRunning", !first},
                            {"runnerStartArrow", Ref("StartArrow")}}}},
                         {"children", std::move(children)}};
    char name[32];
    std::snprintf(name, sizeof name, "Section%02d.json", id);
    out.files.emplace_back(name, std::move(section));
}

float LevelBuilder::Need(float back, float from, float to) const {
    return back + runner_.speed * runner_.reaction + std::abs(to - from) / runner_.steer;
}

std::vector<LevelBuilder::Row> LevelBuilder::LayRows(const SectionRecipe& s, float z0, bool first, LevelPlan& plan) {
    const float arrow = z0 + 1.0f;
    const float zEnd = z0 + s.length;
    const float lead = first ? 10.0f : 16.0f;  // a later run starts running at once: time to look
    const float tail = s.frame ? 12.0f : 10.0f;  // the runner settles before the next section

    std::vector<Row> rows;
    float prevBack = arrow;
    float nominal = z0 + lead;
    const int slots = [&] {
        int n = 0;
        for (float f = z0 + lead; f + 4.6f <= zEnd - tail; f += s.spacing) ++n;
        return std::max(n, s.gaps);
    }();
    // Gaps spread evenly over the slots, obstacles drawn from the recipe's kinds in between.
    std::vector<bool> gapSlot(static_cast<std::size_t>(slots), false);
    for (int k = 0; k < s.gaps; ++k) gapSlot[static_cast<std::size_t>((2 * k + 1) * slots / (2 * s.gaps))] = true;
    for (int slot = 0; slot < slots; ++slot) {
        Row row;
        row.kind = RowKind(s, gapSlot[static_cast<std::size_t>(slot)], rows.empty());
        if (row.kind.empty()) {
            nominal += s.spacing;
            continue;
        }
        row.depth = DepthOf(row.kind);
        ChooseWay(row, nominal, prevBack);
        if (row.front + row.depth > zEnd - tail) break;
        if (row.kind == "leftwall") row.kind = "wall";
        rows.push_back(row);
        plan.way.emplace_back(lane_, prevBack);
        plan.way.emplace_back(row.lane, Need(prevBack, lane_, row.lane));
        plan.way.emplace_back(row.lane, row.front + row.depth);
        lane_ = row.lane;
        prevBack = row.front + row.depth;
        nominal = row.front + s.spacing;
    }
    if (s.frame) {
        Row row;
        row.kind = "frame";
        row.depth = 0.3f;
        row.front = zEnd - 4.15f;
        row.lane = Need(prevBack, lane_, 0.0f) <= row.front ? 0.0f : (lane_ < 0.0f ? -1.8f : 1.8f);
        rows.push_back(row);
        plan.way.emplace_back(lane_, prevBack);
        plan.way.emplace_back(row.lane, Need(prevBack, lane_, row.lane));
        lane_ = row.lane;
        prevBack = row.front + row.depth;
    }
    plan.way.emplace_back(lane_, prevBack);
    plan.way.emplace_back(lane_, zEnd);
    return rows;
}

std::string LevelBuilder::RowKind(const SectionRecipe& s, bool gap, bool firstRow) {
    if (gap) return "gap";
    if (s.obstacles.empty()) return "";
    std::string kind = s.obstacles[static_cast<std::size_t>(Pick(static_cast<int>(s.obstacles.size())))];
    // A run is entered in the middle of the track, where a middle post or wall stands:
    // its first row blocks one side only, so the first move is an obvious one.
    if (firstRow && (kind == "guillotine" || kind == "centerwall" || kind == "frame")) kind = "wall";
    // The moving blade hides high above the eye line half the time: a guillotine is met
    // already in its open bay's half, never by a dash across the track into it.
    if (kind == "guillotine" && lane_ <= 0.0f) kind = "leftwall";
    return kind;
}

void LevelBuilder::ChooseWay(Row& row, float nominal, float prevBack) {
    // The lanes this kind leaves open, as (lane, blocked side) pairs, in a seeded order.
    std::vector<std::pair<float, int>> options = WaysThrough(row.kind);
    if (options.size() == 2 && Pick(2) == 1) std::swap(options[0], options[1]);
    // With both sides open a runner takes the nearer one.
    if (row.kind == "centerwall" && std::abs(options[1].first - lane_) < std::abs(options[0].first - lane_))
        std::swap(options[0], options[1]);
    // The first option that fits where the spacing puts the row; else the one that needs the
    // least extra room, the row moved on by that much.
    float bestFront = 1e9f;
    for (const auto& [lane, side] : options) {
        const float front = std::max(nominal, Need(prevBack, lane_, lane));
        if (front < bestFront - 1e-3f) {
            bestFront = front;
            row.lane = lane;
            row.side = side;
        }
        if (front <= nominal) break;
    }
    row.front = bestFront;
}

void LevelBuilder::LayFloor(const std::vector<Row>& rows, float zStart, float zEnd, ordered_json& children, LevelPlan& plan) {
    // Broken where a gap leaves only a ledge on one side.
    float floorFrom = zStart;
    for (const Row& r : rows) {
        if (r.kind != "gap") continue;
        children.push_back(FloorPiece("Floor", 0.0f, floorFrom, r.front, 2.0f * kHalfWidth));
        children.push_back(FloorPiece("Ledge", -1.35f * static_cast<float>(r.side), r.front, r.front + r.depth, 2.3f));
        const float ledge = -1.35f * static_cast<float>(r.side);
        plan.floors.push_back({"run", ledge - 1.15f, r.front, ledge + 1.15f, r.front + r.depth});
        plan.floors.push_back({"run", -kHalfWidth, floorFrom, kHalfWidth, r.front});
        floorFrom = r.front + r.depth;
    }
    children.push_back(FloorPiece("Floor", 0.0f, floorFrom, zEnd + 0.5f, 2.0f * kHalfWidth));
    plan.floors.push_back({"run", -kHalfWidth, floorFrom, kHalfWidth, zEnd + 0.5f});
}

std::vector<int> LevelBuilder::ItemRows(const std::vector<std::string>& items, const std::vector<Row>& rows, float arrow,
                                        std::vector<std::string>& extra) {
    std::vector<int> itemAt(rows.size(), -1);
    int itemRows = 0;
    for (const Row& r : rows) itemRows += r.kind != "frame";
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (itemRows == 0) {
            extra.push_back(items[k]);
            continue;
        }
        int want = static_cast<int>((k * 2 + 1) * static_cast<std::size_t>(itemRows) / (2 * items.size()));
        int seen = -1;
        bool placed = false;
        for (std::size_t r = 0; r < rows.size() && !placed; ++r) {
            if (rows[r].kind == "frame") continue;
            if (++seen < want || itemAt[r] >= 0) continue;
            // An item comes into sight some way off: seen while the runner still passes the
            // row before, it must not draw it across that row's blocked side.
            const float before = r == 0 ? arrow : rows[r - 1].front + rows[r - 1].depth;
            const float laneBefore = r == 0 ? 0.0f : rows[r - 1].lane;
            if (std::abs(laneBefore - rows[r].lane) > 0.3f && rows[r].front - 1.8f < before + kItemSight) continue;
            itemAt[r] = static_cast<int>(k);
            placed = true;
        }
        if (!placed) extra.push_back(items[k]);
    }
    return itemAt;
}

void LevelBuilder::LayObstacle(const Row& row, ordered_json& children, LevelPlan& plan) {
    const float sx = static_cast<float>(row.side) * kHalfLane;
    if (row.kind == "wall" || row.kind == "cutterwall") {
        const float wz = row.front + row.depth - 0.3f;
        ordered_json w = Place("Wall", sx, 1.1f, wz);
        w["scale"] = V(2.0f * kHalfLane, 2.2f, 0.6f);
        children.push_back(w);
        plan.things.push_back(Box("wall", sx, wz, 2.5f, 0.6f));
    }
    if (row.kind == "cutter" || row.kind == "cutterwall") {
        children.push_back(Place("CutterBlade", sx, 0.8f, row.front + 0.1f));
        plan.things.push_back(Box("cutter", sx, row.front + 0.1f, 1.2f, 0.3f));
    }
    if (row.kind == "centerwall") {
        children.push_back(Place("CutterBlade", 0.0f, 0.8f, row.front + 0.1f));
        plan.things.push_back(Box("cutter", 0.0f, row.front + 0.1f, 1.2f, 0.3f));
        ordered_json w = Place("Wall", 0.0f, 1.1f, row.front + 4.3f);
        w["scale"] = V(2.0f, 2.2f, 0.6f);
        children.push_back(w);
        plan.things.push_back(Box("wall", 0.0f, row.front + 4.3f, 2.0f, 0.6f));
    }
    if (row.kind == "guillotine") {
        ordered_json g = Place("Guillotine", 0.0f, 0.0f, row.front + 0.15f);
        // Widened so that each bay is two runners wide: a person's line wavers a little.
        g["scale"] = V(kGuillotineWidth, 1.0f, 1.0f);
        children.push_back(g);
        for (float px : {-1.25f, 0.0f, 1.25f})
            plan.things.push_back(Box("wall", px * kGuillotineWidth, row.front + 0.15f, 0.2f * kGuillotineWidth, 0.3f));
        plan.things.push_back(Box("cutter", -0.62f * kGuillotineWidth, row.front + 0.15f, 1.1f * kGuillotineWidth, 0.2f));
    }
    if (row.kind == "frame") {
        children.push_back(Place("Frame", 0.0f, 0.0f, row.front + 0.15f));
        for (float px : {-0.9f, 0.9f}) plan.things.push_back(Box("wall", px, row.front + 0.15f, 0.4f, 0.3f));
        plan.things.push_back(Box("frame", 0.0f, row.front + 0.15f, 1.4f, 0.1f));
    }
}

void LevelBuilder::Bent(const SectionRecipe& s, int id, float z0, BuiltLevel& out) {
    const float L = s.length;
    ordered_json contortionist{
        {"name", "Contortionist"},
        {"children",
         {{{"template", "Templates/Contortion"},
           {"components", {{{"type", "ContortAlong"}, {"DurationInSecond", R(s.duration)}}}}},
          {{"name", "Pole"},
           {"position", V(0.0f, 0.8f, 0.0f)},
           {"children",
            {{{"name", "Stick"},
              {"position", V(0.0f, 0.75f, 0.0f)},
              {"scale", V(0.07f, 0.75f, 0.07f)},
              {"components",
               {{{"type", "MeshFilter"}, {"sharedMesh", "Primitives/Cylinder"}},
                {{"type", "MeshRenderer"}, {"sharedMaterials", {"Materials/FloorEdge"}}}}}}}}}}}};
    ordered_json children = ordered_json::array();
    children.push_back(ordered_json{{"name", "StartArrow"}});
    children.push_back(ordered_json{{"name", "EndArrow"}, {"position", V(0.0f, 0.0f, L)}});
    children.push_back(std::move(contortionist));
    children.push_back(FloorPiece("Floor", 0.0f, -0.5f, L + 0.5f, 2.0f * kHalfWidth));
    Rails(children, -0.5f, L + 0.5f, 0.5f * L);
    out.plan.floors.push_back({"bent", -kHalfWidth, z0 - 0.5f, kHalfWidth, z0 + L + 0.5f});
    // Cutters hang over the contortion: a body leaning too far towards one of them is cut.
    auto cutter = [&](const char* name, float x, float z) {
        ordered_json c = Place("CutterBlade", x, 1.9f, z);
        c["name"] = name;
        children.push_back(c);
        out.plan.things.push_back(Box("cutter", x, z0 + z, 1.2f, 0.3f));
    };
    if (s.cutters >= 1) cutter("RightCutter", 0.55f, 0.3f * L);
    if (s.cutters >= 2) cutter("LeftCutter", -0.55f, 0.75f * L);
    if (s.moving) {
        children.push_back(Place("MovingCutter", 0.0f, 1.35f, 0.5f * L));
        out.plan.things.push_back(Box("moving", 0.0f, z0 + 0.5f * L, 4.4f, 0.3f));
    }
    out.plan.way.emplace_back(0.0f, z0);
    out.plan.way.emplace_back(0.0f, z0 + L);
    lane_ = 0.0f;

    ordered_json section{{"name", "Bent" + std::to_string(id)},
                         {"position", V(0.0f, 0.0f, z0)},
                         {"components",
                          {{{"type", "BentGameplay"},
                            {"gameplayId", id},
                            {"pole", Ref("Contortionist/Pole")},
                            {"contortionist", Ref("Contortionist")},
                            {"spline", Ref("Contortionist/Contortion")},
                            {"startArrow", Ref("StartArrow")},
                            {"endArrow", Ref("EndArrow")}},
                           {{"type", "BoxCollider"},
                            {"isTrigger", true},
                            {"center", V(0.0f, 2.0f, -1.0f)},
                            {"size", V(6.0f, 4.0f, 1.0f)}}}},
                         {"children", std::move(children)}};
    char name[32];
    std::snprintf(name, sizeof name, "Section%02d.json", id);
    out.files.emplace_back(name, std::move(section));
}

void LevelBuilder::End(const SectionRecipe& s, int id, float bentZ, float bentLength, BuiltLevel& out) {
    // The contortion falls where it ends (the section's end) or wherever it is cut or tips over:
    // the run-out covers the whole last bent section, the scoring zones start just before its end.
    static const char* kMaterials[] = {"Materials/Floor", "Materials/FloorEdge", "Materials/Block",
                                       "Materials/Diamond", "Materials/Stars"};
    const float first = bentZ + bentLength - 3.0f;
    ordered_json children = ordered_json::array();
    for (int k = 1; k <= s.zones; ++k) {
        const float zc = first + 3.0f * static_cast<float>(k - 1) + 1.5f;
        children.push_back(ordered_json{
            {"template", "Templates/EndZone"},
            {"name", "Section" + std::to_string(k)},
            {"position", V(0.0f, -5.5f, zc)},
            {"components",
             {{{"type", "MeshRenderer"}, {"sharedMaterials", {kMaterials[(k - 1) % 5]}}},
              {{"type", "EndLevelSection"}, {"sectionId", k}}}}});
        out.plan.floors.push_back({"end", -kHalfWidth, zc - 1.5f, kHalfWidth, zc + 1.5f});
    }
    const float begin = bentZ - 1.0f;
    children.push_back(ordered_json{{"template", "Templates/EndZone"},
                                    {"name", "SectionRunOut"},
                                    {"position", V(0.0f, -5.5f, 0.5f * (begin + first))},
                                    {"scale", V(5.0f, 1.0f, first - begin)},
                                    {"components", {{{"type", "EndLevelSection"}, {"sectionId", 1}}}}});
    out.plan.floors.push_back({"runout", -kHalfWidth, begin, kHalfWidth, first});
    out.plan.way.emplace_back(0.0f, bentZ + bentLength);
    out.plan.way.emplace_back(0.0f, bentZ + bentLength + 0.01f);

    ordered_json section{{"name", "EndLevel"},
                         {"components", {{{"type", "EndLevelGameplay"}, {"gameplayId", id}}}},
                         {"children", std::move(children)}};
    char name[32];
    std::snprintf(name, sizeof name, "Section%02d.json", id);
    out.files.emplace_back(name, std::move(section));
}

void LevelBuilder::Arena(const SectionRecipe& s, BuiltLevel& out) {
    // A walled square: the goal behind a screen at the far side, cover on the way, and a seeker
    // pacing between the player's start and the goal.
    const float m = s.mirror ? -1.0f : 1.0f;
    const float w = s.patrolWidth;
    ordered_json children = ordered_json::array();
    children.push_back(ordered_json{{"template", "Templates/Floor"},
                                    {"name", "Ground"},
                                    {"position", V(0.0f, -0.5f, 0.0f)},
                                    {"scale", V(40.0f, 1.0f, 40.0f)},
                                    {"components", {{{"type", "MeshRenderer"}, {"sharedMaterials", {"Materials/Ground"}}}}}});
    out.plan.floors.push_back({"arena", -20.0f, -20.0f, 20.0f, 20.0f});
    auto block = [&](const char* name, float x, float z, float sx, float sz) {
        ordered_json b = Place("Block", m * x, 0.6f, z);
        b["scale"] = V(sx, 1.2f, sz);
        if (name) b["name"] = name;
        children.push_back(b);
        out.plan.things.push_back(Box("wall", m * x, z, sx, sz));
    };
    block("Screen", 0.0f, 9.0f, 8.0f, 1.0f);
    block(nullptr, -3.0f, -5.0f, 3.0f, 1.0f);
    block(nullptr, 4.0f, -8.0f, 1.0f, 4.0f);
    block(nullptr, -14.0f, -4.0f, 4.0f, 1.0f);
    block(nullptr, 14.0f, -4.0f, 4.0f, 1.0f);
    block(nullptr, -14.0f, 16.0f, 1.0f, 4.0f);
    block(nullptr, 14.0f, 16.0f, 1.0f, 4.0f);
    const float gems[][2] = {{5, 6}, {5, 11}, {2.5f, 14.5f}, {-5, 6}, {-12, -12}, {12, -12}, {-16, 10}, {16, 10}};
    for (const auto& g : gems) {
        children.push_back(Place("Diamond", m * g[0], 0.8f, g[1]));
        out.plan.things.push_back(Box("diamond", m * g[0], g[1], 0.5f, 0.5f));
    }
    children.push_back(Place("GoalZone", 0.0f, 0.0f, 16.0f));
    out.plan.things.push_back(Box("goal", 0.0f, 16.0f, 3.4f, 3.4f));
    // The patrol: a loop between the start and the goal. A second seeker walks the same loop
    // half a round behind the first, on a path of its own that starts where it stands.
    const std::pair<const char*, std::pair<float, float>> points[] = {
        {"WestFar", {-w, 13.0f}}, {"WestNear", {-w, s.patrolNear}}, {"EastNear", {w, s.patrolNear}}, {"EastFar", {w, 13.0f}}};
    for (const auto& [name, p] : points) out.plan.way.emplace_back(m * p.first, p.second);
    out.plan.way.emplace_back(-m * w, 13.0f);
    ordered_json patrol{{"name", "Patrol"}, {"children", ordered_json::array()}};
    for (int k = 0; k < s.seekers; ++k) {
        const std::string pathName = k == 0 ? "Path" : "Path" + std::to_string(k + 1);
        ordered_json path = ordered_json::array();
        for (int i = 0; i < 4; ++i) {
            const auto& [name, p] = points[(i + 2 * k) % 4];
            path.push_back(ordered_json{{"name", name}, {"position", V(m * p.first, 0.0f, p.second)}});
        }
        // The first seeker stands at the loop's last corner, the second at the corner before
        // its own first point: each walks to its path's first point.
        const auto& start = points[(3 + 2 * k) % 4].second;
        ordered_json seeker = Place("Seeker", m * start.first, 0.0f, start.second);
        if (k > 0) seeker["name"] = "Seeker" + std::to_string(k + 1);
        const bool towardsWest = (k == 0) != s.mirror;
        seeker["rotation"] = V(0.0f, towardsWest ? 270.0f : 90.0f, 0.0f);
        seeker["components"] = ordered_json::array(
            {ordered_json{{"type", "PathFollower"}, {"pathParent", Ref(("Patrol/" + pathName).c_str())}, {"speed", R(s.seekerSpeed)}},
             ordered_json{{"type", "SeekerSight"}, {"range", R(s.sightRange)}}});
        out.plan.things.push_back(Box("seeker", m * start.first, start.second, 0.8f, 0.8f));
        patrol["children"].push_back(ordered_json{{"name", pathName}, {"children", std::move(path)}});
        patrol["children"].push_back(std::move(seeker));
    }
    children.push_back(std::move(patrol));
    for (const auto& e : {std::array<float, 4>{0, 20, 40, 0.6f}, std::array<float, 4>{0, -20, 40, 0.6f},
                          std::array<float, 4>{20, 0, 0.6f, 40}, std::array<float, 4>{-20, 0, 0.6f, 40}}) {
        ordered_json b = Place("Block", e[0], 0.5f, e[1]);
        b["name"] = "Edge";
        b["scale"] = V(e[2], 1.0f, e[3]);
        children.push_back(b);
        out.plan.things.push_back(Box("wall", e[0], e[1], e[2], e[3]));
    }
    out.plan.seconds = 0.0f;
    ordered_json section{{"name", "Run0"},
                         {"components", {{{"type", "RunGameplay"}, {"gameplayId", 0}, {"startRunning", false}}}},
                         {"children", std::move(children)}};
    out.files.emplace_back("Section00.json", std::move(section));
}

}  // namespace level
