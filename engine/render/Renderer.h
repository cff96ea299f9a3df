#pragma once
// What every drawable component shares: its material list, a per-renderer override block, bounds.

#include "engine/core/Component.h"
#include "engine/core/Bounds.h"
#include "engine/render/MaterialPropertyBlock.h"

#include <memory>
#include <vector>

namespace engine {

class Material;

/// How the renderer's geometry is produced when it is drawn.
enum class RendererKind { Mesh, SkinnedMesh, Sprite, Line, Particles };

/// Base of the drawable components. Disabling it (SetEnabled(false)) stops it being drawn.
///
/// Material list: `sharedMaterials` are the assets as loaded, possibly shared with other
/// renderers. `material()` and `materials()` hand out this renderer's own copies, made on first
/// use, so writing to them changes this renderer only; materials given with SetMaterial /
/// SetMaterials count as this renderer's own and are not copied again.
class Renderer : public Component {
public:
    /// Material of each sub-mesh, in sub-mesh order (level data: "sharedMaterials").
    std::vector<std::shared_ptr<Material>> sharedMaterials;
    int sortingOrder = 0;        ///< Orders renderers of one render queue before distance does (lower first).
    bool castShadows = true;     ///< Drawn into the directional light's shadow map (opaque queues only).
    bool receiveShadows = true;  ///< Lit shaders darken it where the shadow map says so.
    /// Left out of the camera's picture (its shadow stays), without touching `enabled`: set by
    /// whoever keeps a line of sight clear, so the game's own switching is never undone.
    bool hiddenFromView = false;

    /// First shared material, or null.
    std::shared_ptr<Material> sharedMaterial() const;
    /// Makes `material` the first shared material (the list grows to one entry if empty).
    void SetSharedMaterial(std::shared_ptr<Material> material);

    /// This renderer's own copy of the first material (made now if needed); null without materials.
    std::shared_ptr<Material> material();
    /// Makes `material` the first material, as this renderer's own.
    void SetMaterial(std::shared_ptr<Material> material);
    /// This renderer's own copies of every material (made now where needed).
    const std::vector<std::shared_ptr<Material>>& materials();
    /// Replaces the whole list; the given materials count as this renderer's own.
    void SetMaterials(std::vector<std::shared_ptr<Material>> materials);

    /// True once a property block was set (and not cleared with an empty one).
    bool HasPropertyBlock() const { return !block_.isEmpty(); }
    /// Copies `block` as this renderer's overrides over its materials' parameters.
    void SetPropertyBlock(const MaterialPropertyBlock& block) { block_ = block; }
    /// Replaces `out` with a copy of this renderer's overrides.
    void GetPropertyBlock(MaterialPropertyBlock& out) const { out = block_; }
    /// The overrides as the backend reads them.
    const MaterialPropertyBlock& propertyBlock() const { return block_; }

    /// World-space box around what is drawn (units).
    virtual Bounds bounds() const = 0;
    /// How the backend produces this renderer's geometry.
    virtual RendererKind kind() const = 0;
    /// Number of separate draws (one per sub-mesh; extra materials repeat the last one).
    virtual int subMeshCount() const { return 1; }
    /// Logs, once per renderer, that it has fewer materials than sub-meshes (the rest are drawn
    /// with the default material).
    void ReportMissingMaterials();

    void Reflect(FieldVisitor& visitor) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    bool IsOwn(const Material* material) const;
    std::shared_ptr<Material> OwnCopy(std::size_t index);
    void PruneOwn();

    std::vector<std::shared_ptr<Material>> own_;  // copies made by or given to this renderer
    bool reportedMissing_ = false;
    MaterialPropertyBlock block_;
};

/// World box around a local box under `localToWorld` (units).
Bounds TransformBounds(const Bounds& local, const Matrix4x4& localToWorld);

}  // namespace engine
