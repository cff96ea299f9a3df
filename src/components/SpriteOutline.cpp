/*
 * Drives a sprite's outline through its material property block. Enabling looks up the renderer
 * and Update rewrites both values, so a changed colour shows on the next update; disabling writes
 * 0 to the switch.
 */
#include "components/SpriteOutline.h"

#include "engine/core/Field.h"
#include "engine/core/Log.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/SpriteRenderer.h"

void SpriteOutline::OnEnable() {
    spriteRenderer = engine::Ref<engine::SpriteRenderer>(GetComponent<engine::SpriteRenderer>());
    if (!spriteRenderer) engine::Log::Error("SpriteOutline: \"" + name() + "\" has no sprite renderer");
    UpdateOutline(true);
}

void SpriteOutline::OnDisable() { UpdateOutline(false); }

void SpriteOutline::Update() { UpdateOutline(true); }

void SpriteOutline::UpdateOutline(bool outline) {
    if (!spriteRenderer) return;
    engine::MaterialPropertyBlock block;
    // Fetched before it is changed, because the block is set back as a whole.
    spriteRenderer->GetPropertyBlock(block);
    block.SetFloat("_Outline", outline ? 1.0f : 0.0f);
    block.SetColor("_OutlineColor", color);
    spriteRenderer->SetPropertyBlock(block);
}

void SpriteOutline::Reflect(engine::FieldVisitor& v) {
    v("color", color);
    v("spriteRenderer", spriteRenderer);
}
