// Items in the shipped runner levels: the real game run in-process through each level's winning
// script, its scene read at the frame the last bent section takes over.

#include "engine/app/App.h"
#include "engine/app/AppOptions.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/store/Store.h"
#include "curves/ContortAlong.h"
#include "game/ContortGame.h"
#include "game/GameManager.h"
#include "items/BadItem.h"
#include "items/Cutter.h"
#include "items/GoodItem.h"
#include "player/PlayerController.h"
#include "sections/BentGameplay.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

const ContortGame kGame;

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kHere = fs::path(CONTORT_TESTS_DIR) / "scenario";
const fs::path kAssets = CONTORT_DEFAULT_ASSETS;

/// Store folders of this process, each its own (ctest runs the cases side by side as separate
/// processes), removed when the process ends.
struct DataFolders {
    std::vector<fs::path> made;
    ~DataFolders() {
        std::error_code ignored;
        for (const fs::path& folder : made) fs::remove_all(folder, ignored);
    }
    fs::path Make(int levelIndex) {
        const fs::path folder = fs::temp_directory_path() / ("contort-items-" + std::to_string(::getpid()) + "-" +
                                                             std::to_string(made.size()) + "-" +
                                                             std::to_string(levelIndex));
        fs::remove_all(folder);
        made.push_back(folder);
        return folder;
    }
} dataFolders;

/// The game headless on the shipped assets, at the level `levelIndex` of the main scene's list.
std::unique_ptr<engine::App> StartGame(const fs::path& script, int levelIndex) {
    const fs::path data = dataFolders.Make(levelIndex);
    if (levelIndex > 0) engine::Store(data).SetInt("levelNumber", levelIndex);
    engine::AppOptions options;
    options.headless = true;
    options.dataDir = data.string();
    options.input = script.string();
    auto app = std::make_unique<engine::App>(kGame);
    if (app->Init(options) != 0) return nullptr;
    return app;
}

/// Ticks until the last bent section of the level has taken over; null if it never does.
BentGameplay* PlayToLastBentSection(engine::App& app, int maxFrames) {
    for (int f = 0; f < maxFrames && !app.finished(); ++f) {
        app.Tick();
        for (BentGameplay* b : app.scene().FindObjectsOfType<BentGameplay>())
            if (b->isPlay && b->IsLastBentGameplay()) return b;
    }
    return nullptr;
}

/// Bone names of the runner's worn items, in the order they were put on.
std::vector<std::string> WornOn(const PlayerController& player) {
    std::vector<std::string> bones;
    for (const auto& item : player.attachedItems) {
        engine::Transform* parent = item ? item->transform().parent() : nullptr;
        bones.push_back(parent ? parent->sceneObject().name : "");
    }
    return bones;
}

TEST(ItemsScenario, TheFirstLevelsHatIsWornAndTwoPolePartsMakeTheLastPoleHalfLength) {
    auto app = StartGame(kAssets / "Input/FirstLevel.ndjson", 0);
    ASSERT_TRUE(app);
    BentGameplay* last = PlayToLastBentSection(*app, 700);
    ASSERT_NE(last, nullptr) << "the last bent section never started";
    PlayerController* player = GameManager::Player();
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(player->attachedItems.size(), 1u);
    ASSERT_TRUE(player->attachedItems[0]);
    EXPECT_EQ(WornOn(*player), std::vector<std::string>{"HatPoint"});
    GoodItem* worn = player->attachedItems[0]->GetComponent<GoodItem>();
    ASSERT_NE(worn, nullptr);
    EXPECT_EQ(worn->attachBone, "HatPoint");
    // Two pole parts on top of the one the player starts with: 3 of 6.
    EXPECT_FLOAT_EQ(player->numOfPoleCollected, 3.0f);
    ASSERT_TRUE(last->pole);
    EXPECT_FLOAT_EQ(last->pole->transform().localScale().y, 0.5f);
    // The two harmful-looking items beside the first stretch have been shrinking since the level
    // began, both by the same amount.
    const std::vector<BadItem*> bad = app->scene().FindObjectsOfType<BadItem>();
    ASSERT_EQ(bad.size(), 2u);
    const float scale = bad[0]->transform().localScale().x;
    EXPECT_GT(scale, 0.0f);
    EXPECT_LT(scale, 0.5f);
    EXPECT_FLOAT_EQ(bad[1]->transform().localScale().x, scale);
}

/// What a level's files put on the route before its last bent section.
struct LevelItems {
    std::vector<std::string> bones;  // by z, the order the runner meets them
    int poleParts = 0;
};

LevelItems ItemsOf(int levelNumber) {
    const std::map<std::string, std::string> boneOf = {
        {"Templates/Hat", "HatPoint"}, {"Templates/Wristband", "WristPointL"}, {"Templates/Backpack", "BackpackPoint"}};
    char folder[32];
    std::snprintf(folder, sizeof folder, "Levels/Level%05d", levelNumber);
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(kAssets / folder))
        if (e.path().filename().string().rfind("Section", 0) == 0) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::vector<json> sections;
    std::size_t lastBent = 0;
    for (const fs::path& f : files) {
        sections.push_back(json::parse(std::ifstream(f)));
        for (const json& c : sections.back().value("components", json::array()))
            if (c.value("type", "") == "BentGameplay") lastBent = sections.size() - 1;
    }
    std::vector<std::pair<float, std::string>> pickups;
    LevelItems items;
    for (std::size_t i = 0; i < lastBent; ++i)
        for (const json& child : sections[i].value("children", json::array())) {
            const std::string t = child.value("template", "");
            if (t == "Templates/PolePart") ++items.poleParts;
            if (auto b = boneOf.find(t); b != boneOf.end()) pickups.emplace_back(child["position"][2].get<float>(), b->second);
        }
    std::sort(pickups.begin(), pickups.end());
    for (auto& p : pickups) items.bones.push_back(p.second);
    return items;
}

TEST(ItemsScenario, EveryRunnerLevelsScriptWearsItsPickupsAndCarriesItsPolePartsToTheLastBentSection) {
    struct Case {
        int level;  // file number
        int index;  // its place in the main scene's list
        int frames;
    };
    for (Case c : {Case{1, 0, 700}, Case{2, 1, 700}, Case{4, 2, 1000}, Case{5, 3, 1100}, Case{6, 4, 1400}}) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        const LevelItems expected = ItemsOf(c.level);
        EXPECT_FALSE(expected.bones.empty());
        EXPECT_GE(expected.poleParts, 2);
        char script[32];
        std::snprintf(script, sizeof script, "Level%05d.ndjson", c.level);
        auto app = StartGame(c.level == 1 ? kAssets / "Input/FirstLevel.ndjson" : kHere / "scripts" / script, c.index);
        ASSERT_TRUE(app);
        BentGameplay* last = PlayToLastBentSection(*app, c.frames);
        ASSERT_NE(last, nullptr) << "the last bent section never started";
        PlayerController* player = GameManager::Player();
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(WornOn(*player), expected.bones);
        ASSERT_TRUE(last->pole);
        EXPECT_FLOAT_EQ(last->pole->transform().localScale().y, (1.0f + static_cast<float>(expected.poleParts)) / 6.0f);
    }
}

TEST(ItemsScenario, TheFirstBentSectionsBladesFellAContortionistThatLeansTooFarButNotOneThatKeepsItsBalance) {
    // The first level's script keeps the rate within about ±0.01 of the balance point; held
    // further over, the collision object on that side rises into the blade above it.
    struct Case {
        float rate;  // held every frame of the section
        const char* blade;
    };
    for (Case c : {Case{0.85f, "RightCutter"}, Case{0.96f, "LeftCutter"}, Case{0.905f, nullptr}}) {
        SCOPED_TRACE("rate " + std::to_string(c.rate));
        auto app = StartGame(kAssets / "Input/FirstLevel.ndjson", 0);
        ASSERT_TRUE(app);
        BentGameplay* bent = nullptr;
        for (int f = 0; f < 300 && !bent; ++f) {
            app->Tick();
            for (BentGameplay* b : app->scene().FindObjectsOfType<BentGameplay>())
                if (b->isPlay) bent = b;
        }
        ASSERT_NE(bent, nullptr);
        ASSERT_TRUE(bent->spline);
        ContortAlong& contortion = *bent->spline;
        for (int f = 0; f < 150 && !contortion.falling; ++f) {
            contortion.SetRateValue(c.rate);
            app->Tick();
        }
        std::vector<std::string> cut;
        for (Cutter* cutter : app->scene().FindObjectsOfType<Cutter>(true))
            if (cutter->alreadyCut) cut.push_back(cutter->sceneObject().name);
        if (c.blade) {
            EXPECT_TRUE(contortion.falling);
            EXPECT_EQ(cut, std::vector<std::string>{c.blade});
        } else {
            EXPECT_FALSE(contortion.falling);
            EXPECT_TRUE(cut.empty());
        }
    }
}

}  // namespace
