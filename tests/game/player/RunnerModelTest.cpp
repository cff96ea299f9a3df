// The runner's actions live in its model file (written by tools/make_meshes); the player template
// instantiates that model, and its animator plays them on the model's bones.

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/ClipBinding.h"
#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "engine/render/SkinnedMeshRenderer.h"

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

    // The player is the model with the game's attach points added: the body follows the model's
    // own bone objects, and the points ride on them.
    Transform* body = player->transform().Find("Body");
    ASSERT_TRUE(body);
    const auto* skin = body->sceneObject().GetComponent<SkinnedMeshRenderer>();
    ASSERT_TRUE(skin);
    ASSERT_EQ(17u, skin->bones.size());
    EXPECT_EQ(player->transform().Find("Skeleton/Hips"), skin->rootBone.get());
    EXPECT_EQ(player->transform().Find("Skeleton/Hips/Spine/Chest/UpperArmR/ForeArmR"), skin->bones[9].get());
    EXPECT_EQ(Resources::Load<Material>("Materials/Skin"), skin->sharedMaterials.at(0)) << "the game's own materials replace the model's";
    for (const char* point : {"Skeleton/Hips/Spine/Chest/Neck/Head/HatPoint", "Skeleton/Hips/Spine/Chest/BackpackPoint",
                              "Skeleton/Hips/Spine/Chest/UpperArmL/ForeArmL/WristPointL",
                              "Skeleton/Hips/Spine/Chest/UpperArmR/ForeArmR/WristPointR"}) {
        EXPECT_TRUE(player->transform().Find(point)) << point;
    }
    Resources::SetRoot(saved);
}

}  // namespace
