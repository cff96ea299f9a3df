#pragma once
// Draws the mesh of the MeshFilter on the same object with the renderer's materials.

#include "engine/render/Renderer.h"

namespace engine {

class Mesh;

/// Renderer of a static mesh; sub-mesh i is drawn with material i.
class MeshRenderer : public Renderer {
public:
    /// The mesh of the MeshFilter on this object, or null.
    std::shared_ptr<Mesh> drawnMesh() const;

    Bounds bounds() const override;
    RendererKind kind() const override { return RendererKind::Mesh; }
    int subMeshCount() const override;
};

}  // namespace engine
