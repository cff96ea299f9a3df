/*
 * Steps a turning, shrinking item through 30 frames at two frame lengths and compares its scale
 * and rotation with one fixed result.
 */
#include "../game/GameWorld.h"

#include "items/BadItem.h"

#include <cmath>

using engine::Vector3;

TEST_F(GameWorld, BadItemTurnsAndShrinksByFixedStepsPerFrame) {
    // The same 30 frames turn and shrink it equally, however long each frame lasts.
    for (float dt : {1.0f / 30.0f, 0.1f}) {
        SCOPED_TRACE(dt);
        engine::SceneObject& o = scene->CreateObject("Bad");
        o.AddComponent<BadItem>();
        for (int i = 0; i < 30; ++i) loop->Tick(dt);
        // Each frame multiplies the scale by 0.995, about 0.86 after 30 frames; the 15 degrees
        // below come to half a degree per frame.
        float expected = std::pow(0.995f, 30.0f);
        EXPECT_NEAR(o.transform().localScale().x, expected, 1e-5f);
        EXPECT_NEAR(o.transform().localScale().z, expected, 1e-5f);
        EXPECT_TRUE(engine::Math::Equal(o.transform().localRotation(), engine::Math::Euler(0, 15, 0)));
        engine::Destroy(o);
        loop->Tick(dt);
    }
}
