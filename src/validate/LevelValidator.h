#pragma once
// `contort --validate`: what a level designer broke that the loaders would only log, or never see.

#include <string>
#include <vector>

namespace engine {
class SceneObject;
}

/// The player's capsule, as the level's geometry is measured against it (units).
struct RunnerSize {
    float radius = 0.35f;      ///< Capsule radius.
    float height = 1.8f;       ///< Capsule height, end caps included.
    float centerY = -0.75f;    ///< Capsule middle below the player's position.
    float skinWidth = 0.04f;   ///< Gap the controller keeps to surfaces.
    float stepOffset = 0.3f;   ///< Highest ledge it steps onto.
};

/// Loads every level of the list, every template and scene under the asset root, and reports each
/// problem as one line "file: /json/path: message" (file relative to the asset root).
class LevelValidator {
public:
    /// Extra room (units) a gap needs beyond the capsule's width: a person steering at the game's
    /// speed is off by about this much, half to each side.
    static constexpr float kSteeringMargin = 0.3f;
    /// Where the bent section's fall starts, below the contortionist's carrier (as the fall places it).
    static constexpr float kFallDrop = 1.73f;

    /// Checks the assets under the resources' current root; the problems found, in file order.
    std::vector<std::string> Run();
    /// --validate: sets the asset root, prints every problem to stderr; 0 when clean, 2 otherwise.
    static int Main(const std::string& assetsRoot);

    /// The widest seam (units) between two pieces of track that the capsule's round bottom spans
    /// without sinking deeper than its skin width, so it never loses the ground there.
    static float SeamTolerance(const RunnerSize& runner);

private:
    struct Section;
    struct Box;

    void CheckTemplates();
    void CheckScenes();
    void CheckLevels();
    void CheckLevel(int id, const std::string& listPath);
    /// The sections of a level's folder, in file order; `loadFailed` is set when one cannot be read.
    std::vector<Section> LoadSections(const std::string& folder, bool& loadFailed);
    /// Puts the sections in the order the game chains them and reports ties.
    void OrderChain(std::vector<Section>& sections);
    /// Appends the world-space boxes of section number `section` (whose tree is `root`).
    void AddBoxes(const engine::SceneObject& root, int section, std::vector<Box>& boxes) const;
    /// Sets the kind of box `b` of object `o` (for a trigger, a cutter's: widened to its swept disc).
    void Classify(const engine::SceneObject& o, bool trigger, Box& b) const;
    void CheckTrack(const std::vector<Section>& sections, const std::vector<Box>& boxes);
    void CheckObstacleRows(const std::vector<Section>& sections, const std::vector<Box>& boxes);
    void CheckReferences(const std::vector<Section>& sections);
    void CheckReach(const std::vector<Section>& sections, const std::vector<Box>& boxes);
    void CheckEndZoneLanding(const std::vector<Section>& sections, const std::vector<Box>& boxes);
    void Problem(const std::string& file, const std::string& jsonPath, const std::string& message);
    /// A loader's error, which already names its file and JSON path.
    void LoadProblem(const std::string& error);

    /// What was looked at, for the closing line: a clean result means little if nothing was checked.
    struct Coverage {
        int levels = 0, rows = 0, falls = 0;
        float narrowest = -1.0f;   ///< Narrowest way through an obstacle row (units), -1 before any.
        std::string narrowestAt;   ///< Its file and JSON path.
    };

    std::vector<std::string> problems_;
    Coverage coverage_;
    RunnerSize runner_;
    const engine::SceneObject* gameManager_ = nullptr;
};
