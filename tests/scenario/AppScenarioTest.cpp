/*
 * Runs the built contort program as a separate process and judges it by its exit code and what it
 * prints. Most tests go through ScenarioRun, which also offers a scratch folder and a copy of the
 * assets to damage. The dump and window tests build their own command line, since they need other
 * options or separate streams. In the cases here 0 means the run went through, 1 that the scene,
 * window or an output failed, and 2 that an input script or a dump's name was refused.
 */
#include "ScenarioRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <sys/wait.h>

TEST(AppScenario, HeadlessRunOfTheMainSceneExitsCleanly) {
    ScenarioRun run;
    EXPECT_EQ(run.Run(30), 0) << run.output;
    EXPECT_NE(run.output.find("ran 30 frames"), std::string::npos) << run.output;
}

// The closing line carries the wall time of the frames after the first, which the browser
// build's benchmark compares with the page's: none for a single frame, some for more.
TEST(AppScenario, HeadlessRunSaysHowLongItsFramesAfterTheFirstTook) {
    // One frame leaves nothing after the first, so its time has to be exactly 0, while 30 frames
    // have to give more. The regex captures only the milliseconds, and its upper limit of a minute
    // catches a clock started at the wrong point.
    for (int frames : {1, 30}) {
        ScenarioRun run;
        ASSERT_EQ(run.Run(frames), 0) << run.output;
        std::smatch m;
        const std::regex line("ran " + std::to_string(frames) + " frames \\([^;]* s of game time; ([0-9.e+-]+) ms of wall time after the first\\)");
        ASSERT_TRUE(std::regex_search(run.output, m, line)) << run.output;
        const double ms = std::stod(m[1].str());
        if (frames == 1) EXPECT_EQ(ms, 0.0) << run.output;
        else EXPECT_GT(ms, 0.0) << run.output;
        EXPECT_LT(ms, 60000.0) << "timed from somewhere other than the first frame: " << run.output;
    }
}

TEST(AppScenario, BadInputScriptLineStopsBeforeTheRun) {
    ScenarioRun run;
    {
        std::ofstream out(run.dir / "input.ndjson");
        out << "{\"frame\": 1, \"action\": \"down\", \"x\": 10, \"y\": 10}\n";
        out << "{\"frame\": 2, \"action\": \"jump\"}\n";
    }
    run.extraArgs = {"--input", (run.dir / "input.ndjson").string()};
    EXPECT_EQ(run.Run(10), 2);
    EXPECT_NE(run.output.find("input.ndjson:2"), std::string::npos) << run.output;
}

namespace {

// Runs `contort` with `args`; stdout and the exit code (stderr goes to `errors`).
struct Captured {
    // Stays -1 when the program could not be started or did not exit normally, a value that no
    // real exit code takes.
    int exitCode = -1;
    std::string out, errors;
};

// popen returns only the standard output, so the error stream goes to a file in `dir`. That file
// is read after pclose, when the program has ended and its messages are complete. The path goes
// into the shell command unquoted, so `dir` must not contain spaces.
Captured RunContort(const std::string& args, const std::filesystem::path& dir) {
    const std::string errFile = (dir / "stderr.txt").string();
    Captured c;
    FILE* pipe = ::popen((std::string(CONTORT_EXE) + " " + args + " 2>" + errFile).c_str(), "r");
    if (!pipe) return c;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) c.out.append(buf, n);
    const int status = ::pclose(pipe);
    // pclose returns a wait status and not the exit code, which has to be extracted and is only
    // present after a normal exit.
    c.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(errFile);
    c.errors.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    return c;
}

}  // namespace

TEST(AppScenario, DumpPrintsTheTreeAModelOrTemplateInstantiates) {
    ScenarioRun run;
    const Captured model = RunContort("--dump Meshes/Runner", run.dir);
    ASSERT_EQ(0, model.exitCode) << model.errors;
    const nlohmann::json tree = nlohmann::json::parse(model.out);
    EXPECT_EQ("Runner", tree["name"]);
    ASSERT_EQ(2u, tree["children"].size());
    EXPECT_EQ("Skeleton", tree["children"][0]["name"]);
    EXPECT_EQ("Hips", tree["children"][0]["children"][0]["name"]);
    const nlohmann::json& body = tree["children"][1];
    EXPECT_EQ("SkinnedMeshRenderer", body["components"][0]["type"]);
    // A bone is written as a path from the root of the dumped tree, matching the Skeleton and Hips
    // nodes checked above.
    EXPECT_EQ(nlohmann::json({{"ref", "Skeleton/Hips"}}), body["components"][0]["rootBone"]);
    EXPECT_EQ(17u, body["components"][0]["bones"].size());

    const Captured player = RunContort("--dump Templates/Player", run.dir);
    ASSERT_EQ(0, player.exitCode) << player.errors;
    EXPECT_EQ("Player", nlohmann::json::parse(player.out)["name"]);

    // An unknown name leaves the standard output empty, so a reader of the JSON never gets half a
    // tree; the reason goes to the error stream alone.
    const Captured missing = RunContort("--dump Meshes/Nothing", run.dir);
    EXPECT_EQ(2, missing.exitCode);
    EXPECT_TRUE(missing.out.empty());
    EXPECT_EQ("contort: --dump: no template at \"Meshes/Nothing\"\n", missing.errors);
}

// Output the run was asked for and could not write ends the run with a failure, never silently.
TEST(AppScenario, TraceOrRecordThatCannotBeWrittenFailsTheRun) {
    // On Linux, /dev/full opens normally but refuses writes with "No space left on device". The
    // failure therefore shows up while writing, not when the file is opened.
    const struct {
        const char* option;
        std::string message;
    } cases[] = {
        {"--trace", "contort: cannot write the trace to /dev/full: No space left on device"},
        {"--record", "contort: cannot write the input record to /dev/full: No space left on device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        ScenarioRun run;
        run.Script({{{"frame", 1}, {"action", "down"}, {"x", 360}, {"y", 300}}});
        if (std::string(c.option) == "--trace") {
            run.tracePath = "/dev/full";
        } else {
            run.extraArgs = {"--record", "/dev/full"};
        }
        EXPECT_EQ(run.Run(300), 1) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        // The closing line must be missing, so that a run whose output was lost does not also
        // report itself as complete.
        EXPECT_EQ(run.output.find("ran 300 frames"), std::string::npos) << run.output;
    }
}

TEST(AppScenario, BadStartUpDataIsNamedWhereItIs) {
    ScenarioRun run;
    run.UseAssetsCopy();
    // 1e400 is valid JSON but lies beyond the largest double, about 1.8e308. The message has to
    // give the file and the path of the value inside it.
    run.WriteAsset("LevelConfig/Level00001.json", R"({"LevelGameplay": 1e400})");
    run.Run(10);
    EXPECT_NE(run.output.find("LevelConfig/Level00001.json: /LevelGameplay: the number 1e400 is too large"),
              std::string::npos)
        << run.output;

    // A level's own template: the section is refused where the number stands, and the run goes
    // on to its end instead of aborting on the loader's exception.
    ScenarioRun level;
    level.UseAssetsCopy();
    level.WriteAsset("Levels/Level00001/Section00.json",
                     R"({"name": "Run0", "components": [{"type": "RunGameplay", "gameplayId": 0}],
                         "children": [{"template": "Templates/Wall", "position": [0, 5555555555555E5555, 0]}]})");
    EXPECT_EQ(level.Run(10), 0) << level.output;
    const std::string where = "Levels/Level00001/Section00.json: /children/0/position/1: the number 5555555555555E5555 is too large";
    const std::size_t at = level.output.find(where);
    EXPECT_NE(at, std::string::npos) << level.output;
    // Searches again from just after the first match, so a second copy of the message fails the
    // test.
    EXPECT_EQ(level.output.find(where, at + 1), std::string::npos) << "said once: " << level.output;
    EXPECT_NE(level.output.find("ran 10 frames"), std::string::npos) << level.output;

    ScenarioRun wall;
    // The wall exists and loads as a template but is not a scene, so the run ends with 1 and names
    // the file.
    wall.extraArgs = {"--scene", "Templates/Wall"};
    EXPECT_EQ(wall.Run(10), 1);
    EXPECT_NE(wall.output.find("Templates/Wall.json: /: not a scene"), std::string::npos) << wall.output;
}

TEST(AppScenario, WithoutADisplayTheWindowRunSaysSoFirst) {
    ScenarioRun run;  // for its scratch folder only: this run is not headless
    // Removing the display variables makes the result the same on a desktop and on a build
    // machine. Both streams are merged, so the exact comparison below also shows that nothing else
    // was printed before or after the message.
    const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER '" CONTORT_EXE "' --frames 1 --data-dir '" +
                            (run.dir / "data").string() + "' 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buf[512];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe)) output.append(buf, n);
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << output;
    EXPECT_EQ(output, "contort: cannot open the window: there is no display (DISPLAY is not set); use --headless\n");
}
