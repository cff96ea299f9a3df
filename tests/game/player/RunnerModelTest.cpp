// The runner's actions live in its model file (written by tools/make_meshes); the player's
// animator plays them on the player template's own bones.

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/ClipBinding.h"
#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

TEST(RunnerModelTest, ThePlayersActionsComeFromTheRunnerModelAndFindEveryBone) {
    const std::string saved = Resources::root();
    Resources::SetRoot(CONTORT_DEFAULT_ASSETS);
    LogCapture log;
    auto controller = Resources::Load<AnimatorController>("Animations/Player");
    ASSERT_TRUE(controller);
    SceneObject* player = Resources::LoadTemplate("Templates/Player");
    ASSERT_TRUE(player);
    for (const AnimatorState& state : controller->states) {
        ASSERT_TRUE(state.clip) << state.name;
        EXPECT_EQ(0u, state.clipPath.rfind("Meshes/Runner#", 0)) << state.clipPath;
        EXPECT_FALSE(state.clip->curves.empty()) << state.name;
        ClipBinding binding;
        binding.Bind(state.clip, player->transform(), state.name);
    }
    for (const auto& line : log.lines) ADD_FAILURE() << line.text;
    Resources::SetRoot(saved);
}

}  // namespace
