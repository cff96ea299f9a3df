// contort --validate on copies of the game's assets, each broken in one way a level designer might.

#include "ScenarioRun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace {

// Reads from the run's asset folder, so UseAssetsCopy has to have been called first if the result
// is to be edited. A file that is absent or malformed makes parse throw, which fails the test
// instead of yielding an empty document.
nlohmann::json ReadJson(const ScenarioRun& run, const std::string& file) {
    std::ifstream in(std::filesystem::path(run.assets) / file);
    return nlohmann::json::parse(in);
}

// Read, change, write back: the callback alters the parsed tree in place and the whole file is
// then written anew. The result is still well-formed JSON, so a break made this way is one of
// content; broken syntax has to go through WriteAsset directly.
void Edit(ScenarioRun& run, const std::string& file, const std::function<void(nlohmann::json&)>& change) {
    nlohmann::json j = ReadJson(run, file);
    change(j);
    run.WriteAsset(file, j.dump(1));
}

// One row of the table. breakIt both does the damage and returns the expected line start, because
// the index of an appended child is known only while the file is being edited.
struct BrokenCase {
    const char* what;
    std::function<std::string(ScenarioRun&)> breakIt;  ///< Returns the start of the line expected.
    const char* message;                               ///< Part of that line's message.
};

}  // namespace

TEST(ValidateScenario, EachBreakIsOneLineNamingFileAndPath) {
    const std::vector<BrokenCase> cases = {
        {"a missing template",
         [](ScenarioRun& run) {
             // Child indices count from 0, so this is the fourth child, and the expected path
             // carries the same 3.
             Edit(run, "Levels/Level00001/Section00.json", [](auto& j) { j["children"][3]["template"] = "Templates/Gone"; });
             return std::string("Levels/Level00001/Section00.json: /children/3/template: ");
         },
         "no template at \"Templates/Gone\""},
        {"a reference to an object the file does not have",
         [](ScenarioRun& run) {
             // The expected start stops before the colon, unlike most other cases, so a path that
             // goes on below endArrow matches too.
             Edit(run, "Levels/Level00001/Section01.json", [](auto& j) { j["components"][0]["endArrow"]["ref"] = "Nowhere"; });
             return std::string("Levels/Level00001/Section01.json: /components/0/endArrow");
         },
         "no object at \"Nowhere\""},
        {"a run section without its start arrow",
         [](ScenarioRun& run) {
             // The whole key goes, so the expected path names a member that is no longer in the
             // file.
             Edit(run, "Levels/Level00001/Section00.json", [](auto& j) { j["components"][0].erase("runnerStartArrow"); });
             return std::string("Levels/Level00001/Section00.json: /components/0/runnerStartArrow: ");
         },
         "no runnerStartArrow"},
        {"a bent section without its contortion",
         [](ScenarioRun& run) {
             Edit(run, "Levels/Level00004/Section03.json", [](auto& j) { j["components"][0].erase("spline"); });
             return std::string("Levels/Level00004/Section03.json: /components/0/spline: ");
         },
         "no spline"},
        {"a hole in the track between two sections",
         [](ScenarioRun& run) {
             // The bent section after the first run moves 3 on: its floor starts 2 past the run's end.
             Edit(run, "Levels/Level00001/Section01.json", [](auto& j) { j["position"] = {0.0, 0.0, 63.0}; });
             // The gap is reported on the floor of the later section, while the message names the
             // earlier section's file.
             return std::string("Levels/Level00001/Section01.json: /children/3: ");  // its floor
         },
         "a hole in the track between Levels/Level00001/Section00.json"},
        {"a hole in the track inside a section",
         [](ScenarioRun& run) {
             std::size_t index = 0;
             Edit(run, "Levels/Level00001/Section00.json", [&](auto& j) {
                 // The floor (z -5..60.5) in two pieces with a step of 1 between them.
                 j["children"][0]["position"] = {0.0, -0.5, 7.5};
                 // Centre 7.5 and length 25 give z -5..20; the added piece, centre 40.75 and
                 // length 39.5, gives 21..60.5. That leaves the hole from 20 to 21 that the
                 // message quotes.
                 j["children"][0]["scale"] = {5.0, 1, 25.0};
                 index = j["children"].size();
                 j["children"].push_back({{"template", "Templates/Floor"}, {"position", {0.0, -0.5, 40.75}}, {"scale", {5.0, 1, 39.5}}});
             });
             return "Levels/Level00001/Section00.json: /children/" + std::to_string(index) + ": ";
         },
         "a hole in the track from z=20.00 to z=21.00"},
        {"an obstacle row with no way through",
         [](ScenarioRun& run) {
             // The size before the first push_back is the index the new wall will get, so the
             // expected path stays right if the section gains children.
             std::size_t index = 0;
             Edit(run, "Levels/Level00001/Section00.json", [&](auto& j) {
                 index = j["children"].size();
                 // This wall covers x -1.0..2.2 and z 5.7..6.3. The blade at z 6.2 lies within
                 // that depth, so the two count as one row, reported under the wall, the first of
                 // the pair.
                 j["children"].push_back({{"template", "Templates/Wall"}, {"position", {0.6, 1.1, 6.0}}, {"scale", {3.2, 2.2, 0.6}}});
                 j["children"].push_back({{"template", "Templates/CutterBlade"}, {"position", {-1.6, 0.8, 6.2}}});
             });
             return "Levels/Level00001/Section00.json: /children/" + std::to_string(index) + ": ";
         },
         "no way through the obstacle row"},
        {"two rows open on opposite sides, too close to steer across at the running speed",
         [](ScenarioRun& run) {
             std::size_t index = 0;
             Edit(run, "Levels/Level00001/Section00.json", [&](auto& j) {
                 // Each row alone leaves a lane 2.3 wide, the left one open on the right and the
                 // right one on the left; 0.9 between them is far too short to cross 1.4.
                 j["children"].push_back({{"template", "Templates/Wall"}, {"position", {-1.15, 1.1, 6.0}}, {"scale", {2.7, 2.2, 0.6}}});
                 // Taken between the two pushes, so it is the second wall that must be named: the
                 // first row can be passed, and the trouble appears only on the way to the next.
                 // The walls span x -2.5..0.2 and -0.2..2.5, and z ends at 6.3 and starts again at
                 // 7.2.
                 index = j["children"].size();
                 j["children"].push_back({{"template", "Templates/Wall"}, {"position", {1.15, 1.1, 7.5}}, {"scale", {2.7, 2.2, 0.6}}});
             });
             return "Levels/Level00001/Section00.json: /children/" + std::to_string(index) + ": ";
         },
         "no way through at the running speed"},
        {"a moving cutter that closes the only gap of its row somewhere on its slide",
         [](ScenarioRun& run) {
             std::size_t index = 0;
             Edit(run, "Levels/Level00001/Section00.json", [&](auto& j) {
                 // Walls leave the middle 2 wide; the cutter slides right across it.
                 j["children"].push_back({{"template", "Templates/Wall"}, {"position", {-1.75, 1.1, 6.0}}, {"scale", {1.5, 2.2, 0.1}}});
                 j["children"].push_back({{"template", "Templates/Wall"}, {"position", {1.75, 1.1, 6.0}}, {"scale", {1.5, 2.2, 0.1}}});
                 // The walls cover x -2.5..-1.0 and 1.0..2.5. The index is read after both, so the
                 // cutter and not a wall is expected in the path.
                 index = j["children"].size();
                 j["children"].push_back({{"template", "Templates/MovingCutter"}, {"position", {0.0, 0.0, 6.0}}});
             });
             return "Levels/Level00001/Section00.json: /children/" + std::to_string(index) + ": ";
         },
         "with its moving cutter at its worst place"},
        {"a guillotine whose only open bay is the one its blade falls into",
         [](ScenarioRun& run) {
             std::size_t index = 0;
             Edit(run, "Levels/Level00001/Section00.json", [&](auto& j) {
                 // Walls close the track beside the left bay (-1.15..-0.05), 1.1 wide while the blade is up.
                 index = j["children"].size();
                 // The guillotine goes in first and is the child to be named. The walls after it
                 // cover x 0.05..2.5 and -2.5..-1.35, leaving open only a stretch that holds the
                 // left bay.
                 j["children"].push_back({{"template", "Templates/Guillotine"}, {"position", {0.0, 0.0, 6.0}}});
                 j["children"].push_back({{"template", "Templates/Wall"}, {"position", {1.275, 1.1, 6.0}}, {"scale", {2.45, 2.2, 0.1}}});
                 j["children"].push_back({{"template", "Templates/Wall"}, {"position", {-1.925, 1.1, 6.0}}, {"scale", {1.15, 2.2, 0.1}}});
             });
             return "Levels/Level00001/Section00.json: /children/" + std::to_string(index) + ": ";
         },
         "with the guillotine's blade at its lowest"},
        {"a removed run-out and end zones",
         [](ScenarioRun& run) {
             // The key stays, with an empty array, so the file still has its shape. With no child
             // left to point at, the expected path is the root, and the message names the bent
             // section before this one.
             Edit(run, "Levels/Level00004/Section04.json", [](auto& j) { j["children"] = nlohmann::json::array(); });
             return std::string("Levels/Level00004/Section04.json: /: ");
         },
         "a fall in the last bent section (Levels/Level00004/Section03.json)"},
        {"a level list naming a missing config",
         [](ScenarioRun& run) {
             // levels is a reference into scene, so the push has to come before SaveScene. The
             // index is the old size, which is where the 99 lands.
             nlohmann::json scene = run.LoadScene();
             auto& levels = scene["objects"][0]["components"][0]["levels"];
             const std::size_t index = levels.size();
             levels.push_back(99);
             run.SaveScene(scene);
             return "Scenes/Main.json: /objects/0/components/0/levels/" + std::to_string(index) + ": ";
         },
         "level 99 has no LevelConfig/Level00099.json"},
        {"a hide-and-seek arena without its goal",
         [](ScenarioRun& run) {
             Edit(run, "Levels/Level00003/Section00.json", [](auto& j) {
                 auto& children = j["children"];
                 // After an erase the next child moves into slot i, so i steps back to be looked
                 // at again. At i = 0 the unsigned value wraps round and the loop's increment
                 // brings it back to 0. Children without a template key read as an empty string
                 // and stay.
                 for (std::size_t i = 0; i < children.size(); ++i)
                     if (children[i].value("template", "") == "Templates/GoalZone") children.erase(i--);
             });
             return std::string("LevelConfig/Level00003.json: /LevelGameplay: ");
         },
         "no section of Levels/Level00003 has a GoalZone"},
        {"bad JSON",
         [](ScenarioRun& run) {
             // The text ends after a comma with its brace still open. Edit could not produce this,
             // since it writes out a parsed tree.
             run.WriteAsset("LevelConfig/Level00002.json", "{\"LevelGameplay\": \"Runner\",\n");
             return std::string("LevelConfig/Level00002.json: /: ");
         },
         "not valid JSON"},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new run for each case keeps one break from carrying over into the next.
        ScenarioRun run;
        run.UseAssetsCopy();
        // The copy has to exist before the break is made, so that the edits land in it and not in
        // the game's own assets.
        const std::string start = c.breakIt(run);
        run.extraArgs = {"--validate"};
        EXPECT_EQ(run.Run(1), 2) << run.output;
        bool found = false;
        std::istringstream lines(run.output);
        // Start and message must be found in the same line; rfind from position 0 matches only at
        // the beginning. The message may stand anywhere in the line, so its other wording can
        // change without touching the table.
        for (std::string line; std::getline(lines, line);)
            if (line.rfind(start, 0) == 0 && line.find(c.message) != std::string::npos) found = true;
        EXPECT_TRUE(found) << "no line starting \"" << start << "\" and saying \"" << c.message << "\" in:\n" << run.output;
        // The one thing broken is the only thing reported.
        EXPECT_NE(run.output.find("contort: --validate: 1 problem\n"), std::string::npos) << run.output;
    }
}
