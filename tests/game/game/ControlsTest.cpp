#include "GameWorld.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/GameManager.h"
#include "game/state/HideNSeekState.h"
#include "game/state/RunnerState.h"
#include "game/state/StateMachine.h"

using engine::Vector2;
using engine::Vector3;

namespace {

struct ControlsWorld : GameWorld {
    Game::State::StateMachine machine;
    engine::RectTransform* center = nullptr;
    engine::RectTransform* knob = nullptr;

    void SetUp() override {
        GameWorld::SetUp();
        engine::SceneObject& canvas = scene->CreateObject("Canvas");
        canvas.AddComponent<engine::Canvas>().scaleMode = engine::CanvasScaleMode::ConstantPixelSize;
        canvas.AddComponent<engine::RectTransform>();
        center = &scene->CreateObject("Center", &canvas).AddComponent<engine::RectTransform>();
        center->sizeDelta = Vector2(20, 20);
        knob = &scene->CreateObject("Knob", &canvas).AddComponent<engine::RectTransform>();
    }

    /// One frame of pointer input, then the state's logic.
    template <class S>
    void Step(S& state, const char* action, Vector2 p) {
        Feed(action, p);
        state.LogicUpdate();
    }
    void Feed(const char* action, Vector2 p) {
        engine::Input::BeginFrame();
        std::string a = action;
        if (a == "down") engine::Input::PointerDown(p);
        if (a == "move") engine::Input::PointerMove(p);
        if (a == "up") engine::Input::PointerUp(p);
        engine::Input::EndFeed();
    }
};

}  // namespace

TEST_F(ControlsWorld, JoystickClampsTheKnobAndTheBaseTrailsTheFinger) {
    Game::State::RunnerState runner(machine);
    runner.center = engine::Ref<engine::RectTransform>(center);
    runner.knob = engine::Ref<engine::RectTransform>(knob);
    EXPECT_FLOAT_EQ(runner.range, 5.0f);
    Step(runner, "down", Vector2(300, 300));
    EXPECT_TRUE(runner.startRunning);
    EXPECT_TRUE(engine::Math::Equal(center->position(), Vector3(300, 300, 0)));
    // Inside R = 20 × 5: the knob sits under the finger, the base stays.
    Step(runner, "move", Vector2(360, 360));
    EXPECT_TRUE(engine::Math::Equal(knob->position(), Vector3(360, 360, 0)));
    EXPECT_TRUE(engine::Math::Equal(center->position(), Vector3(300, 300, 0)));
    EXPECT_NEAR(runner.direction.x, 0.70710677f, 1e-5f);
    // Far right: the knob stops at R = 100 from the base, the base moves by the finger-to-knob
    // difference, and that frame's direction comes from the knob and the moved base.
    Step(runner, "move", Vector2(700, 300));
    EXPECT_TRUE(engine::Math::Equal(knob->position(), Vector3(400, 300, 0)));
    EXPECT_TRUE(engine::Math::Equal(center->position(), Vector3(600, 300, 0)));
    EXPECT_LT(runner.direction.x, -0.99f);
    // Held there, the base trails the finger at R and steering points at the finger.
    Step(runner, "none", Vector2(0));
    EXPECT_TRUE(engine::Math::Equal(knob->position(), Vector3(700, 300, 0)));
    EXPECT_GT(runner.direction.x, 0.99f);
    // Coming back left keeps steering right until the finger crosses the base.
    float baseX = center->position().x;
    Step(runner, "move", Vector2(baseX + 10, 300));
    EXPECT_GT(runner.direction.x, 0.0f);
    Step(runner, "move", Vector2(baseX - 10, 300));
    EXPECT_LT(runner.direction.x, 0.0f);
    // Lifting clears the direction but keeps running.
    Step(runner, "up", Vector2(baseX - 10, 300));
    Step(runner, "none", Vector2(0));
    EXPECT_EQ(runner.direction, Vector2(0));
    EXPECT_TRUE(runner.startRunning);
}

TEST_F(ControlsWorld, DragOffsetHasAOnePixelDeadZone) {
    Game::State::HideNSeekState hide(machine);
    struct Row {
        Vector2 to;
        Vector2 expected;
    };
    for (Row r : {Row{{100, 100}, {0, 0}}, Row{{100.5f, 100}, {0.5f, 0}}, Row{{101, 100}, {1, 0}},
                  Row{{200, 200}, {0.70710677f, 0.70710677f}}}) {
        hide.Reset();
        engine::Input::Reset();
        // Without a player the state's own step does nothing; drive the drag directly.
        Feed("down", Vector2(100, 100));
        hide.InputController();
        Feed("move", r.to);
        Vector2 v = hide.InputController();
        EXPECT_NEAR(v.x, r.expected.x, 1e-5f);
        EXPECT_NEAR(v.y, r.expected.y, 1e-5f);
        Feed("up", r.to);
        hide.InputController();
        EXPECT_EQ(hide.pointPosition, Vector2(0));
        EXPECT_TRUE(hide.firstTouch);
    }
}

TEST_F(ControlsWorld, SteeringEndsWhenTheRunnerStateIsLeft) {
    // A finger that steers into a bent section and is lifted there (or a level left by Retry)
    // must leave no steering behind for the next visit of the runner state.
    Game::State::RunnerState runner(machine);
    Game::State::HideNSeekState other(machine);
    runner.center = engine::Ref<engine::RectTransform>(center);
    runner.knob = engine::Ref<engine::RectTransform>(knob);
    machine.Initialize(runner);
    Step(runner, "down", Vector2(300, 300));
    Step(runner, "move", Vector2(360, 300));
    ASSERT_GT(runner.direction.x, 0.99f);
    machine.ChangeState(other);
    Feed("up", Vector2(360, 300));
    Feed("none", Vector2(0));
    machine.ChangeState(runner);
    Step(runner, "none", Vector2(0));
    EXPECT_EQ(runner.direction, Vector2(0));
}
