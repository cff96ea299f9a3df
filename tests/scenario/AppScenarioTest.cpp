#include "ScenarioRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

TEST(AppScenario, HeadlessRunOfTheMainSceneExitsCleanly) {
    ScenarioRun run;
    EXPECT_EQ(run.Run(30), 0) << run.output;
    EXPECT_NE(run.output.find("ran 30 frames"), std::string::npos) << run.output;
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
    int exitCode = -1;
    std::string out, errors;
};

Captured RunContort(const std::string& args, const std::filesystem::path& dir) {
    const std::string errFile = (dir / "stderr.txt").string();
    Captured c;
    FILE* pipe = ::popen((std::string(CONTORT_EXE) + " " + args + " 2>" + errFile).c_str(), "r");
    if (!pipe) return c;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) c.out.append(buf, n);
    const int status = ::pclose(pipe);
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
    EXPECT_EQ(nlohmann::json({{"ref", "Skeleton/Hips"}}), body["components"][0]["rootBone"]);
    EXPECT_EQ(17u, body["components"][0]["bones"].size());

    const Captured player = RunContort("--dump Templates/Player", run.dir);
    ASSERT_EQ(0, player.exitCode) << player.errors;
    EXPECT_EQ("Player", nlohmann::json::parse(player.out)["name"]);

    const Captured missing = RunContort("--dump Meshes/Nothing", run.dir);
    EXPECT_EQ(2, missing.exitCode);
    EXPECT_TRUE(missing.out.empty());
    EXPECT_EQ("contort: --dump: no template at \"Meshes/Nothing\"\n", missing.errors);
}
