// Writes levels from their recipes: assets/Recipes/LevelNNNNN.json becomes
// LevelConfig/LevelNNNNN.json and the section templates of Levels/LevelNNNNN/.
// Usage: level_tool [--assets DIR] [--out DIR] [--png FILE] [--check] [RECIPE...]

#include "tools/level/LevelBuilder.h"
#include "tools/level/LevelPicture.h"
#include "tools/level/LevelRecipe.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Reads in binary so that --check compares the exact bytes. A file that cannot be opened gives an
// empty string, which is why the caller tests for existence first.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

/// The files a built level consists of, relative to the assets folder, with their text.
std::vector<std::pair<fs::path, std::string>> Files(const level::LevelRecipe& recipe, const level::BuiltLevel& built) {
    char name[32];
    std::snprintf(name, sizeof name, "Level%05d", recipe.id);
    std::vector<std::pair<fs::path, std::string>> files;
    // The config goes first and the files of the level folder follow; main relies on this order
    // when it takes the folder from entry 1. Recipe 12 gives LevelConfig/Level00012.json, then
    // entries under Levels/Level00012/.
    files.emplace_back(fs::path("LevelConfig") / (std::string(name) + ".json"), level::LevelBuilder::Text(built.config));
    for (const auto& [file, json] : built.files)
        files.emplace_back(fs::path("Levels") / name / file, level::LevelBuilder::Text(json));
    return files;
}

/// Generated files in a level folder: its sections and its contortionist. Anything else there
/// (a designer's hand-made decoration) is left alone.
bool Generated(const fs::path& file) {
    // rfind with position 0 matches only at the start of the name, so MySection.json does not
    // count as generated.
    const std::string n = file.filename().string();
    return n == "Contortionist.json" || (n.rfind("Section", 0) == 0 && file.extension() == ".json");
}

}  // namespace

// Exit codes: 0 when all went well, 1 when --check found differences, 2 when a recipe failed or
// the options do not fit together. Command-line parse errors return the code CLI11 chooses.
int main(int argc, char** argv) {
    CLI::App app{"Writes each level's config and sections from its recipe (assets/Recipes/LevelNNNNN.json).\n"
                 "With no recipe named, every recipe of the assets folder."};
    std::string assets = CONTORT_DEFAULT_ASSETS;
    std::string out;
    std::string png;
    bool check = false;
    std::vector<std::string> recipes;
    app.add_option("--assets", assets, "Assets folder holding Recipes/ (default: the checkout's)");
    app.add_option("--out", out, "Where LevelConfig/ and Levels/ are written (default: the assets folder)");
    app.add_option("--png", png, "Also draw the (one) level top-down into this PNG file");
    app.add_flag("--check", check, "Write nothing; exit 1 when a committed file differs from its recipe's output");
    app.add_option("recipes", recipes, "Recipe files (default: all of <assets>/Recipes)");
    CLI11_PARSE(app, argc, argv);
    if (out.empty()) out = assets;
    if (recipes.empty()) {
        const fs::path dir = fs::path(assets) / "Recipes";
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir, ec))
            if (e.path().extension() == ".json") recipes.push_back(e.path().string());
        // When the folder cannot be opened, the iterator starts at its end and the loop above does
        // nothing, so the error shows up here.
        if (ec) {
            std::cerr << "level_tool: " << dir.string() << ": cannot be listed (" << ec.message() << ")\n";
            return 2;
        }
        // Directory order is unspecified; sorting makes the levels run and report in the same
        // order each time.
        std::sort(recipes.begin(), recipes.end());
    }
    // Each recipe would draw over the same PNG. The test comes after the list is filled, so a
    // Recipes folder holding a single recipe also passes.
    if (!png.empty() && recipes.size() != 1) {
        std::cerr << "level_tool: --png draws one level; name one recipe\n";
        return 2;
    }
    // Summed over all recipes, so --check reports each difference before it fails. It stays 0 when
    // writing.
    int differences = 0;
    for (const std::string& file : recipes) {
        try {
            const level::LevelRecipe recipe = level::LevelRecipe::Load(file);
            // Loading and building come before any file is touched, so a recipe that throws here
            // leaves the level's existing files as they were.
            const level::BuiltLevel built = level::LevelBuilder().Build(recipe, file);
            const auto files = Files(recipe, built);
            const fs::path levelDir = fs::path(out) / files[1].first.parent_path();
            if (check) {
                for (const auto& [rel, text] : files)
                    if (!fs::exists(fs::path(out) / rel) || ReadAll(fs::path(out) / rel) != text) {
                        std::cout << (fs::path(out) / rel).string() << ": differs from " << file << "\n";
                        ++differences;
                    }
                // The loop above finds missing and changed files; this one finds extra ones, such
                // as a section left behind after the recipe got shorter. If the folder does not
                // exist, there is nothing to iterate, and its missing files have been counted
                // already.
                std::error_code ec;
                for (const auto& e : fs::directory_iterator(levelDir, ec))
                    if (Generated(e.path()) &&
                        std::none_of(files.begin(), files.end(), [&](const auto& f) { return fs::path(out) / f.first == e.path(); })) {
                        std::cout << e.path().string() << ": not made by " << file << "\n";
                        ++differences;
                    }
            } else {
                // Sections left over from an older, longer version of the level would still load.
                std::error_code ec;
                // Only names that Generated accepts are removed, so hand-made files in the folder
                // survive a rebuild. A folder that does not exist yet just gives no entries.
                for (const auto& e : fs::directory_iterator(levelDir, ec))
                    if (Generated(e.path())) fs::remove(e.path());
                for (const auto& [rel, text] : files) {
                    const fs::path p = fs::path(out) / rel;
                    fs::create_directories(p.parent_path());
                    // Binary mode keeps line endings as built, so a later --check finds the same
                    // bytes on every platform.
                    std::ofstream o(p, std::ios::binary);
                    o << text;
                    if (!o) throw std::runtime_error(p.string() + ": cannot be written");
                }
                std::printf("%s: %zu files, %.0f s\n", file.c_str(), files.size(), built.plan.seconds);
            }
            if (!png.empty()) level::LevelPicture::Write(built.plan, png);
        } catch (const std::exception& e) {
            // The first failure ends the whole run: later recipes are not processed, and levels
            // already written stay on disk.
            std::cerr << "level_tool: " << e.what() << "\n";
            return 2;
        }
    }
    return differences == 0 ? 0 : 1;
}
