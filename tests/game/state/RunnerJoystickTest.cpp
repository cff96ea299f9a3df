// The runner's joystick is on screen only while the runner controls have a finger down.

#include "../game/GameWorld.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/state/RunnerState.h"
#include "game/state/StateMachine.h"

using engine::Vector2;

namespace {

struct Joystick : GameWorld {
    Game::State::StateMachine machine;
    engine::RectTransform* center = nullptr;
    engine::RectTransform* knob = nullptr;

    void SetUp() override {
        GameWorld::SetUp();
        engine::SceneObject& canvas = scene->CreateObject("Canvas");
        canvas.AddComponent<engine::Canvas>().scaleMode = engine::CanvasScaleMode::ConstantPixelSize;
        canvas.AddComponent<engine::RectTransform>();
        center = &scene->CreateObject("Center", &canvas).AddComponent<engine::RectTransform>();
        knob = &scene->CreateObject("Knob", &canvas).AddComponent<engine::RectTransform>();
        center->sceneObject().SetActive(false);
        knob->sceneObject().SetActive(false);
    }
    void Feed(const char* action, Vector2 p = Vector2(300, 300)) {
        engine::Input::BeginFrame();
        std::string a = action;
        if (a == "down") engine::Input::PointerDown(p);
        if (a == "up") engine::Input::PointerUp(p);
        engine::Input::EndFeed();
    }
    bool Shown() const { return center->sceneObject().activeSelf() || knob->sceneObject().activeSelf(); }
};

}  // namespace

TEST_F(Joystick, GoesWhenTheRunnerControlsAreLeftWithTheFingerDown) {
    Game::State::RunnerState runner(machine);
    runner.center = engine::Ref<engine::RectTransform>(center);
    runner.knob = engine::Ref<engine::RectTransform>(knob);
    runner.Enter();
    Feed("down");
    runner.LogicUpdate();
    EXPECT_TRUE(Shown());
    Feed("none");
    runner.LogicUpdate();
    EXPECT_TRUE(Shown());
    // The finger is still down when a bent section or the end of the level takes over, and is
    // lifted there, where the runner's touch-up rule never sees it.
    runner.Exit();
    EXPECT_FALSE(Shown());
    Feed("up");
    // Back in the runner controls with no finger down, nothing brings it back.
    runner.Enter();
    Feed("none");
    runner.LogicUpdate();
    EXPECT_FALSE(Shown());
    Feed("down");
    runner.LogicUpdate();
    EXPECT_TRUE(Shown());
}
