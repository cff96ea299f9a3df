/*
 * Keeps a renderer's material list, copies shared materials on request and enters the renderer in
 * its render world while it is enabled. The list and `own_` work together: a slot whose material
 * is in `own_` is handed out as it is, and another is copied first. Setters that give materials to
 * this renderer register them in `own_`, replace the list, then prune.
 */
#include "engine/render/Renderer.h"

#include "engine/core/Field.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Material.h"
#include "engine/render/RenderWorld.h"

#include <algorithm>

namespace engine {

std::shared_ptr<Material> Renderer::sharedMaterial() const {
    return sharedMaterials.empty() ? nullptr : sharedMaterials.front();
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> m) {
    if (sharedMaterials.empty()) {
        sharedMaterials.push_back(std::move(m));
    } else {
        sharedMaterials.front() = std::move(m);
    }
}

// Does not compare the counts itself, so the caller must have found the shortage first.
void Renderer::ReportMissingMaterials() {
    if (reportedMissing_) return;
    reportedMissing_ = true;
    Log::Info("warning: " + typeName() + " on \"" + sceneObject().Path() + "\": " + std::to_string(sharedMaterials.size()) +
              " materials for " + std::to_string(subMeshCount()) + " sub-meshes; the others are drawn with the default material");
}

bool Renderer::IsOwn(const Material* m) const {
    return std::any_of(own_.begin(), own_.end(), [m](const auto& o) { return o.get() == m; });
}

// An asset in two slots yields two separate copies, because the second slot still holds the asset
// when its turn comes. `index` must be within the list.
std::shared_ptr<Material> Renderer::OwnCopy(std::size_t index) {
    std::shared_ptr<Material>& slot = sharedMaterials[index];
    if (!slot || IsOwn(slot.get())) return slot;
    auto copy = std::make_shared<Material>(*slot);
    copy->name = slot->name + " (Instance)";
    // The copy is no longer the asset that was loaded from that path.
    copy->resourcePath.clear();
    own_.push_back(copy);
    slot = copy;
    return copy;
}

std::shared_ptr<Material> Renderer::material() {
    if (sharedMaterials.empty()) return nullptr;
    return OwnCopy(0);
}

void Renderer::SetMaterial(std::shared_ptr<Material> m) {
    if (m && !IsOwn(m.get())) own_.push_back(m);
    SetSharedMaterial(std::move(m));
    // Pruning must follow the replacement; before it, the new material would not be in the list
    // yet and would lose its ownership mark.
    PruneOwn();
}

const std::vector<std::shared_ptr<Material>>& Renderer::materials() {
    for (std::size_t i = 0; i < sharedMaterials.size(); ++i) OwnCopy(i);
    return sharedMaterials;
}

void Renderer::SetMaterials(std::vector<std::shared_ptr<Material>> list) {
    for (auto& m : list)
        if (m && !IsOwn(m.get())) own_.push_back(m);
    sharedMaterials = std::move(list);
    PruneOwn();
}

void Renderer::PruneOwn() {
    // Copies no longer in the list need not stay alive.
    std::erase_if(own_, [this](const auto& o) {
        return std::none_of(sharedMaterials.begin(), sharedMaterials.end(), [&](const auto& s) { return s == o; });
    });
}

void Renderer::Reflect(FieldVisitor& v) {
    v("sharedMaterials", sharedMaterials);
    v("sortingOrder", sortingOrder);
    v("castShadows", castShadows);
    v("receiveShadows", receiveShadows);
}

void Renderer::OnEnable() {
    if (RenderWorld* w = RenderWorld::Of(*this)) w->Add(*this);
}

void Renderer::OnDisable() {
    if (RenderWorld* w = RenderWorld::Of(*this)) w->Remove(*this);
}

Bounds TransformBounds(const Bounds& local, const Matrix4x4& m) {
    // Arvo's method: the world half-size is |M| applied to the local half-size.
    const Vector3 center = Vector3(m * Vector4(local.center, 1.0f));
    // Absolute values add up each axis's largest reach. A quarter turn about z makes half-sizes
    // (1, 2, 0) into (2, 1, 0).
    Vector3 extents(0.0f);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) extents[row] += std::abs(m[col][row]) * local.extents[col];
    Bounds out;
    out.center = center;
    out.extents = extents;
    return out;
}

}  // namespace engine
