/*
 * Turns a recipe's JSON into a checked LevelRecipe, or stops at the first problem with an error
 * that gives the file and usually the JSON path. Load parses the file and takes the level number
 * from its name, then hands both to FromJson. FromJson wraps the top object and each section in a
 * Reader, which refuses unknown fields and copies the known ones over the defaults of
 * SectionRecipe, so an optional field left out keeps its default. Once the sections are read,
 * their order is checked as a whole.
 */
#include "LevelRecipe.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

namespace level {

namespace {

using nlohmann::json;

// An empty `where` stands for the root of the document and prints as "/". A text value for the
// first section's length ends in "/sections/0/length: expected a number".
[[noreturn]] void Fail(const std::string& file, const std::string& where, const std::string& what) {
    throw std::runtime_error(file + ": " + (where.empty() ? "/" : where) + ": " + what);
}

/// Reads an optional field of `j` into `out`, checking its type and range.
struct Reader {
    // Held by reference, so the parsed JSON has to outlive the Reader; the two strings are copies.
    const json& j;
    std::string file;
    std::string where;

    void Number(const char* key, float& out, float lo, float hi) const {
        if (!j.contains(key)) return;
        const json& v = j[key];
        if (!v.is_number()) Fail(file, where + "/" + key, "expected a number");
        // The range is tested on the double, before the narrowing to float, so a value just above
        // `hi` cannot round onto it and pass. Both ends are allowed: a run may be exactly 20 or
        // 400 long.
        const double d = v.get<double>();
        if (d < lo || d > hi)
            Fail(file, where + "/" + key, "expected a number from " + Text(lo) + " to " + Text(hi) + ", got " + v.dump());
        out = static_cast<float>(d);
    }
    void Integer(const char* key, int& out, int lo, int hi) const {
        if (!j.contains(key)) return;
        const json& v = j[key];
        // 3.0 is parsed as floating point and refused here, although its value is whole.
        if (!v.is_number_integer()) Fail(file, where + "/" + key, "expected a whole number");
        // long long keeps large input intact for the range test. Cut to int first, 4294967297
        // would typically become 1 and pass.
        const long long n = v.get<long long>();
        if (n < lo || n > hi)
            Fail(file, where + "/" + key,
                 "expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + ", got " + v.dump());
        out = static_cast<int>(n);
    }
    void Flag(const char* key, bool& out) const {
        if (!j.contains(key)) return;
        if (!j[key].is_boolean()) Fail(file, where + "/" + key, "expected true or false");
        out = j[key].get<bool>();
    }
    void Names(const char* key, std::vector<std::string>& out, const std::set<std::string>& allowed) const {
        if (!j.contains(key)) return;
        const json& v = j[key];
        if (!v.is_array()) Fail(file, where + "/" + key, "expected a list of names");
        // The recipe's list replaces what was there; its order and repeats are kept, and [] leaves
        // the list empty.
        out.clear();
        for (std::size_t i = 0; i < v.size(); ++i) {
            const std::string at = where + "/" + key + "/" + std::to_string(i);
            if (!v[i].is_string()) Fail(file, at, "expected a name");
            const std::string name = v[i].get<std::string>();
            if (!allowed.count(name)) Fail(file, at, "unknown name \"" + name + "\" (known: " + Join(allowed) + ")");
            out.push_back(name);
        }
    }
    // The getters ignore absent keys, so without this check a misspelt "spacng" would silently
    // leave the default spacing in place. `j` must be an object, because it.key() throws on an
    // array.
    void Known(const std::set<std::string>& keys) const {
        for (auto it = j.begin(); it != j.end(); ++it)
            if (!keys.count(it.key())) Fail(file, where + "/" + it.key(), "unknown field (known: " + Join(keys) + ")");
    }
    static std::string Text(float f) {
        char buf[32];
        // %g drops trailing zeros, so limits read "20" and "0.5" where std::to_string would give
        // "20.000000".
        std::snprintf(buf, sizeof buf, "%g", f);
        return buf;
    }
    static std::string Join(const std::set<std::string>& names) {
        std::string out;
        for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
        return out;
    }
};

const std::set<std::string> kObstacles = {"wall", "cutter", "cutterwall", "centerwall", "guillotine", "frame"};
const std::set<std::string> kItems = {"hat", "backpack", "wristband", "pole"};

}  // namespace

LevelRecipe LevelRecipe::FromJson(const json& j, const std::string& file, int id) {
    if (!j.is_object()) Fail(file, "", "expected an object with \"seed\" and \"sections\"");
    LevelRecipe recipe;
    recipe.id = id;
    Reader top{j, file, ""};
    // "note" is accepted but not read, which leaves room for a remark in the recipe.
    top.Known({"seed", "sections", "note"});
    // The parser stores whole numbers from 0 up as unsigned, so -1 and 1.5 both fail here. JSON
    // built in code from a signed int fails too, even when it is positive.
    if (!j.contains("seed") || !j["seed"].is_number_unsigned()) Fail(file, "/seed", "expected a whole number 0 or more");
    recipe.seed = j["seed"].get<std::uint64_t>();
    if (!j.contains("sections") || !j["sections"].is_array() || j["sections"].empty())
        Fail(file, "/sections", "expected a list of sections");
    const json& sections = j["sections"];
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const json& s = sections[i];
        SectionRecipe section;
        // Stored in the section because the order checks after this loop report by it.
        section.where = "/sections/" + std::to_string(i);
        if (!s.is_object() || !s.contains("kind") || !s["kind"].is_string())
            Fail(file, section.where, "expected an object with a \"kind\"");
        section.kind = s["kind"].get<std::string>();
        Reader r{s, file, section.where};
        if (section.kind == "run") {
            // Each kind has its own list, so a field of another kind, such as "zones" in a run, is
            // an error. A new field has to be added to this list as well as read below.
            r.Known({"kind", "length", "spacing", "obstacles", "items", "gaps", "badItems", "frame", "diamonds"});
            r.Number("length", section.length, 20.0f, 400.0f);
            r.Number("spacing", section.spacing, 6.0f, 60.0f);
            r.Names("obstacles", section.obstacles, kObstacles);
            r.Names("items", section.items, kItems);
            r.Integer("gaps", section.gaps, 0, 20);
            r.Integer("badItems", section.badItems, 0, 20);
            r.Flag("frame", section.frame);
            r.Flag("diamonds", section.diamonds);
        } else if (section.kind == "bent") {
            r.Known({"kind", "length", "duration", "cutters", "moving"});
            // The struct's default of 60 is meant for runs. This has to come before Number, which
            // leaves the value alone when "length" is absent.
            section.length = 14.0f;
            r.Number("length", section.length, 6.0f, 60.0f);
            r.Number("duration", section.duration, 1.0f, 20.0f);
            r.Integer("cutters", section.cutters, 0, 2);
            r.Flag("moving", section.moving);
        } else if (section.kind == "end") {
            r.Known({"kind", "zones"});
            r.Integer("zones", section.zones, 1, 9);
        } else if (section.kind == "arena") {
            r.Known({"kind", "seekerSpeed", "sightRange", "patrolWidth", "mirror", "seekers", "patrolNear"});
            r.Number("seekerSpeed", section.seekerSpeed, 0.5f, 10.0f);
            r.Number("sightRange", section.sightRange, 1.0f, 15.0f);
            r.Number("patrolWidth", section.patrolWidth, 4.0f, 15.0f);
            r.Flag("mirror", section.mirror);
            r.Integer("seekers", section.seekers, 1, 2);
            r.Number("patrolNear", section.patrolNear, 1.5f, 8.0f);
        } else {
            Fail(file, section.where + "/kind", "unknown section kind \"" + section.kind + "\" (known: arena, bent, end, run)");
        }
        recipe.sections.push_back(std::move(section));
    }
    // The order the game needs: an arena alone, or runs and bents ending with a bent then the end zones.
    const auto& secs = recipe.sections;
    // front() is valid because an empty list was refused above.
    if (secs.front().kind == "arena") {
        if (secs.size() != 1) Fail(file, "/sections", "an arena is a level on its own");
        return recipe;
    }
    if (secs.front().kind != "run") Fail(file, "/sections/0/kind", "a level starts with a run (or is one arena)");
    if (secs.size() < 3 || secs.back().kind != "end" || secs[secs.size() - 2].kind != "bent")
        Fail(file, "/sections", "a runner level ends with a bent section and then the end zones");
    // The last section is already known to be the end zones, so the loop stops before it. Run,
    // bent, run, bent, end passes; run, run, bent, end fails at /sections/1/kind.
    for (std::size_t i = 0; i + 1 < secs.size(); ++i) {
        if (secs[i].kind == "end" || secs[i].kind == "arena")
            Fail(file, secs[i].where + "/kind", "\"" + secs[i].kind + "\" only at the end of a runner level");
        if (i > 0 && secs[i].kind == secs[i - 1].kind)
            Fail(file, secs[i].where + "/kind", "runs and bent sections take turns");
    }
    return recipe;
}

LevelRecipe LevelRecipe::Load(const std::string& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error(file + ": cannot be read");
    json j;
    try {
        j = json::parse(in);
    } catch (const json::parse_error& e) {
        throw std::runtime_error(file + ": not JSON (" + std::string(e.what()) + ")");
    }
    const std::string stem = std::filesystem::path(file).stem().string();
    int id = 0;
    // "Level" and five more characters make 10, and %5d reads those five: Level00012 gives 12.
    // Level00000 is refused because an id must be above zero.
    if (stem.size() != 10 || stem.rfind("Level", 0) != 0 || std::sscanf(stem.c_str() + 5, "%5d", &id) != 1 || id <= 0)
        throw std::runtime_error(file + ": a recipe is named LevelNNNNN.json");
    return FromJson(j, file, id);
}

}  // namespace level
