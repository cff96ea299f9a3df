/*
 * Exercises the game manager's level handling and camera framing, plus the one-instance rule of a
 * scene component. Tests that need levels first write JSON into the fixture's temporary resource
 * root and set the stored level number, then build a manager with StartGame and run one Frame, in
 * which start-up reads both. After that they call the manager's methods directly and inspect its
 * public fields. So the files and the stored number have to be in place before that first Frame.
 */
#include "GameWorld.h"

#include "engine/core/Field.h"
#include "engine/vcam/FollowOffsetBody.h"
#include "engine/vcam/TrackedOffsetAim.h"
#include "engine/vcam/VirtualCamera.h"
#include "game/GameManager.h"
#include "game/state/RunnerState.h"
#include "game/state/StartLevelState.h"
#include "game/state/StateMachine.h"
#include "sections/EndLevelGameplay.h"
#include "sections/GameplayBase.h"
#include "sections/RunGameplay.h"
#include "ui/HUD.h"

using engine::Vector3;
using Game::State::EndLevelReasonEnum;

namespace {

/// A game manager with `levels`, run to its start-up; sections come from the test's files.
GameManager& StartGame(engine::Scene& scene, std::vector<int> levels) {
    auto tmpl = engine::Scene::CreateTemplate("GameManager");
    auto& gm = static_cast<GameManager&>(engine::Scene::AddTemplateComponent(*tmpl, std::make_unique<GameManager>()));
    // The list is set on the template before Instantiate, so the live manager already has it when
    // its start-up runs. The reference returned is the instance's component, not this one.
    gm.levels = std::move(levels);
    return *scene.Instantiate(*tmpl).GetComponent<GameManager>();
}

// Builds the JSON of one object with one component: Section(2) gives an object named "S2" with a
// RunGameplay whose gameplayId is 2. The raw strings are cut open wherever a value goes in, which
// is why their quotes look unbalanced.
std::string Section(int id, const std::string& kind = "RunGameplay") {
    return R"({"name": "S)" + std::to_string(id) + R"(", "components": [{"type": ")" + kind + R"(", "gameplayId": )" +
           std::to_string(id) + "}]}";
}

}  // namespace

TEST_F(GameWorld, SecondSingletonIsLoggedAndNotRegistered) {
    engine::LogCapture log;
    HUD& first = scene->CreateObject("hud1").AddComponent<HUD>();
    HUD& second = scene->CreateObject("hud2").AddComponent<HUD>();
    EXPECT_EQ(log.Count("More than one singleton exists in the scene!"), 1);
    EXPECT_EQ(HUD::Instance(), &first);
    // Removing the rejected HUD must not clear the registration that belongs to the first one. The
    // Frame after each Destroy lets the removal happen before the check.
    engine::Destroy(second.sceneObject());
    Frame();
    EXPECT_EQ(HUD::Instance(), &first);
    engine::Destroy(first.sceneObject());
    Frame();
    EXPECT_FALSE(HUD::IsInitialized());
    EXPECT_EQ(HUD::Instance(), nullptr);
}

TEST_F(GameWorld, SectionsAreChainedByIdInLoaderOrderForEqualIds) {
    Write("LevelConfig/Level00004.json", R"({"LevelGameplay": "Runner"})");
    // Loader order is file-name order: ids 2, 0, 1, 1.
    Write("Levels/Level00004/A.json", Section(2));
    // Ids 2, 0, 1, 1 must come out as 0, 1, 1, 2. The two objects with id 1 have names of their
    // own, so the checks below can tell that C still stands before D, that is, that the sort is
    // stable.
    Write("Levels/Level00004/B.json", Section(0));
    Write("Levels/Level00004/C.json", R"({"name": "first1", "components": [{"type": "RunGameplay", "gameplayId": 1}]})");
    Write("Levels/Level00004/D.json", R"({"name": "second1", "components": [{"type": "RunGameplay", "gameplayId": 1}]})");
    // Has no gameplay component, so it is missing from the chain of 4 but still counts among the 5
    // objects to clean.
    Write("Levels/Level00004/E.json", R"({"name": "Scenery"})");
    GameManager& gm = StartGame(*scene, {4});
    Frame();
    ASSERT_EQ(gm.gameplay.size(), 4u);
    EXPECT_EQ(gm.gameplay[0]->gameplayId, 0);
    EXPECT_EQ(gm.gameplay[1]->name(), "first1");
    EXPECT_EQ(gm.gameplay[2]->name(), "second1");
    EXPECT_EQ(gm.gameplay[3]->gameplayId, 2);
    EXPECT_EQ(gm.currentGameplay.get(), gm.gameplay[0].get());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(gm.gameplay[i]->nextGameplay.get(), gm.gameplay[i + 1].get());
    EXPECT_FALSE(gm.gameplay[3]->nextGameplay);
    EXPECT_EQ(gm.objectsToClean.size(), 5u);
    EXPECT_TRUE(dynamic_cast<Game::State::RunnerState*>(gm.stateMachine()->currentState()) != nullptr);
    // Advancing past the last section leaves none, and a further advance does nothing.
    for (int i = 0; i < 5; ++i) gm.NextGameplay();
    // Four advances use up the four sections; the fifth is the one made with no current section.
    EXPECT_FALSE(gm.currentGameplay);
    gm.CleanLevel();
    Frame();
    EXPECT_TRUE(gm.objectsToClean.empty());
    EXPECT_EQ(scene->Find("Scenery"), nullptr);
}

TEST_F(GameWorld, LevelNumberWrapsAndIsStoredBeforeTheWrap) {
    for (int id : {3, 12, 7}) {
        std::string name = LevelConfig::ConfigName(id);
        Write("LevelConfig/" + name + ".json", R"({"LevelGameplay": "Runner"})");
        Write("Levels/" + name + "/S.json", Section(0));
    }
    // Index 2 of the three levels is the last one, id 7, so the next advance has to wrap.
    engine::Store::Instance().SetInt("levelNumber", 2);
    GameManager& gm = StartGame(*scene, {3, 12, 7});
    Frame();
    EXPECT_EQ(gm.levelNumber, 2);
    gm.OnMoveToNextLevel();
    // The store receives 3, the number before the wrap, while the manager goes on with 0, which is
    // level id 3.
    EXPECT_EQ(engine::Store::Instance().GetInt("levelNumber"), 3);
    EXPECT_EQ(gm.levelNumber, 0);
    EXPECT_EQ(gm.CurrentLevel()->resourcePath, "LevelConfig/Level00003");
    Frame();
    gm.ResetLevel();
    // After the reset the store holds the wrapped 0 in place of the 3 written above.
    EXPECT_EQ(engine::Store::Instance().GetInt("levelNumber"), 0);
    // An index already outside the list also comes back to the first level. With three levels, 6
    // mod 3 is 0 too, so this does not tell a remainder from a plain return to 0.
    gm.levelNumber = 5;
    gm.IncrementLevel();
    EXPECT_EQ(gm.levelNumber, 0);
    // The number is padded with zeros to five digits; a longer one is kept whole, not cut.
    EXPECT_EQ(LevelConfig::ConfigName(7), "Level00007");
    EXPECT_EQ(LevelConfig::ConfigName(123456), "Level123456");
}

TEST_F(GameWorld, FailedLevelStartsStayInTheStartState) {
    struct Case {
        const char* name;
        std::vector<int> levels;
        int stored;
    };
    // Level 2 has a config but only an object without gameplay, whereas level 9 has no files, so
    // the two fail at different points of the start.
    Write("LevelConfig/Level00002.json", R"({"LevelGameplay": "Runner"})");  // no sections
    Write("Levels/Level00002/Scenery.json", R"({"name": "Scenery"})");
    for (Case c : {Case{"missing config", {9}, 0}, Case{"no sections", {2}, 0}, Case{"empty list", {}, 0},
                   Case{"negative stored number", {9}, -4}}) {
        SCOPED_TRACE(c.name);
        engine::Store::Instance().SetInt("levelNumber", c.stored);
        GameManager& gm = StartGame(*scene, c.levels);
        Frame();
        EXPECT_TRUE(dynamic_cast<Game::State::StartLevelState*>(gm.stateMachine()->currentState()) != nullptr);
        EXPECT_FALSE(gm.currentGameplay);
        // A stored −4 must not survive as an index into the list.
        EXPECT_GE(gm.levelNumber, 0);
        // The manager is still used after Destroy, which relies on the object living until the
        // next frame removes it. That Frame also clears the scene for the next case.
        engine::Destroy(gm.sceneObject());
        gm.CleanLevel();
        Frame();
    }
}

TEST_F(GameWorld, VirtualCameraFramingPerReasonAndStageKind) {
    GameManager& gm = StartGame(*scene, {});
    auto& vcam = scene->CreateObject("vcam").AddComponent<engine::VirtualCamera>();
    gm.vcamera = engine::Ref<engine::VirtualCamera>(vcam);
    vcam.SetBody(std::make_unique<engine::FollowOffsetBody>());
    vcam.SetAim(std::make_unique<engine::TrackedOffsetAim>());
    // Both lambdas fetch the stage anew on each call and cast it unchecked, so they fit only while
    // the stage set above is in place. After the aim is set to null, only body() may be called.
    auto aim = [&] { return static_cast<engine::TrackedOffsetAim*>(vcam.aim())->trackedObjectOffset; };
    auto body = [&] { return static_cast<engine::FollowOffsetBody*>(vcam.body())->followOffset; };
    struct Row {
        EndLevelReasonEnum reason;
        Vector3 aim, body;
    };
    // The framing shared by the reasons without one of their own. The two bent reasons replace
    // only the aim; Success replaces both.
    const Vector3 general(0, 1.94f, 0), behind(1.25f, 4.91f, -10);
    for (Row r : {Row{EndLevelReasonEnum::BentGameplay, {0, 0.92f, 0}, behind},
                  Row{EndLevelReasonEnum::BentEndLevel, {0, 0.3f, 0.79f}, behind},
                  Row{EndLevelReasonEnum::Success, {-0.18f, 0.09f, -0.5f}, {3, 2.53f, 9.82f}},
                  Row{EndLevelReasonEnum::None, general, behind}, Row{EndLevelReasonEnum::Runner, general, behind},
                  Row{EndLevelReasonEnum::BentFalling, general, behind},
                  Row{EndLevelReasonEnum::MissingBentFalling, general, behind},
                  Row{EndLevelReasonEnum::Obstacle, general, behind},
                  Row{EndLevelReasonEnum::FallingHigh, general, behind}}) {
        SCOPED_TRACE(engine::EnumName(r.reason));
        // One camera serves all rows, so the None row right after Success also shows that the
        // general values are written again, not left as they were.
        gm.ChangeVirtualCamera(r.reason);
        EXPECT_TRUE(engine::Math::Equal(aim(), r.aim));
        EXPECT_TRUE(engine::Math::Equal(body(), r.body));
    }
    // Without an aim stage the body is still set.
    vcam.SetAim(nullptr);
    // The last row left the body at the shared offset, so the success offset read below can only
    // come from this call.
    gm.ChangeVirtualCamera(EndLevelReasonEnum::Success);
    EXPECT_TRUE(engine::Math::Equal(body(), Vector3(3, 2.53f, 9.82f)));
}
