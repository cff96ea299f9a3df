#pragma once
// Procedural shapes for level data and tests.

#include "engine/render/Mesh.h"

#include <memory>
#include <string_view>

namespace engine {

/// Built-in shapes, each centred on the origin, with normals, texture set 0 and tangents.
class MeshPrimitives {
public:
    /// Box of 1 × 1 × 1 units; texture set 0 covers each face once.
    static std::shared_ptr<Mesh> Cube();
    /// Sphere of radius 0.5 units; u around y, v from bottom (0) to top (1).
    static std::shared_ptr<Mesh> Sphere();
    /// Capsule along y, 2 units tall in all, radius 0.5 units; v from bottom (0) to top (1).
    static std::shared_ptr<Mesh> Capsule();
    /// Cylinder along y, 2 units tall, radius 0.5 units, with flat caps.
    static std::shared_ptr<Mesh> Cylinder();
    /// Plane of 10 × 10 units in x and z, facing +y, split into 10 × 10 squares.
    static std::shared_ptr<Mesh> Plane();
    /// Square of 1 × 1 units in x and y, facing −z (towards a camera looking along +z).
    static std::shared_ptr<Mesh> Quad();
    /// The shape named "cube", "sphere", "capsule", "cylinder", "plane" or "quad"; nullptr for
    /// any other name.
    static std::shared_ptr<Mesh> ByName(std::string_view name);
};

}  // namespace engine
