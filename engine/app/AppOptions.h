#pragma once
// The command line of `contort`.

#include <cstdint>
#include <optional>
#include <string>

namespace engine {

/// Everything the command line can set.
struct AppOptions {
    bool headless = false;          ///< Null backends and a fixed 1/30 s frame.
    std::string assets;             ///< Asset root; empty means the installed assets/.
    std::string dataDir;            ///< Store and analytics folder; empty means the user's data folder.
    int frames = -1;                ///< Frames to run, or -1 for no limit (headless: 1800).
    std::string input;              ///< Input script file.
    std::string trace;              ///< Trace file (JSON lines).
    std::uint32_t seed = 1;         ///< Seed of the one random generator.
    std::string scene = "Scenes/Main";  ///< Start-up scene resource path.
    std::string screenshot;         ///< PNG of the last frame (window backend, with --frames).
    bool autoplay = false;          ///< The bot plays.
    // --autoplay human: the bot plays like a quick person, at this pace (milliseconds).
    bool human = false;             ///< The bot is the human model.
    int reactionMs = 200;           ///< What it sees is this old.
    int decideMs = 100;             ///< It decides at most this often.
    int pressMs = 70;               ///< It holds each finger change at least this long.
    std::string record;             ///< Writes the run's input as an input script to this file.
    bool validate = false;          ///< Checks the assets' levels, templates and scenes, then exits.
    int level = 0;                  ///< Starts at this level of the list (1-based), or 0 for the stored one.
    std::string dump;               ///< Prints the object tree this template or model path instantiates, then exits.
    std::string quality;            ///< Render quality, "low" or "high"; empty: the platform's (high on the desktop, low in the browser).

    /// Parses `argv`. Returns an exit code to stop with (0 after --help, 2 on a bad option),
    /// or nothing when the run should go on. Messages go to stdout/stderr.
    static std::optional<int> Parse(int argc, char** argv, AppOptions& out);
    /// The default data folder: $XDG_DATA_HOME/contort or ~/.local/share/contort.
    static std::string DefaultDataDir();
};

}  // namespace engine
