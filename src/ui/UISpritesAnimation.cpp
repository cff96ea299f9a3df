/*
 * Cycles a UI image through its sprites, advancing by at most one sprite per frame.
 */
#include "ui/UISpritesAnimation.h"

#include "engine/core/Field.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Image.h"

void UISpritesAnimation::OnStart() { image = engine::Ref<engine::Image>(GetComponent<engine::Image>()); }

void UISpritesAnimation::Update() {
    timer += engine::Time::deltaTime;
    // Must come before the division and the modulo by the sprite count.
    if (sprites.empty()) return;
    // Four sprites and a duration of 1 give each 0.25 seconds.
    if (timer >= duration / static_cast<float>(sprites.size())) {
        timer = 0.0f;
        if (image) image->sprite = sprites[index_];
        index_ = (index_ + 1) % static_cast<int>(sprites.size());
    }
}

void UISpritesAnimation::Reflect(engine::FieldVisitor& v) {
    v("duration", duration);
    v("sprites", sprites);
}
