/*
 * Loads the decor template, instantiates it and first checks that its references lead to real
 * objects. It then steps frames until the follower has gone round its path and compares the
 * outline's settings with what its renderer was given. Log lines are gathered from before the load
 * to the end, so an error at any stage fails the test.
 */
#include "game/game/GameWorld.h"

#include "components/PathFollower.h"
#include "components/SpriteOutline.h"
#include "engine/core/Transform.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"

#include <glm/geometric.hpp>

// The runner level's decor, read from the shipped level data: the circling diamond and the marker.
TEST_F(GameWorld, LevelDecorCirclesItsDiamondAndOutlinesItsMarker) {
    engine::Resources::SetRoot(CONTORT_DEFAULT_ASSETS);
    engine::LogCapture log;
    engine::SceneObject* decorTemplate = engine::Resources::LoadTemplate("Levels/Level00002/Decor");
    ASSERT_NE(decorTemplate, nullptr);
    engine::SceneObject& decor = engine::Instantiate(*decorTemplate);

    PathFollower* follower = decor.GetComponentInChildren<PathFollower>();
    ASSERT_NE(follower, nullptr);
    ASSERT_TRUE(follower->pathParent);
    EXPECT_GE(follower->pathParent->childCount(), 3);
    EXPECT_EQ(&follower->pathParent->sceneObject(), decor.Find("DiamondPath"));

    SpriteOutline* outline = decor.GetComponentInChildren<SpriteOutline>();
    ASSERT_NE(outline, nullptr);
    ASSERT_TRUE(outline->spriteRenderer);
    ASSERT_TRUE(outline->spriteRenderer->sprite);
    EXPECT_TRUE(outline->spriteRenderer->sprite->texture);

    // Once round the loop and a little more: every way point is visited in turn.
    int changes = 0;
    int last = follower->index;
    // With 3 way points this stops after 4 changes, one more than a full round, so the wrap from
    // the last to the first is included. The limit of 600 frames makes a stuck follower fail below
    // instead of looping forever.
    for (int i = 0; i < 600 && changes <= follower->pathParent->childCount(); ++i) {
        Frame();
        if (follower->index != last) {
            EXPECT_EQ(follower->index, (last + 1) % follower->pathParent->childCount());
            last = follower->index;
            ++changes;
        }
    }
    EXPECT_GT(changes, follower->pathParent->childCount());
    // Checked after the frames, once the component has had its updates.
    EXPECT_EQ(outline->spriteRenderer->propertyBlock().GetFloat("_Outline"), 1.0f);
    EXPECT_EQ(outline->spriteRenderer->propertyBlock().GetColor("_OutlineColor"), outline->color);
    for (const auto& line : log.lines) EXPECT_NE(line.level, engine::LogLevel::Error) << line.text;
}
