/*
 * Checks that a SpriteOutline writes its state into the sprite's property block and leaves another
 * override there alone. SetUp stores a _Glow value before adding the outline, so a write that
 * replaced the whole block would lose it. The tests change the outline, run frames where a write
 * is due and read the block back.
 */
#include "game/game/GameWorld.h"

#include "components/SpriteOutline.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/SpriteRenderer.h"

using engine::Color;

namespace {

class SpriteOutlineTest : public GameWorld {
protected:
    void SetUp() override {
        GameWorld::SetUp();
        engine::SceneObject& o = scene->CreateObject("Marker");
        sprite = &o.AddComponent<engine::SpriteRenderer>();
        engine::MaterialPropertyBlock block;
        block.SetFloat("_Glow", 2.0f);  // another override the outline must keep
        sprite->SetPropertyBlock(block);
        outline = &o.AddComponent<SpriteOutline>();
    }
    // The default of -1 tells a missing value from the 0 and 1 written for off and on.
    float Outline() const { return sprite->propertyBlock().GetFloat("_Outline", -1.0f); }
    engine::SpriteRenderer* sprite = nullptr;
    SpriteOutline* outline = nullptr;
};

TEST_F(SpriteOutlineTest, EnabledOutlineFollowsTheColourEveryFrame) {
    EXPECT_EQ(outline->color, Color(1.0f));
    EXPECT_EQ(outline->spriteRenderer.get(), sprite);
    EXPECT_EQ(Outline(), 1.0f);
    outline->color = Color(1, 0, 1, 1);
    Frame();
    EXPECT_EQ(sprite->propertyBlock().GetColor("_OutlineColor"), Color(1, 0, 1, 1));
    EXPECT_EQ(sprite->propertyBlock().GetFloat("_Glow"), 2.0f);
}

TEST_F(SpriteOutlineTest, DisablingWritesOffOnceAndEnablingWritesOn) {
    Frame();
    outline->SetEnabled(false);
    EXPECT_EQ(Outline(), 0.0f);
    // Nothing more is written while disabled: a value put there stays.
    engine::MaterialPropertyBlock block;
    // Starts from the current block, so that putting 7 into _Outline keeps _Glow for the last
    // check.
    sprite->GetPropertyBlock(block);
    block.SetFloat("_Outline", 7.0f);
    sprite->SetPropertyBlock(block);
    Frames(3);
    EXPECT_EQ(Outline(), 7.0f);
    outline->SetEnabled(true);
    EXPECT_EQ(Outline(), 1.0f);
    EXPECT_EQ(sprite->propertyBlock().GetFloat("_Glow"), 2.0f);
}

}  // namespace
