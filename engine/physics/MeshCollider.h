#pragma once
// Triangle mesh collision shape.

#include "engine/physics/Collider.h"

#include <memory>

namespace engine {

class Mesh;

/// The triangles of a mesh (or, with `convex`, their convex hull). Without a mesh of its own it
/// uses the shared mesh of a MeshFilter on the same object. A non-convex mesh is a surface:
/// as a trigger it reports only shapes that cross its triangles.
class MeshCollider : public Collider {
public:
    std::shared_ptr<Mesh> mesh;  ///< Mesh to collide with (level data: a resource path), or none.
    bool convex = false;         ///< Use the convex hull of the vertices (a solid volume).

    /// The mesh in use: `mesh`, or else the MeshFilter's shared mesh, or null.
    std::shared_ptr<Mesh> sourceMesh() const;

    void Reflect(FieldVisitor& v) override;

protected:
    void GetShapeKey(ShapeKey& key) const override;
    bool shapeFromOutside() const override { return true; }
    bool BuildShape(ColliderBody& body, Vector3 scale, std::string& error) override;
};

}  // namespace engine
