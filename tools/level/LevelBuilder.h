#pragma once
// Turns a recipe into the level's files: its config and the templates of its sections.

#include "LevelRecipe.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace level {

/// What the picture shows: a top-down plan in track coordinates (x sideways, z along the track).
struct LevelPlan {
    struct Rect {
        std::string kind;  ///< "run", "bent", "end", "arena", "wall", "cutter", "item", ...
        float x0, z0, x1, z1;
    };
    std::vector<Rect> floors;     ///< Walkable ground, each tagged with its section's kind.
    std::vector<Rect> things;     ///< Obstacles, items and decorations.
    std::vector<std::pair<float, float>> way;  ///< The way through, as (x, z) points in track order.
    float seconds = 0.0f;         ///< Time to play the level at the runner's speed (s).
};

/// The generated level: what goes in LevelConfig/ and in Levels/LevelNNNNN/.
struct BuiltLevel {
    nlohmann::ordered_json config;
    std::vector<std::pair<std::string, nlohmann::ordered_json>> files;  ///< File name, content.
    LevelPlan plan;
};

/// The runner as the level is laid out for: its size, speed and steering.
struct RunnerModel {
    float speed = 7.0f;        ///< Running speed (units/s), as Templates/Player gives it.
    float steer = 0.5f;        ///< Sideways speed at full steer, as a share of the running speed.
    float radius = 0.35f;      ///< Capsule radius (units).
    float reaction = 0.45f;    ///< A person's time to see, decide and press (s).
    float bentSpeed = 2.5f;    ///< The contortion's speed along a bent section (units/s).
};

/// Lays out a recipe's sections along the track, from its seed alone.
class LevelBuilder {
public:
    explicit LevelBuilder(RunnerModel runner = {}) : runner_(runner) {}

    /// Builds the level; throws std::runtime_error naming the recipe's JSON path when a row
    /// cannot leave a way through.
    BuiltLevel Build(const LevelRecipe& recipe, const std::string& file);

    /// The JSON text of a generated file, exactly as committed (one-space indent, final newline).
    static std::string Text(const nlohmann::ordered_json& j);

private:
    struct Row;
    void Run(const SectionRecipe& s, int id, float z0, bool first, BuiltLevel& out);
    /// A run section's obstacle rows, from its start `z0`, with the way through them on `plan`.
    std::vector<Row> LayRows(const SectionRecipe& s, float z0, bool first, LevelPlan& plan);
    /// The kind of the next row: a gap, one drawn from the recipe's kinds, or "" for none.
    std::string RowKind(const SectionRecipe& s, bool gap, bool firstRow);
    /// Picks the row's way through and moves it on as far as the runner needs to reach it.
    void ChooseWay(Row& row, float nominal, float prevBack);
    /// Where the runner can be by, coming from lane `from` at `back`, to be in lane `to` (z, units).
    float Need(float back, float from, float to) const;
    static void LayFloor(const std::vector<Row>& rows, float zStart, float zEnd, nlohmann::ordered_json& children, LevelPlan& plan);
    /// Which row each item stands before (-1: none); items no row can take go to `extra`.
    static std::vector<int> ItemRows(const std::vector<std::string>& items, const std::vector<Row>& rows, float arrow,
                                     std::vector<std::string>& extra);
    /// The obstacle a row is built of, in the section and on the plan.
    static void LayObstacle(const Row& row, nlohmann::ordered_json& children, LevelPlan& plan);
    void Bent(const SectionRecipe& s, int id, float z0, BuiltLevel& out);
    void End(const SectionRecipe& s, int id, float bentZ, float bentLength, BuiltLevel& out);
    void Arena(const SectionRecipe& s, BuiltLevel& out);
    std::uint32_t Next();
    int Pick(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }

    RunnerModel runner_;
    std::uint64_t state_ = 0;
    float lane_ = 0.0f;  ///< Where the way through is, sideways, at the end of what is laid so far.
};

}  // namespace level
