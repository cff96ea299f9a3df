// The level tool: recipes give the committed level files byte for byte, bad recipes are named
// line and path, and every generated runner level leaves a person a way through.

#include "tools/level/LevelBuilder.h"
#include "tools/level/LevelRecipe.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Builds levels from the recipes in the asset folder and also reads committed section files back
// as plain JSON, so the checks rest on the emitted data and not on the builder's own plan. Recipes
// and LevelName find the files the tests walk over. The byte comparison ties builder and committed
// files together; the walk-through check then reads committed runs alone, while the end-zone and
// patrol checks build afresh in memory. Read turns one run section into a Track of harmful and
// floor boxes, and the walk-through test carries a set of reachable places across it.
const fs::path kAssets = CONTORT_SOURCE_ASSETS;

// Binary mode keeps line ends as they are on disk, which a byte comparison needs. A file that
// cannot be opened gives an empty string, not an error; built text ends in a newline and is never
// empty, so a missing committed file still shows up as a difference.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<fs::path> Recipes() {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(kAssets / "Recipes"))
        if (e.path().extension() == ".json") out.push_back(e.path());
    // Directory iteration has no fixed order; sorting makes failures come out in the same order on
    // every machine.
    std::sort(out.begin(), out.end());
    return out;
}

// Pads the id to five digits, so 7 gives "Level00007". The same name serves the config file and
// the level's folder, so both lookups depend on this format.
std::string LevelName(int id) {
    char name[32];
    std::snprintf(name, sizeof name, "Level%05d", id);
    return name;
}

TEST(LevelTool, EveryRecipeGivesItsCommittedFilesByteForByte) {
    // Written to a scratch folder first: what the tool writes is what is compared.
    const fs::path scratch = fs::temp_directory_path() / ("level-tool-test." + std::to_string(getpid()));
    // Clears what an earlier process with the same id may have left, so that only this run's
    // output is compared.
    fs::remove_all(scratch);
    const std::vector<fs::path> recipes = Recipes();
    // Without a lower bound, an empty recipe folder would let the loop below pass with nothing
    // checked.
    ASSERT_GE(recipes.size(), 30u);
    for (const fs::path& file : recipes) {
        SCOPED_TRACE(file.string());
        const level::LevelRecipe recipe = level::LevelRecipe::Load(file.string());
        const level::BuiltLevel built = level::LevelBuilder().Build(recipe, file.string());
        const std::string name = LevelName(recipe.id);
        // Pairs of path and text, the path relative to both the asset folder and the scratch
        // folder, so one entry names the committed file and its fresh twin.
        std::vector<std::pair<fs::path, std::string>> files{
            {fs::path("LevelConfig") / (name + ".json"), level::LevelBuilder::Text(built.config)}};
        for (const auto& [f, j] : built.files) files.emplace_back(fs::path("Levels") / name / f, level::LevelBuilder::Text(j));
        for (const auto& [rel, text] : files) {
            fs::create_directories((scratch / rel).parent_path());
            std::ofstream(scratch / rel, std::ios::binary) << text;
            // A second build of the same recipe gives the same text: nothing depends on the run.
            EXPECT_EQ(level::LevelBuilder::Text(level::LevelBuilder().Build(recipe, file.string()).config),
                      level::LevelBuilder::Text(built.config));
        }
        for (const auto& [rel, text] : files) EXPECT_EQ(ReadAll(kAssets / rel), ReadAll(scratch / rel)) << rel;
        // No section left in the folder that the recipe does not make (it would still load).
        for (const auto& e : fs::directory_iterator(kAssets / "Levels" / name)) {
            const std::string n = e.path().filename().string();
            // rfind from position 0 is a prefix test. It passes over files such as
            // Contortionist.json, so only section files are held against the recipe.
            if (n.rfind("Section", 0) != 0) continue;
            EXPECT_TRUE(std::any_of(files.begin(), files.end(), [&](const auto& f) { return f.first.filename() == n; }))
                << e.path() << " is not made by its recipe";
        }
    }
    fs::remove_all(scratch);
}

TEST(LevelTool, BadRecipesAreNamedByFileAndPath) {
    struct Case {
        const char* recipe;
        const char* message;
    };
    // The expected texts also pin the order of the checks. The second case lacks a seed and has no
    // sections, yet must name the seed; the third does not end in a bent and an end section, yet
    // must name the unknown kind. The last two give only the path and leave the wording after it
    // open.
    const Case cases[] = {
        {R"([1])", "r.json: /: expected an object"},
        {R"({"sections": []})", "r.json: /seed: expected a whole number"},
        {R"({"seed": 1, "sections": [{"kind": "run"}, {"kind": "walk"}]})", "r.json: /sections/1/kind: unknown section kind \"walk\""},
        {R"({"seed": 1, "sections": [{"kind": "run", "length": "long"}, {"kind": "bent"}, {"kind": "end"}]})",
         "r.json: /sections/0/length: expected a number"},
        {R"({"seed": 1, "sections": [{"kind": "run", "obstacles": ["wall", "saw"]}, {"kind": "bent"}, {"kind": "end"}]})",
         "r.json: /sections/0/obstacles/1: unknown name \"saw\""},
        {R"({"seed": 1, "sections": [{"kind": "run", "spacing": 2}, {"kind": "bent"}, {"kind": "end"}]})",
         "r.json: /sections/0/spacing: expected a number from 6 to 60, got 2"},
        {R"({"seed": 1, "sections": [{"kind": "run"}, {"kind": "end"}]})",
         "r.json: /sections: a runner level ends with a bent section and then the end zones"},
        {R"({"seed": 1, "sections": [{"kind": "run"}, {"kind": "run"}, {"kind": "bent"}, {"kind": "end"}]})",
         "r.json: /sections/1/kind: runs and bent sections take turns"},
        {R"({"seed": 1, "sections": [{"kind": "bent", "cutter": 2}]})", "r.json: /sections/0/cutter: unknown field"},
        {R"({"seed": 1, "sections": [{"kind": "arena", "seekers": 3}]})", "r.json: /sections/0/seekers: "},
        {R"({"seed": 1, "sections": [{"kind": "arena", "patrolNear": 0.5}]})", "r.json: /sections/0/patrolNear: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recipe);
        try {
            // Parsing sits inside the try as well, but only std::runtime_error is caught. The JSON
            // library's own exceptions derive from std::exception alone, so a raw type error would
            // escape and fail the test instead of passing for a named message.
            level::LevelRecipe::FromJson(json::parse(c.recipe), "r.json", 1);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            // A substring is enough, so text around the expected part may change; the next check
            // keeps the message to a single line.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
        }
    }
}

/// What harms or holds the runner on one run, read back from the generated JSON alone.
struct Track {
    // A rectangle on the ground, seen from above. Heights are left out, so a thing counts as
    // harmful however high it hangs.
    struct Box {
        float x0, x1, z0, z1;
    };
    std::vector<Box> harm, floor;
};

// The index must exist: a const JSON array does not check its bounds.
float Num(const json& a, int i) { return a[static_cast<std::size_t>(i)].get<float>(); }

// Sorts a section's direct children by template, not by name, so a ledge beside a gap counts as
// floor like the full-width pieces. Children without a template (rails, arrows) are skipped, and
// diamonds and items add nothing. Boxes are appended, so the track must start empty for each
// section.
void Read(const json& section, Track& t) {
    for (const json& c : section["children"]) {
        const std::string tpl = c.value("template", "");
        if (tpl.empty()) continue;
        const float x = Num(c["position"], 0), z = Num(c["position"], 2);
        // A child without a scale counts as unscaled; floors and walls take their whole size from
        // this value.
        const json scale = c.value("scale", json::array({1, 1, 1}));
        const float sx = Num(scale, 0), sz = Num(scale, 2);
        // Position is the centre and scale the full size: a ledge at x −1.35 that is 2.3 wide
        // spans −2.5 to −0.2.
        if (tpl == "Templates/Floor") t.floor.push_back({x - sx / 2, x + sx / 2, z - sz / 2, z + sz / 2});
        if (tpl == "Templates/Wall") t.harm.push_back({x - sx / 2, x + sx / 2, z - sz / 2, z + sz / 2});
        if (tpl == "Templates/CutterBlade") t.harm.push_back({x - 0.6f, x + 0.6f, z - 0.1f, z + 0.1f});
        // The posts span 0.7 to 1.1 on either side. With the runner's radius of 0.35, its centre
        // must stay within 0.35 of the middle, or pass more than 1.45 out.
        if (tpl == "Templates/Frame")
            for (float px : {-0.9f, 0.9f}) t.harm.push_back({x + px - 0.2f, x + px + 0.2f, z - 0.15f, z + 0.15f});
        if (tpl == "Templates/Guillotine") {
            // Posts at −1.25, 0, 1.25 and the moving blade over the left bay (local x), turned
            // about y by 180° when mirrored: the blade counts as always down.
            const float flip = c.contains("rotation") && std::abs(Num(c["rotation"], 1) - 180.0f) < 1.0f ? -1.0f : 1.0f;
            // The sideways scale moves the posts but does not thicken them here. At scale 2 they
            // stand at −2.5, 0 and 2.5, and the blade below covers −2.34 to −0.14, leaving the
            // right bay as the way through.
            for (float px : {-1.25f, 0.0f, 1.25f}) t.harm.push_back({x + sx * px - 0.16f, x + sx * px + 0.16f, z - 0.1f, z + 0.1f});
            const float bx = flip * sx * -0.62f;
            t.harm.push_back({bx - sx * 0.55f, bx + sx * 0.55f, z - 0.1f, z + 0.1f});
        }
    }
}

TEST(LevelTool, EveryShippedRunLeavesAWayThroughAtTheRunnersPace) {
    // A runner at 7 units/s that steers sideways at half that and needs 0.2 s to react: the set
    // of places it can be is carried along each run; it must never run out.
    const float dz = 0.1f, radius = 0.35f, steer = 0.5f, react = 7.0f * 0.2f;
    int runs = 0;
    for (const fs::path& file : Recipes()) {
        const level::LevelRecipe recipe = level::LevelRecipe::Load(file.string());
        const std::string name = LevelName(recipe.id);
        // An arena is an open square with no run to get through, though its one file is also
        // called Section00.json.
        if (recipe.sections.front().kind == "arena") continue;
        for (std::size_t i = 0; i < recipe.sections.size(); ++i) {
            if (recipe.sections[i].kind != "run") continue;
            char sec[48];
            std::snprintf(sec, sizeof sec, "Section%02d.json", static_cast<int>(i));
            // Files are numbered by the section's place in the recipe, bent sections included, so
            // the runs of a level do not have consecutive numbers. A missing file makes the parse
            // throw.
            const json section = json::parse(std::ifstream(kAssets / "Levels" / name / sec));
            Track t;
            Read(section, t);
            float zStart = 1e9f, zEnd = -1e9f;
            for (const auto& f : t.floor) zStart = std::min(zStart, f.z0), zEnd = std::max(zEnd, f.z1);
            // Running is counted from the arrow, which the builder puts one unit into the section,
            // not from the floor's edge behind it.
            float arrow = 0.0f;
            for (const json& c : section["children"])
                if (c.value("name", "") == "StartArrow") arrow = Num(c["position"], 2);
            // Reachable sideways places, on a 0.05 grid from −2.5 to 2.5.
            const int n = 101;
            std::vector<char> can(n, 0);
            // Index 50 is x = 0: the runner enters in the middle and is nowhere else until it has
            // had time to react.
            can[n / 2] = 1;
            auto xAt = [](int k) { return -2.5f + 0.05f * static_cast<float>(k); };
            // Harm is tested first and grown by the radius on both axes, touching edges not
            // counting as a hit. Floor is tested for the centre point alone with its edges
            // included, so the seam between two pieces is no hole.
            auto safe = [&](float x, float z) {
                for (const auto& h : t.harm)
                    if (x + radius > h.x0 && x - radius < h.x1 && z + radius > h.z0 && z - radius < h.z1) return false;
                for (const auto& f : t.floor)
                    if (x >= f.x0 && x <= f.x1 && z >= f.z0 && z <= f.z1) return true;
                return false;
            };
            // lround keeps 0.5 × 0.1 / 0.05 at 1 despite float error, where a plain cast could cut
            // it to 0. At one cell a step, a sidestep of 1.25 takes 25 steps, or 2.5 units of
            // track.
            const int spread = std::max(1, static_cast<int>(std::lround(steer * dz / 0.05f)));
            // Testing only at these steps misses nothing: the thinnest harm is 0.2 deep and grows
            // to 0.9 with the radius, far more than one step. The builder's last floor piece
            // reaches 0.5 past the section, so stopping 0.6 short ends just inside it.
            for (float z = arrow + react; z < zEnd - 0.6f; z += dz) {
                // A fresh set for each step, since a place reached earlier must not survive unless
                // it can still be reached and stood on now.
                std::vector<char> next(n, 0);
                for (int k = 0; k < n; ++k) {
                    if (!can[static_cast<std::size_t>(k)]) continue;
                    for (int d = -spread; d <= spread; ++d) {
                        const int j = k + d;
                        if (j >= 0 && j < n && safe(xAt(j), z)) next[static_cast<std::size_t>(j)] = 1;
                    }
                }
                can.swap(next);
                ASSERT_TRUE(std::any_of(can.begin(), can.end(), [](char c) { return c; }))
                    << name << "/" << sec << ": no way through at z " << z;
            }
            ++runs;
        }
    }
    // Guards against a pass because no runs were found.
    EXPECT_GT(runs, 40);
}

TEST(LevelTool, TheLastBentSectionAlwaysFallsOntoTheEndZones) {
    // Wherever the contortion falls on the last bent section, or at its end, there is an end
    // zone under it: the run-out from just before the section, then the scoring zones.
    for (const fs::path& file : Recipes()) {
        const level::LevelRecipe recipe = level::LevelRecipe::Load(file.string());
        if (recipe.sections.front().kind == "arena") continue;
        const level::BuiltLevel built = level::LevelBuilder().Build(recipe, file.string());
        // Build writes sections in recipe order, and a runner recipe must close with a bent
        // section and the end zones, so these are the last two files. Dumping and parsing turns
        // the ordered JSON into the plain type Num takes.
        const json bent = json::parse(built.files[built.files.size() - 2].second.dump());
        const json end = json::parse(built.files.back().second.dump());
        ASSERT_EQ(bent["components"][0]["type"], "BentGameplay") << file;
        const float b = Num(bent["position"], 2);
        float length = 0.0f;
        for (const json& c : bent["children"])
            if (c.value("name", "") == "EndArrow") length = Num(c["position"], 2);
        std::vector<std::pair<float, float>> zones;
        for (const json& c : end["children"]) {
            const float z = Num(c["position"], 2);
            // Scoring zones carry no scale of their own and are set 3 units apart; only the
            // run-out piece gives its length.
            const float d = c.contains("scale") ? Num(c["scale"], 2) : 3.0f;
            zones.emplace_back(z - d / 2, z + d / 2);
        }
        // The run-out is the last child but lies first along the track, so the sweep below needs
        // the zones ordered by where they begin.
        std::sort(zones.begin(), zones.end());
        float covered = zones.front().first;
        // The bent floor itself begins half a unit before the section, so the cover must start at
        // least there.
        EXPECT_LE(covered, b - 0.5f) << file;
        for (const auto& [z0, z1] : zones) {
            // `covered` is the far end of unbroken cover so far. The tolerance takes up the
            // rounding of coordinates to three decimals.
            EXPECT_LE(z0, covered + 1e-3f) << file << ": a hole between end zones at " << covered;
            covered = std::max(covered, z1);
        }
        // For a section at 40 of length 20 the run-out spans 39 to 57 and scoring zones follow
        // every 3 units, so reaching 63 takes at least two of them.
        EXPECT_GE(covered, b + length + 3.0f) << file;
    }
}

TEST(LevelTool, ASecondSeekerWalksTheSameLoopHalfARoundBehind) {
    // Each seeker follows a path of its own, starting where it stands, so the two stay half a
    // loop apart; the loop's near side passes where the recipe says.
    for (bool mirror : {false, true}) {
        SCOPED_TRACE(mirror ? "mirrored" : "as drawn");
        const json recipe = json::parse(std::string(R"({"seed": 1, "sections": [{"kind": "arena", "seekers": 2, "patrolNear": 2.5, "mirror": )") +
                                        (mirror ? "true" : "false") + "}]}");
        const level::BuiltLevel built =
            level::LevelBuilder().Build(level::LevelRecipe::FromJson(recipe, "r.json", 1), "r.json");
        const json arena = json::parse(built.files.back().second.dump());
        json patrol;
        for (const json& c : arena["children"])
            if (c.value("name", "") == "Patrol") patrol = c;
        // Stays null when no child is called Patrol, and stopping here keeps the lookups below
        // from running on it.
        ASSERT_TRUE(patrol.is_object());
        std::map<std::string, json> byName;
        // The first seeker has no name of its own and is filed under its template; the second is
        // told apart by its name.
        for (const json& c : patrol["children"]) byName[c.value("name", c.value("template", ""))] = c;
        ASSERT_EQ(byName.count("Path"), 1u);
        ASSERT_EQ(byName.count("Path2"), 1u);
        ASSERT_EQ(byName.count("Templates/Seeker"), 1u);
        ASSERT_EQ(byName.count("Seeker2"), 1u);
        const json& first = byName["Templates/Seeker"];
        const json& second = byName["Seeker2"];
        EXPECT_EQ(first["components"][0]["pathParent"]["ref"], "Patrol/Path");
        EXPECT_EQ(second["components"][0]["pathParent"]["ref"], "Patrol/Path2");
        const json& a = byName["Path"]["children"];
        const json& b = byName["Path2"]["children"];
        ASSERT_EQ(a.size(), 4u);
        ASSERT_EQ(b.size(), 4u);
        // The second path holds the same four corners begun two further on: its first point is the
        // first path's third, and its third is the first path's first.
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(b[i]["position"], a[(i + 2) % 4]["position"]) << i;
        // Each stands on the corner before its path's first point: half a loop apart.
        EXPECT_EQ(first["position"], a[3]["position"]);
        EXPECT_EQ(second["position"], b[3]["position"]);
        for (const json& p : a) {
            if (p["name"] == "WestNear" || p["name"] == "EastNear") {
                // Mirroring flips only the sign of x, so the near side keeps its distance in both
                // passes.
                EXPECT_FLOAT_EQ(Num(p["position"], 2), 2.5f);
            }
        }
        EXPECT_NE(Num(first["position"], 0), Num(second["position"], 0));
    }
}

}  // namespace
