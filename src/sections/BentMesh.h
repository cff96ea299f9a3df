#pragma once
// Combines the contortionist's body parts (child meshes with their own materials) into one mesh.

#include "engine/core/Component.h"

#include <memory>
#include <vector>

namespace engine {
class Material;
class Mesh;
}  // namespace engine

/// On the root of the contortionist's template: one sub-mesh and one material per part.
class BentMesh : public engine::Component {
public:
    /// Rebuilds the combined mesh from every descendant mesh holder, inactive ones included.
    void CombineMesh();
    /// The mesh of the object's own mesh holder (the newest combination).
    std::shared_ptr<engine::Mesh> Mesh() const;
    /// The material list of the object's own renderer.
    std::vector<std::shared_ptr<engine::Material>> Materials() const;

    void OnCreate() override { CombineMesh(); }
};
