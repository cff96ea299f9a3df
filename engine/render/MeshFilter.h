#pragma once
// Holds the mesh a MeshRenderer on the same object draws.

#include "engine/core/Component.h"

#include <memory>

namespace engine {

class Mesh;

/// The mesh of an object. `sharedMesh` may be an asset shared by many objects; `mesh()` gives
/// this filter its own copy first, so editing it leaves the asset alone.
class MeshFilter : public Component {
public:
    std::shared_ptr<Mesh> sharedMesh;  ///< Mesh drawn (level data: a resource path such as "Primitives/Cube").

    /// This filter's own mesh: a copy of the shared one made on first use, or a new empty mesh.
    std::shared_ptr<Mesh> mesh();
    /// Makes `mesh` the drawn mesh, as this filter's own (no copy is made later).
    void SetMesh(std::shared_ptr<Mesh> mesh);

    void Reflect(FieldVisitor& visitor) override;

private:
    std::shared_ptr<Mesh> own_;
};

}  // namespace engine
