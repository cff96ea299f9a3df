/*
 * Emits one draw command per image and manages the image's own material. material() and
 * drawMaterial() both rely on OwnIsCurrent, so an outdated copy is skipped when drawing and
 * rebuilt when next asked for.
 */
#include "engine/ui/Image.h"

#include "engine/core/Field.h"
#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"
#include "engine/render/UIDrawList.h"

namespace engine {

bool Image::OwnIsCurrent() const {
    // A copy goes stale when the shared material is swapped after it was made.
    return own_ && (ownGiven_ || ownSource_ == sharedMaterial.get());
}

std::shared_ptr<Material> Image::material() {
    if (!OwnIsCurrent()) {
        own_ = sharedMaterial ? std::make_shared<Material>(*sharedMaterial) : std::make_shared<Material>("UI");
        if (sharedMaterial) own_->name = sharedMaterial->name + " (Instance)";
        // Recorded even when null: a material made without a shared one stays current until a
        // shared one is assigned.
        ownSource_ = sharedMaterial.get();
        ownGiven_ = false;
    }
    return own_;
}

void Image::SetMaterial(std::shared_ptr<Material> material) {
    own_ = std::move(material);
    // Passing null drops the own material, and drawing goes back to the shared one.
    ownGiven_ = own_ != nullptr;
}

std::shared_ptr<Material> Image::drawMaterial() const { return OwnIsCurrent() ? own_ : sharedMaterial; }

void Image::Draw(UIDrawList& list, const UIRect& r, float scale, Color tint) {
    UIDrawCommand cmd;
    cmd.min = r.min();
    cmd.max = r.max();
    cmd.color = color * tint;
    cmd.texture = sprite;
    // Without a sprite the command keeps its default uvRect.
    if (sprite) cmd.uvRect = uvRect;
    cmd.material = drawMaterial();
    list.commands.push_back(std::move(cmd));
}

void Image::Reflect(FieldVisitor& v) {
    Graphic::Reflect(v);
    v("sprite", sprite);
    v("uvRect", uvRect);
    v("material", sharedMaterial);
}

}  // namespace engine
