#pragma once
// Plays the real game headless in a child process and reads back its trace.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

/// One headless run of `contort` with its own data folder, input script and trace.
class ScenarioRun {
public:
    ScenarioRun();
    ~ScenarioRun();

    std::filesystem::path dir;      ///< Scratch folder of this run (data dir, script, trace).
    std::string assets;             ///< Asset root; the game's own assets unless set.
    std::vector<std::string> extraArgs;
    std::string tracePath;          ///< Where the trace is written; the run's folder unless set.
    int exitCode = -1;
    std::string output;             ///< Everything the run printed.
    std::vector<nlohmann::json> events;

    /// Runs on a copy of the game's assets in `dir`, which the test may then change.
    void UseAssetsCopy();
    /// Writes a file below the copied assets.
    void WriteAsset(const std::string& relativePath, const std::string& text);
    /// The copied main scene, to edit; SaveScene writes it back.
    nlohmann::json LoadScene() const;
    void SaveScene(const nlohmann::json& scene);
    /// Puts a store file with `values` into the run's data folder before it starts.
    void SeedStore(const std::vector<std::pair<std::string, int>>& values);

    /// Writes the input script (one JSON object a line) used by the next Run.
    void Script(const std::vector<nlohmann::json>& lines);
    /// Runs `frames` frames; returns the exit code.
    int Run(int frames);

    /// Events of one type, in order.
    std::vector<nlohmann::json> OfType(const std::string& type) const;
    /// First event of `type` whose fields include all of `fields`, or null json.
    nlohmann::json Find(const std::string& type, const nlohmann::json& fields = nlohmann::json::object()) const;
    /// All events of `type` whose fields include all of `fields`.
    std::vector<nlohmann::json> FindAll(const std::string& type, const nlohmann::json& fields = nlohmann::json::object()) const;
    /// The `state` events' destinations, in order.
    std::vector<std::string> States() const;

private:
    bool hasScript_ = false;
};
