/*
 * Turns the command line into an AppOptions in two passes. CLI11 first writes the values into
 * `out` and checks each alone; the tests after it then reject combinations that no single option
 * can judge, such as a screenshot without a frame count. An empty result means the run goes on,
 * anything else is an exit code, and `out` may be partly filled when a code comes back.
 */
#include "engine/app/AppOptions.h"

#include "engine/assets/Resources.h"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace engine {

// A variable that is set but empty counts as unset. XDG_DATA_HOME=/d gives /d/contort; with
// neither variable the folder is relative to the working directory.
std::string AppOptions::DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/contort";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/contort";
    return ".contort";
}

namespace {

// An empty path would quietly mean "the default" or "nowhere".
const CLI::Validator kNonEmpty(
    [](std::string& value) { return value.empty() ? std::string("must not be empty") : std::string(); }, "", "");

// Says "abc is not a number" before the range check, which would call it out of range.
const CLI::Validator kWholeNumber(
    [](std::string& value) {
        // The search starts after a leading minus, so "-5" passes here and is left to the range
        // check, while "5-" and "1.5" fail. A lone "-" has nothing after the sign to find, so it
        // needs its own test.
        const bool digits = !value.empty() && value.find_first_not_of("0123456789", value[0] == '-' ? 1 : 0) ==
                                                  std::string::npos && value != "-";
        return digits ? std::string() : "\"" + value + "\" is not a number";
    },
    "", "");

}  // namespace

std::optional<int> AppOptions::Parse(int argc, char** argv, AppOptions& out) {
    CLI::App app{"Contort: a one-finger 3D runner. Opens a 720x1280 window and plays.", "contort"};
    app.add_flag("--headless", out.headless, "Run without a window, with fixed 1/30 s frames");
    app.add_option("--assets", out.assets, "Asset folder (default: " + Resources::DefaultRoot() + ")")
        ->check(kNonEmpty)->check(CLI::ExistingDirectory);
    app.add_option("--data-dir", out.dataDir, "Folder of the store and the analytics log (default: " + DefaultDataDir() + ")")
        ->check(kNonEmpty);
    app.add_option("--frames", out.frames, "Number of frames to run (default: no limit; 1800 with --headless)")
        ->check(kWholeNumber)->check(CLI::Range(1, 100000000));
    app.add_option("--input", out.input, "Input script (one JSON object a line)")->check(kNonEmpty)->check(CLI::ExistingFile);
    app.add_option("--trace", out.trace, "Write the trace (JSON lines) to this file")->check(kNonEmpty);
    // The bounds are unsigned and span all 32 bits of the seed, so 4294967295 is still accepted.
    app.add_option("--seed", out.seed, "Seed of the random generator (default: 1)")
        ->check(kWholeNumber)->check(CLI::Range(0u, 4294967295u));
    app.add_option("--scene", out.scene, "Start-up scene resource path (default: Scenes/Main)")->check(kNonEmpty);
    app.add_option("--screenshot", out.screenshot, "Write a PNG of the last frame (window backend, with --frames)")
        ->check(kNonEmpty);
    // The option keeps a reference to this, so it has to live until the parse is over. A bare
    // --autoplay leaves it empty, which is why the list of allowed values holds "".
    std::string bot;
    auto* autoplay = app.add_option("--autoplay", bot, "Let the bot play: perfectly, or \"human\" like a quick person")
                         ->expected(0, 1)->check(CLI::IsMember({"", "perfect", "human"}));
    // Grouped so that the check after parsing can go through these options together.
    auto* pace = app.add_option_group("human model", "How the bot plays with --autoplay human");
    const auto ms = CLI::Range(0, 10000);
    pace->add_option("--reaction", out.reactionMs, "How old what it sees is (ms, default 200)")->check(ms);
    pace->add_option("--decide", out.decideMs, "Least time between its decisions (ms, default 100)")->check(ms);
    pace->add_option("--press", out.pressMs, "Least time it holds each finger change (ms, default 70)")->check(ms);
    app.add_option("--record", out.record, "Write the run's input (whoever plays) as an input script to this file")
        ->check(kNonEmpty);
    app.add_option("--dump", out.dump, "Print the object tree a template or model instantiates (template JSON) and exit")
        ->check(kNonEmpty);
    app.add_flag("--validate", out.validate,
                 "Check every level of the list, every template and scene under --assets, print each problem "
                 "(file: JSON path: message) and exit: 0 when clean, 2 otherwise (default: off)");
    app.add_option("--level", out.level,
                   "Start at this level of the list (1-based, as the HUD shows it), whatever the store says; "
                   "the store's progress moves only once it is completed (default: the stored level)")
        ->check(kWholeNumber)->check(CLI::Range(1, 1000000));
    app.add_option("--quality", out.quality,
                   "Render quality: low (no multisampling, one shadow lookup a pixel) or high (4x multisampling, "
                   "3x3-filtered shadow edges) (default: high; low in the browser)")
        ->check(CLI::IsMember({"low", "high"}));
    // One line per mistake, and a pointer to the full list rather than the list itself.
    auto fail = [](const std::string& message) {
        std::cerr << "contort: " << message << " (see contort --help)\n";
        return std::optional<int>(2);
    };
    // CLI11 reports --help by an exception that is itself a ParseError, so its handler has to come
    // first, or help would end as a mistake with code 2.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return 0;
    } catch (const CLI::ParseError& e) {
        return fail(e.what());
    }
    // The count tells a bare --autoplay from none at all, since `bot` is empty in both cases.
    out.autoplay = autoplay->count() > 0;
    out.human = bot == "human";
    // Tests whether the option was given, not its value: --reaction 200 without the human bot is
    // refused although 200 is the default.
    for (const CLI::Option* o : pace->get_options())
        if (o->count() > 0 && !out.human) return fail(o->get_name() + " needs --autoplay human");
    // A negative count can only be the untouched default, as the range check starts at 1.
    if (!out.screenshot.empty() && out.frames < 0) return fail("--screenshot needs --frames");
    if (!out.screenshot.empty() && out.headless) return fail("--screenshot needs the window backend (drop --headless)");
    if (out.autoplay && !out.input.empty()) return fail("--autoplay and --input cannot be used together");
    if (out.scene.empty()) return fail("--scene: a scene path is required");
    // The record would be written over the very file being read, or mixed into the trace.
    auto same = [](const std::string& a, const std::string& b) {
        std::error_code ec;
        // Two options left out are both empty and must not count as one file.
        if (a.empty() || b.empty()) return false;
        const auto full = [&ec](const std::string& p) {
            // Makes "run.txt" and "./run.txt" compare equal; the weak form also accepts a file
            // that does not exist yet, as an output file may not.
            return std::filesystem::weakly_canonical(std::filesystem::absolute(p, ec), ec);
        };
        return full(a) == full(b);
    };
    if (same(out.record, out.input)) return fail("--record and --input name the same file");
    if (same(out.record, out.trace)) return fail("--record and --trace name the same file");
    return std::nullopt;
}

}  // namespace engine
