/*
 * Builds a shell command for the game, runs it to its end and turns the trace it leaves into JSON
 * events that tests can search. Setup calls only write files into the scratch folder or set
 * members, so they must come before Run, which reads them when it puts the command line together.
 * The searches work on the events of the latest run and launch nothing.
 */
#include "ScenarioRun.h"

#include "engine/store/Store.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/wait.h>

namespace fs = std::filesystem;

ScenarioRun::ScenarioRun() {
    std::random_device rd;
    dir = fs::temp_directory_path() / ("contort-scenario-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir / "data");
}

ScenarioRun::~ScenarioRun() {
    // HasFailure covers the whole current test so far, so a failure outside this run also keeps
    // its folder.
    if (!::testing::Test::HasFailure()) {
        std::error_code ec;
        fs::remove_all(dir, ec);
    } else {
        std::fprintf(stderr, "scenario files kept in %s\n", dir.c_str());
    }
}

void ScenarioRun::UseAssetsCopy() {
    fs::path copy = dir / "assets";
    fs::copy(CONTORT_DEFAULT_ASSETS, copy, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    assets = copy.string();
}

void ScenarioRun::WriteAsset(const std::string& relativePath, const std::string& text) {
    // UseAssetsCopy has to come first: with `assets` empty this path would be relative to the
    // working directory.
    fs::path p = fs::path(assets) / relativePath;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

nlohmann::json ScenarioRun::LoadScene() const {
    std::ifstream in(fs::path(assets) / "Scenes/Main.json");
    return nlohmann::json::parse(in);
}

void ScenarioRun::SaveScene(const nlohmann::json& scene) { WriteAsset("Scenes/Main.json", scene.dump(1)); }

void ScenarioRun::SeedStore(const std::vector<std::pair<std::string, int>>& values) {
    engine::Store store(dir / "data");
    for (auto& [k, v] : values) store.SetInt(k, v);
}

void ScenarioRun::Script(const std::vector<nlohmann::json>& lines) {
    std::ofstream out(dir / "input.ndjson");
    for (auto& l : lines) out << l.dump() << "\n";
    hasScript_ = true;
}

namespace {
// Single quotes stop the shell from expanding anything. A quote inside closes the string, adds an
// escaped quote and reopens it: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}
}  // namespace

int ScenarioRun::Run(int frames) {
    const fs::path trace = tracePath.empty() ? dir / "trace.ndjson" : fs::path(tracePath);
    std::string cmd = Quote(CONTORT_EXE) + " --headless --frames " + std::to_string(frames) + " --data-dir " +
                      Quote((dir / "data").string()) + " --trace " + Quote(trace.string());
    if (!assets.empty()) cmd += " --assets " + Quote(assets);
    if (hasScript_) cmd += " --input " + Quote((dir / "input.ndjson").string());
    for (auto& a : extraArgs) cmd += " " + Quote(a);
    // Joins stderr to stdout, since popen reads only stdout and tests look for error messages in
    // `output`.
    cmd += " 2>&1";
    output.clear();
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return exitCode = -1;
    std::array<char, 4096> buf;
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe)) output.append(buf.data(), n);
    int status = pclose(pipe);
    // A child ended by a signal has no exit status and gives -1, as a failed popen does.
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Cleared before the early return below, so a run without a readable trace shows no events
    // from an earlier one.
    events.clear();
    if (!fs::is_regular_file(trace)) return exitCode;  // a device (/dev/full) has nothing to read back
    std::ifstream in(trace);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        // With exceptions off, a malformed line becomes a discarded value instead of throwing;
        // FindAll passes over it.
        events.push_back(nlohmann::json::parse(line, nullptr, false));
    }
    return exitCode;
}

std::vector<nlohmann::json> ScenarioRun::OfType(const std::string& type) const { return FindAll(type); }

std::vector<nlohmann::json> ScenarioRun::FindAll(const std::string& type, const nlohmann::json& fields) const {
    std::vector<nlohmann::json> out;
    for (auto& e : events) {
        // The object check comes first because value() throws on anything else.
        if (!e.is_object() || e.value("type", "") != type) continue;
        bool match = true;
        // Fields must be equal, extra ones in the event are ignored, and an empty `fields` matches
        // every event of the type.
        for (auto it = fields.begin(); it != fields.end(); ++it)
            if (!e.contains(it.key()) || e[it.key()] != it.value()) match = false;
        if (match) out.push_back(e);
    }
    return out;
}

nlohmann::json ScenarioRun::Find(const std::string& type, const nlohmann::json& fields) const {
    auto all = FindAll(type, fields);
    return all.empty() ? nlohmann::json() : all.front();
}

std::vector<std::string> ScenarioRun::States() const {
    std::vector<std::string> out;
    for (auto& e : OfType("state")) out.push_back(e.value("to", ""));
    return out;
}
