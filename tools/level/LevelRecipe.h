#pragma once
// A level as its designer writes it: the sections in track order, each with a few parameters.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace level {

/// One section of a recipe. Which fields count depends on `kind`.
struct SectionRecipe {
    std::string kind;                   ///< "run", "bent", "end" or "arena".
    std::string where;                  ///< JSON path of the section in its recipe, for error lines.
    // run
    float length = 60.0f;               ///< Track length of the run (units).
    float spacing = 14.0f;              ///< Distance between the fronts of two obstacle rows (units).
    std::vector<std::string> obstacles; ///< Row kinds drawn from, in turn by the seed.
    std::vector<std::string> items;     ///< Items along the way, in track order ("hat", "pole", ...).
    int gaps = 0;                       ///< Half-width holes in the floor (each is one row).
    int badItems = 0;                   ///< Bad items beside the track.
    bool frame = false;                 ///< A frame to run through just before the next section.
    bool diamonds = true;               ///< Two diamonds on the way before each row.
    // bent
    float duration = 4.0f;              ///< Seconds of balance push from one end to the other.
    int cutters = 2;                    ///< Fixed cutters over the contortion (0-2).
    bool moving = false;                ///< A cutter sliding across the middle of the section.
    // end
    int zones = 5;                      ///< Scoring end zones after the run-out.
    // arena
    float seekerSpeed = 3.0f;           ///< Seeker's walking speed (units/s).
    float sightRange = 6.0f;            ///< How far the seeker sees (units).
    float patrolWidth = 9.0f;           ///< Half-width of the seeker's patrol (units).
    bool mirror = false;                ///< The arena's layout mirrored left to right.
    float patrolNear = 3.0f;            ///< How far in front of the player's start the patrol passes (units).
    int seekers = 1;                    ///< Seekers on the patrol (a second walks it half a round behind).
};

/// A whole level: its seed and its sections.
struct LevelRecipe {
    int id = 0;                        ///< Level number (from the file name LevelNNNNN.json).
    std::uint64_t seed = 1;            ///< Seed of the level's own generator.
    std::vector<SectionRecipe> sections;

    /// Reads a recipe; throws std::runtime_error with "file: /json/path: what" on bad input.
    static LevelRecipe Load(const std::string& file);
    /// Reads a recipe from parsed JSON; `file` names it in errors.
    static LevelRecipe FromJson(const nlohmann::json& j, const std::string& file, int id);
};

}  // namespace level
