#include "validate/LevelValidator.h"

#include "curves/ContortAlong.h"
#include "engine/assets/Resources.h"
#include "engine/assets/TemplateReader.h"
#include "engine/core/Field.h"
#include "engine/core/JsonText.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "game/GameManager.h"
#include "game/LevelConfig.h"
#include "game/Tags.h"
#include "game/state/RunnerState.h"
#include "items/Cutter.h"
#include "items/Guillotine.h"
#include "items/MovingCutter.h"
#include "player/PlayerController.h"
#include "sections/BentGameplay.h"
#include "sections/EndLevelGameplay.h"
#include "sections/EndLevelSection.h"
#include "sections/GameplayBase.h"
#include "sections/GoalZone.h"
#include "sections/RunGameplay.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;
using engine::SceneObject;
using engine::Vector3;

namespace {

/// Lets a file read here reach the same assets and templates the game's loader does.
class ResourcesSource final : public engine::AssetSource {
public:
    std::shared_ptr<engine::Asset> LoadAsset(std::type_index type, const std::string& path, std::string& error) override {
        return engine::Resources::LoadAsset(type, path, error);
    }
    SceneObject* LoadTemplate(const std::string& path, std::string& error) override {
        return engine::Resources::LoadTemplate(path, error);
    }
};

std::string Number(float v) {
    std::ostringstream s;
    s.precision(2);
    s << std::fixed << v;
    return s.str();
}

/// Resource paths (no extension) of every JSON file below `folder`, sorted.
std::vector<std::string> JsonFilesUnder(const std::string& folder, bool recursive) {
    std::vector<std::string> out;
    const fs::path root(engine::Resources::root());
    std::error_code ec;
    if (!fs::is_directory(root / folder, ec)) return out;
    auto add = [&](const fs::directory_entry& e) {
        if (!e.is_regular_file() || e.path().extension() != ".json") return;
        fs::path rel = fs::relative(e.path(), root, ec);
        rel.replace_extension();
        out.push_back(rel.generic_string());
    };
    if (recursive) {
        for (auto& e : fs::recursive_directory_iterator(root / folder, ec)) add(e);
    } else {
        for (auto& e : fs::directory_iterator(root / folder, ec)) add(e);
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool ActiveInTemplate(const SceneObject& o) {
    for (const SceneObject* p = &o; p; p = p->parent())
        if (!p->activeSelf()) return false;
    return true;
}

/// The JSON path of `object` in its file, as deep as the file itself spells the tree (a nested
/// template's own insides are not in this file, so the path stops at its node).
std::string JsonPathOf(const SceneObject& object, const SceneObject& root, const nlohmann::json& file) {
    std::vector<int> indices;
    for (const SceneObject* o = &object; o && o != &root; o = o->parent()) {
        const SceneObject* parent = o->parent();
        if (!parent) break;
        for (int i = 0; i < parent->childCount(); ++i)
            if (parent->child(i) == o) indices.push_back(i);
    }
    std::reverse(indices.begin(), indices.end());
    std::string path;
    const nlohmann::json* node = &file;
    for (int i : indices) {
        if (!node->is_object() || node->contains("template")) break;
        auto children = node->find("children");
        if (children == node->end() || !children->is_array() || i >= static_cast<int>(children->size())) break;
        path += "/children/" + std::to_string(i);
        node = &(*children)[static_cast<std::size_t>(i)];
    }
    return path.empty() ? "/" : path;
}

/// The JSON path of the first component of type `type` in a scene file, or "" when there is none.
std::string FindComponentPath(const nlohmann::json& j, const std::string& type, const std::string& at) {
    if (j.is_object()) {
        if (j.value("type", std::string()) == type) return at;
        for (auto it = j.begin(); it != j.end(); ++it) {
            std::string found = FindComponentPath(*it, type, at + "/" + it.key());
            if (!found.empty()) return found;
        }
    } else if (j.is_array()) {
        for (std::size_t i = 0; i < j.size(); ++i) {
            std::string found = FindComponentPath(j[i], type, at + "/" + std::to_string(i));
            if (!found.empty()) return found;
        }
    }
    return "";
}

struct Interval {
    float lo, hi;
};

/// `a` minus the union of `cuts`, as sorted disjoint intervals.
std::vector<Interval> Subtract(std::vector<Interval> a, const std::vector<Interval>& cuts) {
    for (const Interval& c : cuts) {
        std::vector<Interval> next;
        for (const Interval& s : a) {
            if (c.hi <= s.lo || c.lo >= s.hi) {
                next.push_back(s);
                continue;
            }
            if (c.lo > s.lo) next.push_back({s.lo, c.lo});
            if (c.hi < s.hi) next.push_back({c.hi, s.hi});
        }
        a = std::move(next);
    }
    return a;
}

std::vector<Interval> Merge(std::vector<Interval> v) {
    std::sort(v.begin(), v.end(), [](const Interval& a, const Interval& b) { return a.lo < b.lo; });
    std::vector<Interval> out;
    for (const Interval& i : v) {
        if (!out.empty() && i.lo <= out.back().hi)
            out.back().hi = std::max(out.back().hi, i.hi);
        else
            out.push_back(i);
    }
    return out;
}

std::vector<Interval> Intersect(const std::vector<Interval>& a, const std::vector<Interval>& b) {
    std::vector<Interval> out;
    for (const Interval& x : a)
        for (const Interval& y : b) {
            float lo = std::max(x.lo, y.lo), hi = std::min(x.hi, y.hi);
            if (hi > lo) out.push_back({lo, hi});
        }
    return Merge(out);
}

}  // namespace

/// One solid (or cutting) box of a level, in world space.
struct LevelValidator::Box {
    enum class Kind { Floor, Blocker, Cutter, EndZone, Other };
    Kind kind = Kind::Other;
    Vector3 min{0.0f}, max{0.0f};
    const SceneObject* object = nullptr;
    int section = -1;  ///< Index into the level's sections.
    /// A moving cutter's slide: it goes to and fro over world x in [-sweep, sweep] (-1: it stays).
    float sweep = -1.0f;
    bool lowered = false;  ///< A guillotine's moving blade, placed at the lowest point of its travel.
};

/// One section template of a level with the file it came from.
struct LevelValidator::Section {
    std::string file;  ///< Relative to the asset root.
    const SceneObject* root = nullptr;
    GameplayBase* gameplay = nullptr;
    nlohmann::json json;
    int order = 0;  ///< Position in the chain.
};

float LevelValidator::SeamTolerance(const RunnerSize& runner) {
    const float r = runner.radius, below = r - runner.skinWidth;
    return below > 0.0f ? 2.0f * std::sqrt(r * r - below * below) : 0.0f;
}

void LevelValidator::Problem(const std::string& file, const std::string& jsonPath, const std::string& message) {
    problems_.push_back(file + ": " + (jsonPath.empty() ? "/" : jsonPath) + ": " + message);
}

void LevelValidator::LoadProblem(const std::string& error) {
    // A nested file's error is the whole chain on one line already; keep it one line.
    std::string line = error;
    std::replace(line.begin(), line.end(), '\n', ' ');
    // Files are named relative to the asset root, and every line carries a JSON path ("/" for
    // the whole file, as for a file that is not JSON at all).
    const std::string root = engine::Resources::root() + "/";
    if (line.rfind(root, 0) == 0) line.erase(0, root.size());
    const auto colon = line.find(": ");
    if (colon != std::string::npos && line.compare(colon + 2, 1, "/") != 0) line.insert(colon + 2, "/: ");
    problems_.push_back(line);
}

int LevelValidator::Main(const std::string& assetsRoot) {
    engine::Resources::SetRoot(assetsRoot);
    LevelValidator validator;
    std::vector<std::string> problems = validator.Run();
    for (const std::string& p : problems) std::cerr << p << "\n";
    engine::Resources::Clear();
    const Coverage& c = validator.coverage_;
    std::string checked = std::to_string(c.levels) + " level" + (c.levels == 1 ? "" : "s") + ", " + std::to_string(c.rows) +
                          " obstacle rows, " + std::to_string(c.falls) + " end-zone landings";
    if (c.narrowest >= 0.0f) checked += "; narrowest way through " + Number(c.narrowest) + " at " + c.narrowestAt;
    if (problems.empty()) {
        std::cout << "contort: --validate: " << assetsRoot << " is clean (" << checked << ")\n";
        return 0;
    }
    std::cerr << "contort: --validate: " << problems.size() << " problem" << (problems.size() == 1 ? "" : "s") << "\n";
    return 2;
}

std::vector<std::string> LevelValidator::Run() {
    problems_.clear();
    coverage_ = Coverage();
    CheckTemplates();
    CheckScenes();
    CheckLevels();
    return problems_;
}

void LevelValidator::CheckTemplates() {
    for (const std::string& path : JsonFilesUnder("Templates", true)) {
        std::string error;
        if (!engine::Resources::LoadTemplate(path, error)) LoadProblem(error.empty() ? path + ".json: /: cannot be loaded" : error);
    }
}

namespace {
// The scene files stay loaded while the levels they list are checked.
struct SceneHolder {
    std::vector<std::unique_ptr<SceneObject>> scenes;
};
SceneHolder& Scenes() {
    static SceneHolder holder;
    return holder;
}
std::string& GameManagerPath() {
    static std::string path;
    return path;
}
}  // namespace

void LevelValidator::CheckScenes() {
    Scenes().scenes.clear();
    GameManagerPath().clear();
    gameManager_ = nullptr;
    for (const std::string& path : JsonFilesUnder("Scenes", false)) {
        const std::string file = path + ".json";
        std::string text, error;
        nlohmann::json json;
        if (!engine::Resources::ReadText(engine::Resources::FindFile(path, {".json"}), text)) {
            Problem(file, "/", "cannot be read");
            continue;
        }
        if (!engine::JsonText::Parse(text, file, json, error)) {
            LoadProblem(error);
            continue;
        }
        std::unique_ptr<SceneObject> holder;
        try {
            ResourcesSource source;
            engine::ReadContext ctx;
            ctx.file = file;
            ctx.assets = &source;
            holder = engine::TemplateReader::ReadScene(json, ctx);
        } catch (const std::exception& e) {
            LoadProblem(e.what());
            continue;
        }
        if (path == "Scenes/Main") {
            for (GameManager* gm : holder->GetComponentsInChildren<GameManager>(true)) {
                gameManager_ = &gm->sceneObject();
                GameManagerPath() = FindComponentPath(json, "GameManager", "");
                break;
            }
            if (!gameManager_) Problem(file, "/", "no GameManager, so no level list");
        }
        Scenes().scenes.push_back(std::move(holder));
    }
    if (!engine::Resources::FindFile("Scenes/Main", {".json"}).size()) Problem("Scenes/Main.json", "/", "missing: the game starts from this scene");
}

void LevelValidator::CheckLevels() {
    if (!gameManager_) return;
    const GameManager* gm = gameManager_->GetComponent<GameManager>();
    if (const PlayerController* player = gm->PlayerTemplate().get()) {
        if (const auto* cc = player->GetComponent<engine::CharacterController>()) {
            runner_.radius = cc->radius;
            runner_.height = cc->height;
            runner_.centerY = cc->center.y;
            runner_.skinWidth = cc->skinWidth;
            runner_.stepOffset = cc->stepOffset;
        }
    }
    if (gm->levels.empty()) Problem("Scenes/Main.json", GameManagerPath() + "/levels", "the level list is empty");
    for (std::size_t i = 0; i < gm->levels.size(); ++i)
        CheckLevel(gm->levels[i], GameManagerPath() + "/levels/" + std::to_string(i));
}

void LevelValidator::CheckLevel(int id, const std::string& listPath) {
    const std::string name = LevelConfig::ConfigName(id);
    const std::string configPath = "LevelConfig/" + name;
    if (engine::Resources::FindFile(configPath, {".json"}).empty()) {
        Problem("Scenes/Main.json", listPath, "level " + std::to_string(id) + " has no " + configPath + ".json");
        return;
    }
    std::string error;
    auto config = std::dynamic_pointer_cast<LevelConfig>(engine::Resources::LoadAsset(typeid(LevelConfig), configPath, error));
    if (!config) {
        LoadProblem(error.empty() ? configPath + ".json: /: cannot be loaded" : error);
        return;
    }
    const std::string folder = "Levels/" + name;
    bool loadFailed = false;
    std::vector<Section> sections = LoadSections(folder, loadFailed);
    const bool anySection = std::any_of(sections.begin(), sections.end(), [](const Section& s) { return s.gameplay; });
    if (!anySection) {
        if (!loadFailed) Problem(configPath + ".json", "/", "its folder " + folder + " has no section");
        return;
    }
    ++coverage_.levels;
    if (loadFailed) return;
    if (config->LevelGameplay == Game::Config::LevelGameplayEnum::HideNSeek) {
        // An arena is won by reaching its goal: without one it can only be lost. (Its walker
        // starts where the player stands: the arena has no start arrow to name.)
        const bool goal = std::any_of(sections.begin(), sections.end(), [](const Section& s) {
            return !s.root->GetComponentsInChildren<GoalZone>(true).empty();
        });
        if (!goal) Problem(configPath + ".json", "/LevelGameplay", "a hide-and-seek level, but no section of " + folder + " has a GoalZone to reach");
        return;
    }
    if (config->LevelGameplay != Game::Config::LevelGameplayEnum::Runner) return;

    OrderChain(sections);
    std::vector<Box> boxes;
    for (std::size_t si = 0; si < sections.size(); ++si) AddBoxes(*sections[si].root, static_cast<int>(si), boxes);
    CheckReferences(sections);
    CheckTrack(sections, boxes);
    CheckObstacleRows(sections, boxes);
    CheckReach(sections, boxes);
    CheckEndZoneLanding(sections, boxes);
}

std::vector<LevelValidator::Section> LevelValidator::LoadSections(const std::string& folder, bool& loadFailed) {
    std::vector<Section> sections;
    for (const std::string& path : JsonFilesUnder(folder, false)) {
        std::string why;
        const SceneObject* root = engine::Resources::LoadTemplate(path, why);
        if (!root) {
            LoadProblem(why.empty() ? path + ".json: /: cannot be loaded" : why);
            loadFailed = true;
            continue;
        }
        Section s;
        s.file = path + ".json";
        s.root = root;
        s.gameplay = root->GetComponent<GameplayBase>();
        std::string text;
        if (engine::Resources::ReadText(engine::Resources::FindFile(path, {".json"}), text))
            s.json = nlohmann::json::parse(text, nullptr, false);
        sections.push_back(std::move(s));
    }
    return sections;
}

void LevelValidator::OrderChain(std::vector<Section>& sections) {
    // The chain as the game builds it: sections by gameplayId, then the rest of the folder.
    std::stable_sort(sections.begin(), sections.end(), [](const Section& a, const Section& b) {
        if (!a.gameplay || !b.gameplay) return a.gameplay != nullptr && b.gameplay == nullptr;
        return a.gameplay->gameplayId < b.gameplay->gameplayId;
    });
    for (std::size_t i = 0; i < sections.size(); ++i) sections[i].order = static_cast<int>(i);
    for (std::size_t i = 1; i < sections.size(); ++i)
        if (sections[i].gameplay && sections[i - 1].gameplay && sections[i].gameplay->gameplayId == sections[i - 1].gameplay->gameplayId)
            Problem(sections[i].file, "/", "gameplayId " + std::to_string(sections[i].gameplay->gameplayId) + " is also " +
                                               sections[i - 1].file + "'s; their order in the chain is left to chance");
}

void LevelValidator::AddBoxes(const SceneObject& root, int section, std::vector<Box>& boxes) const {
    // Every solid or cutting box of the section in world space. Moving blades are met at any
    // point of their travel: a guillotine's blade is taken at its lowest, where it blocks most; a
    // moving cutter is marked with its slide.
    std::map<const SceneObject*, Vector3> lowered;  // blade -> world shift to its lowest
    for (Guillotine* g : root.GetComponentsInChildren<Guillotine>(true)) {
        if (!g->leftGuillotine) continue;
        const engine::Transform& t = g->leftGuillotine->transform();
        const engine::Transform* parent = t.parent();
        const Vector3 down(0.0f, Guillotine::min - t.localPosition().y, 0.0f);
        lowered[g->leftGuillotine.get()] = parent ? Vector3(parent->localToWorldMatrix() * glm::vec4(down, 0.0f)) : down;
    }
    std::map<const SceneObject*, float> sliding;
    for (MovingCutter* m : root.GetComponentsInChildren<MovingCutter>(true))
        if (m->cutter) sliding[m->cutter.get()] = m->border;
    auto inside = [](const SceneObject& o, const auto& roots) -> const SceneObject* {
        for (const SceneObject* p = &o; p; p = p->parent())
            if (roots.count(p)) return p;
        return nullptr;
    };
    root.ForEachInTree([&](const SceneObject& o) {
        if (!ActiveInTemplate(o)) return;
        const SceneObject* blade = inside(o, lowered);
        const SceneObject* slide = inside(o, sliding);
        for (engine::BoxCollider* c : o.GetComponents<engine::BoxCollider>()) {
            Box b;
            b.object = &o;
            b.section = section;
            if (slide) b.sweep = sliding[slide];
            b.lowered = blade != nullptr;
            const engine::Matrix4x4 m = o.transform().localToWorldMatrix();
            b.min = Vector3(std::numeric_limits<float>::max());
            b.max = Vector3(-std::numeric_limits<float>::max());
            for (int k = 0; k < 8; ++k) {
                Vector3 corner = c->center + 0.5f * c->size * Vector3(k & 1 ? 1.0f : -1.0f, k & 2 ? 1.0f : -1.0f, k & 4 ? 1.0f : -1.0f);
                Vector3 w = Vector3(m * glm::vec4(corner, 1.0f));
                b.min = glm::min(b.min, w);
                b.max = glm::max(b.max, w);
            }
            if (blade) b.min += lowered[blade], b.max += lowered[blade];
            if (c->isTrigger && !o.GetComponent<Cutter>()) continue;
            Classify(o, c->isTrigger, b);
            boxes.push_back(b);
        }
    });
}

void LevelValidator::Classify(const SceneObject& o, bool trigger, Box& b) const {
    if (trigger) {
        // A cutter spins about its forward axis: it sweeps the disc round its box.
        Vector3 mid = 0.5f * (b.min + b.max), half = 0.5f * (b.max - b.min);
        float reach = std::sqrt(half.x * half.x + half.y * half.y);
        b.min.x = mid.x - reach, b.max.x = mid.x + reach;
        b.min.y = mid.y - reach, b.max.y = mid.y + reach;
        b.kind = Box::Kind::Cutter;
    } else if (o.GetComponent<EndLevelSection>() && o.name.rfind("Section", 0) == 0) {
        b.kind = Box::Kind::EndZone;
    } else if (o.CompareTag(Tags::WallObstacleTag)) {
        b.kind = Box::Kind::Blocker;
    } else if (std::abs(b.max.y) <= runner_.stepOffset) {
        // The runner appears 1.7 above the origin, where its capsule stands on y = 0: that is the
        // track's surface in every runner level.
        b.kind = Box::Kind::Floor;
    } else {
        b.kind = Box::Kind::Blocker;
    }
}

namespace {

bool IsTrackSection(const GameplayBase* g) { return dynamic_cast<const RunGameplay*>(g) || dynamic_cast<const BentGameplay*>(g); }

/// The floor's sideways extent at `z`, merged.
template <class Boxes>
std::vector<Interval> FloorAt(const Boxes& floors, float z) {
    std::vector<Interval> out;
    for (const auto* b : floors)
        if (z >= b->min.z && z <= b->max.z) out.push_back({b->min.x, b->max.x});
    return Merge(out);
}

float Widest(const std::vector<Interval>& v) {
    float w = 0.0f;
    for (const Interval& i : v) w = std::max(w, i.hi - i.lo);
    return w;
}

constexpr float kSampleStep = 0.1f;  // finer than any piece of track or obstacle is thin

}  // namespace

void LevelValidator::CheckTrack(const std::vector<Section>& sections, const std::vector<Box>& boxes) {
    const float seam = SeamTolerance(runner_);
    const float need = 2.0f * runner_.radius + kSteeringMargin;
    std::vector<const Box*> floors;
    const Section* previous = nullptr;
    float previousEnd = 0.0f;
    for (const Section& s : sections) {
        if (!IsTrackSection(s.gameplay)) continue;
        std::vector<Interval> z;
        std::vector<const Box*> own;
        for (const Box& b : boxes)
            if (b.section == s.order && b.kind == Box::Kind::Floor) {
                z.push_back({b.min.z, b.max.z});
                floors.push_back(&b);
                own.push_back(&b);
            }
        // The piece of floor that starts nearest `at`: where a hole is, in the file.
        auto pieceAt = [&](float at) {
            const Box* best = own.front();
            for (const Box* b : own)
                if (std::abs(b->min.z - at) < std::abs(best->min.z - at)) best = b;
            return JsonPathOf(*best->object, *s.root, s.json);
        };
        if (z.empty()) {
            Problem(s.file, "/", "no track: no floor box at the running height (y = 0)");
            continue;
        }
        // Pieces closer than a seam count as one: the capsule rolls over the join.
        for (Interval& i : z) i.hi += seam;
        z = Merge(z);
        for (Interval& i : z) i.hi -= seam;
        for (std::size_t i = 1; i < z.size(); ++i)
            Problem(s.file, pieceAt(z[i].lo), "a hole in the track from z=" + Number(z[i - 1].hi) + " to z=" + Number(z[i].lo) + " (" +
                                     Number(z[i].lo - z[i - 1].hi) + " long; the runner spans at most " + Number(seam) + ")");
        if (previous && z.front().lo - previousEnd > seam)
            Problem(s.file, pieceAt(z.front().lo), "a hole in the track between " + previous->file + " (ends at z=" + Number(previousEnd) +
                                     ") and this section (starts at z=" + Number(z.front().lo) + "): " +
                                     Number(z.front().lo - previousEnd) + " long; the runner spans at most " + Number(seam));
        previous = &s;
        previousEnd = z.back().hi;
    }
    if (floors.empty()) return;

    // Along the track the runner can always move sideways on the floor under it; the track must
    // never shift or narrow so that no stretch as wide as the runner carries on from the last.
    float z0 = std::numeric_limits<float>::max(), z1 = -z0;
    for (const Box* b : floors) z0 = std::min(z0, b->min.z), z1 = std::max(z1, b->max.z);
    std::vector<Interval> reach;
    for (const Interval& i : FloorAt(floors, z0 + 0.5f * kSampleStep))
        if (i.hi - i.lo >= need) reach.push_back(i);
    bool blocked = false;
    for (float z = z0 + 0.5f * kSampleStep; z < z1; z += kSampleStep) {
        std::vector<Interval> here = FloorAt(floors, z);
        if (here.empty()) continue;  // a hole, reported above
        std::vector<Interval> next;
        for (const Interval& h : here)
            for (const Interval& r : reach)
                if (std::min(h.hi, r.hi) - std::max(h.lo, r.lo) >= need) {
                    next.push_back(h);
                    break;
                }
        if (next.empty()) {
            if (!blocked) {
                const Box* piece = nullptr;
                for (const Box* b : floors)
                    if (z >= b->min.z && z <= b->max.z) piece = b;
                const Section& at = sections[static_cast<std::size_t>(piece->section)];
                Problem(at.file, JsonPathOf(*piece->object, *at.root, at.json),
                        "the track at z=" + Number(z) + " leaves no way on " + Number(need) + " wide (widest floor " +
                            Number(Widest(here)) + ", overlapping what comes before)");
            }
            blocked = true;
            next = here;
        } else {
            blocked = false;
        }
        reach = next;
    }
}

void LevelValidator::CheckObstacleRows(const std::vector<Section>& sections, const std::vector<Box>& boxes) {
    const float r = runner_.radius;
    const float need = 2.0f * r + kSteeringMargin;
    std::vector<const Box*> floors;
    for (const Box& b : boxes)
        if (b.kind == Box::Kind::Floor && IsTrackSection(sections[static_cast<std::size_t>(b.section)].gameplay)) floors.push_back(&b);
    for (const Section& s : sections) {
        // In a bent section the contortionist passes, carried; its cutters are its balance's test.
        if (!dynamic_cast<const RunGameplay*>(s.gameplay)) continue;
        std::vector<const Box*> blockers;
        for (const Box& b : boxes) {
            if (b.section != s.order || (b.kind != Box::Kind::Blocker && b.kind != Box::Kind::Cutter)) continue;
            // Only what reaches into the capsule's height above the track stands in the way.
            if (b.max.y <= runner_.skinWidth || b.min.y >= runner_.height) continue;
            blockers.push_back(&b);
        }
        std::sort(blockers.begin(), blockers.end(), [](const Box* a, const Box* b) { return a->min.z < b->min.z; });
        // Obstacles nearer each other along z than the capsule is wide stand in one row: the runner
        // cannot weave between them.
        for (std::size_t i = 0; i < blockers.size();) {
            float zA = blockers[i]->min.z - r, zB = blockers[i]->max.z + r;
            std::size_t j = i + 1;
            while (j < blockers.size() && blockers[j]->min.z - r < zB) zB = std::max(zB, blockers[j]->max.z + r), ++j;
            std::vector<Interval> avail;
            bool first = true;
            for (float z = zA; z <= zB + 1e-4f; z += kSampleStep) {
                std::vector<Interval> here = FloorAt(floors, std::min(z, zB));
                if (here.empty()) continue;  // a hole, reported with the track
                avail = first ? here : Intersect(avail, here);
                first = false;
            }
            std::vector<Interval> cuts;
            std::vector<const Box*> sliding;
            bool lowered = false;
            for (std::size_t k = i; k < j; ++k) {
                lowered = lowered || blockers[k]->lowered;
                if (blockers[k]->sweep >= 0.0f)
                    sliding.push_back(blockers[k]);
                else
                    cuts.push_back({blockers[k]->min.x, blockers[k]->max.x});
            }
            // A moving cutter may be anywhere on its slide when the runner gets there: the row
            // must leave a way with it at its worst place.
            float widest = Widest(Subtract(avail, cuts));
            for (const Box* m : sliding) {
                const float half = 0.5f * (m->max.x - m->min.x);
                for (float x = -m->sweep; x <= m->sweep + 1e-4f; x += kSampleStep) {
                    std::vector<Interval> with = cuts;
                    with.push_back({x - half, x + half});
                    widest = std::min(widest, Widest(Subtract(avail, with)));
                }
            }
            ++coverage_.rows;
            if (!first && (coverage_.narrowest < 0.0f || widest < coverage_.narrowest)) {
                coverage_.narrowest = widest;
                coverage_.narrowestAt = s.file + " " + JsonPathOf(*blockers[i]->object, *s.root, s.json);
            }
            if (!first && widest < need)
                Problem(s.file, JsonPathOf(*blockers[i]->object, *s.root, s.json),
                        "no way through the obstacle row at z=" + Number(zA + r) + ".." + Number(zB - r) + ": the widest gap is " +
                            Number(widest) + " wide" + (sliding.empty() ? "" : " with its moving cutter at its worst place") +
                            (lowered ? " with the guillotine's blade at its lowest" : "") +
                            ", the runner needs " + Number(need) + " (its capsule " + Number(2.0f * r) + " and " +
                            Number(kSteeringMargin) + " to steer)");
            i = j;
        }
    }
}

namespace {

/// The JSON path of `field` of the root's component of type `type`, or "/" when the file does not spell it.
std::string RootComponentField(const nlohmann::json& file, const std::string& type, const std::string& field) {
    auto components = file.is_object() ? file.find("components") : file.end();
    if (!file.is_object() || components == file.end() || !components->is_array()) return "/";
    for (std::size_t k = 0; k < components->size(); ++k)
        if ((*components)[k].is_object() && (*components)[k].value("type", std::string()) == type)
            return "/components/" + std::to_string(k) + "/" + field;
    return "/";
}

/// Closed intervals: a single point is a place the runner can be.
std::vector<Interval> IntersectClosed(const std::vector<Interval>& a, const std::vector<Interval>& b) {
    std::vector<Interval> out;
    for (const Interval& x : a)
        for (const Interval& y : b) {
            const float lo = std::max(x.lo, y.lo), hi = std::min(x.hi, y.hi);
            if (hi >= lo) out.push_back({lo, hi});
        }
    return Merge(out);
}

std::string Spans(const std::vector<Interval>& v) {
    std::string out;
    for (const Interval& i : v) out += (out.empty() ? "" : ", ") + Number(i.lo) + ".." + Number(i.hi);
    return out;
}

}  // namespace

void LevelValidator::CheckReferences(const std::vector<Section>& sections) {
    // What a section plays with: left out, the loader has nothing to complain of, and the level
    // breaks only once it is played.
    auto need = [&](const Section& s, const char* type, const char* field, bool present, const char* why) {
        if (!present) Problem(s.file, RootComponentField(s.json, type, field), std::string("no ") + field + ": " + why);
    };
    for (const Section& s : sections) {
        if (const auto* run = dynamic_cast<const RunGameplay*>(s.gameplay)) {
            need(s, "RunGameplay", "runnerStartArrow", static_cast<bool>(run->runnerStartArrow),
                 "the runner would start wherever the section before left it");
        } else if (const auto* bent = dynamic_cast<const BentGameplay*>(s.gameplay)) {
            need(s, "BentGameplay", "spline", static_cast<bool>(bent->spline), "the section has no contortion to balance");
            need(s, "BentGameplay", "startArrow", static_cast<bool>(bent->startArrow), "the contortion's carrier has no start");
            need(s, "BentGameplay", "endArrow", static_cast<bool>(bent->endArrow), "the contortion's carrier has no end");
            need(s, "BentGameplay", "contortionist", static_cast<bool>(bent->contortionist), "nobody is carried along the section");
            need(s, "BentGameplay", "pole", static_cast<bool>(bent->pole), "the contortionist carries no pole");
        }
    }
}

void LevelValidator::CheckReach(const std::vector<Section>& sections, const std::vector<Box>& boxes) {
    // The runner runs on at its speed and steers sideways at most RunnerState::kSteerShare of it,
    // whatever that speed is: from where it can be at one z, it can be only so far to either
    // side a little further on. Sweeping the places its middle can be along the section finds a
    // way through every row that a person steering flat out can still take in time.
    const float r = runner_.radius;
    const float keep = r + 0.5f * kSteeringMargin - 1e-3f;  // from a floor's edge and an obstacle's side
    const float slope = Game::State::RunnerState::kSteerShare;
    std::vector<const Box*> floors;
    for (const Box& b : boxes)
        if (b.kind == Box::Kind::Floor && IsTrackSection(sections[static_cast<std::size_t>(b.section)].gameplay)) floors.push_back(&b);
    for (const Section& s : sections) {
        const auto* run = dynamic_cast<const RunGameplay*>(s.gameplay);
        if (!run || !run->runnerStartArrow) continue;
        std::vector<const Box*> obstacles;
        float zEnd = -std::numeric_limits<float>::max();
        for (const Box& b : boxes) {
            if (b.section != s.order) continue;
            if (b.kind == Box::Kind::Floor) zEnd = std::max(zEnd, b.max.z);
            if (b.kind != Box::Kind::Blocker && b.kind != Box::Kind::Cutter) continue;
            if (b.max.y <= runner_.skinWidth || b.min.y >= runner_.height) continue;
            // A moving cutter is dodged by sight: it slides slower than the runner steers.
            if (b.sweep >= 0.0f) continue;
            obstacles.push_back(&b);
        }
        const Vector3 start = run->runnerStartArrow->position();
        std::vector<Interval> reach{{start.x, start.x}};
        for (float z = start.z; z <= zEnd; z += kSampleStep) {
            std::vector<Interval> free;
            for (const Interval& f : FloorAt(floors, z))
                if (f.hi - f.lo >= 2.0f * keep) free.push_back({f.lo + keep, f.hi - keep});
            std::vector<Interval> cuts;
            const Box* newest = nullptr;
            for (const Box* b : obstacles)
                if (z >= b->min.z - r && z <= b->max.z + r) {
                    cuts.push_back({b->min.x - keep, b->max.x + keep});
                    if (!newest || b->min.z > newest->min.z) newest = b;
                }
            free = Subtract(free, cuts);
            // No place at all is a hole or a row without a gap, each reported on its own; the
            // sweep picks up again after it.
            if (free.empty()) {
                reach.clear();
                continue;
            }
            if (reach.empty()) {
                reach = free;
                continue;
            }
            for (Interval& i : reach) i.lo -= slope * kSampleStep, i.hi += slope * kSampleStep;
            std::vector<Interval> next = IntersectClosed(Merge(reach), free);
            if (next.empty()) {
                Problem(s.file, newest ? JsonPathOf(*newest->object, *s.root, s.json) : "/",
                        "no way through at the running speed: at z=" + Number(z) + " the runner's middle must be at x=" +
                            Spans(free) + ", but steering flat out (sideways at " + Number(slope) +
                            " of its speed) it can be only at x=" + Spans(Merge(reach)));
                next = free;
            }
            reach = std::move(next);
        }
    }
}

void LevelValidator::CheckEndZoneLanding(const std::vector<Section>& sections, const std::vector<Box>& boxes) {
    const Section* last = nullptr;
    const Section* end = nullptr;
    for (std::size_t i = 0; i + 1 < sections.size(); ++i)
        if (dynamic_cast<const BentGameplay*>(sections[i].gameplay) && dynamic_cast<const EndLevelGameplay*>(sections[i + 1].gameplay)) {
            last = &sections[i];
            end = &sections[i + 1];
        }
    if (!last) {
        const Section& tail = sections.back();
        Problem(tail.file, "/", "no bent section followed by an end section: the level cannot be won");
        return;
    }
    const auto* bent = static_cast<const BentGameplay*>(last->gameplay);
    if (!bent->startArrow || !bent->endArrow || !bent->spline) return;  // reported with the references
    // The carrier of the contortion rides from the start marker to the end marker; a fall (a lost
    // balance anywhere on the way, or the arrival) puts the runner 1.73 below the carrier, from
    // where it drops straight down under gravity with no sideways speed. It must land on an end zone.
    const engine::Transform* carrier = bent->spline->transform().parent();
    const Vector3 carrierStart = carrier ? carrier->position() : bent->spline->transform().position();
    const Vector3 from = bent->startArrow->position(), to = bent->endArrow->position();
    const float length = glm::distance(from, to);
    const int steps = std::max(1, static_cast<int>(std::ceil(length / 0.25f)));
    ++coverage_.falls;
    for (int k = 0; k <= steps; ++k) {
        const Vector3 arrow = from + (to - from) * (static_cast<float>(k) / static_cast<float>(steps));
        const Vector3 landing = carrierStart + (arrow - from) - Vector3(0.0f, kFallDrop, 0.0f);
        const float bottom = landing.y + runner_.centerY - 0.5f * runner_.height;
        const Box* hit = nullptr;
        bool overZone = false;
        for (const Box& b : boxes) {
            if (b.kind == Box::Kind::Cutter) continue;
            const float dx = std::max({b.min.x - landing.x, 0.0f, landing.x - b.max.x});
            const float dz = std::max({b.min.z - landing.z, 0.0f, landing.z - b.max.z});
            if (dx * dx + dz * dz >= runner_.radius * runner_.radius) continue;
            if (b.max.y > bottom + runner_.skinWidth) continue;
            if (!hit || b.max.y > hit->max.y) hit = &b;
            if (b.kind == Box::Kind::EndZone && dx == 0.0f && dz == 0.0f) overZone = true;
        }
        std::string what;
        if (!hit)
            what = "nothing";
        else if (hit->kind != Box::Kind::EndZone)
            what = "\"" + hit->object->name + "\" of " + sections[static_cast<std::size_t>(hit->section)].file + ", not an end zone";
        else if (!overZone)
            what = "the very edge of an end zone";
        if (what.empty()) continue;
        Problem(end->file, "/", "a fall in the last bent section (" + last->file + ") at x=" + Number(landing.x) + " z=" +
                                    Number(landing.z) + " lands on " + what);
        return;
    }
}
