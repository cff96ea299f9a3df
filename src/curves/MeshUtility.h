#pragma once

#include "curves/PositionBox.h"
#include "curves/TangentSolver.h"
#include "engine/core/Math.h"
#include "engine/render/Mesh.h"

#include <array>
#include <vector>

/// Mesh writing shared by the benders.
class MeshUtility {
public:
    /// Per texture set, the list to write, or null to take the source mesh's own.
    using UVLists = std::array<const std::vector<engine::Vector2>*, engine::Mesh::kUVChannels>;

    /// The mesh's triangle list with the first two indices of every whole triangle swapped,
    /// which turns each face around.
    static std::vector<int> GetReversedTriangles(const engine::Mesh& mesh);

    /// Rewrites `mesh` from `source`'s layout: flags and index format, then positions, normals
    /// and texture sets, then the triangles split into the source's sub-meshes, then bounds
    /// and tangents. Any list given as null is taken from `source`. Given position and normal
    /// lists are moved into the mesh: they come back holding unspecified values (typically the
    /// mesh's previous buffers), ready to be reused as scratch storage. Throws
    /// std::invalid_argument when the mesh refuses the lists (a length or an index that does not
    /// fit the vertex count). A `tangents` solver kept by the caller across updates of the
    /// same mesh gives the same tangents faster, and only when they are read (TangentSolver::Defer). With `layoutKept` the caller vouches that
    /// `triangles`, texture lists and the source's sub-meshes and texture sets are those of its
    /// previous update of `mesh` through `tangents`; if the mesh is untouched since, its faces
    /// and texture sets are then left as they are without comparing them again. A `box` of the
    /// given positions (PositionBox::Of over all of them, or merged from ranges) spares the
    /// bounds pass over them.
    static void Update(engine::Mesh& mesh, const engine::Mesh& source, const std::vector<int>* triangles,
                       std::vector<engine::Vector3>* vertices, std::vector<engine::Vector3>* normals,
                       const UVLists& uvs = {}, TangentSolver* tangents = nullptr, bool layoutKept = false,
                       const PositionBox* box = nullptr);
};
