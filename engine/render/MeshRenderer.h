#pragma once
// Draws the mesh of the MeshFilter on the same object with the renderer's materials.

#include "engine/render/Renderer.h"

#include <cstdint>
#include <memory>

namespace engine {

class Mesh;
class MeshFilter;

/// Renderer of a static mesh; sub-mesh i is drawn with material i.
class MeshRenderer : public Renderer {
public:
    /// The mesh of the MeshFilter on this object, or null (valid until the filter or its mesh changes).
    const std::shared_ptr<Mesh>& drawnMesh() const;

    Bounds bounds() const override;
    RendererKind kind() const override { return RendererKind::Mesh; }
    int subMeshCount() const override;

private:
    /// The MeshFilter on this object, found again only when the object's components change.
    MeshFilter* filter() const;

    mutable MeshFilter* filter_ = nullptr;
    mutable std::uint64_t filterFor_ = ~std::uint64_t{0};
    // World bounds as last worked out, and what they were worked out from (the mesh is held so
    // its address cannot be taken by another while it is remembered).
    mutable Bounds bounds_;
    mutable std::shared_ptr<Mesh> boundsMesh_;
    mutable std::uint64_t boundsMeshVersion_ = 0;
    mutable std::uint64_t boundsStamp_ = 0;
    mutable bool boundsValid_ = false;
};

}  // namespace engine
