#include "curves/MeshUtility.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>


using engine::Bounds;
using engine::Mesh;
using engine::SubMeshDescriptor;
using engine::Vector2;
using engine::Vector3;

namespace {

[[noreturn]] void Refused(const Mesh& mesh, const std::string& what) {
    throw std::invalid_argument("Mesh \"" + mesh.name + "\" refused " + what + " for its " +
                                std::to_string(mesh.vertexCount()) + " vertices");
}

bool SameIndexLayout(const Mesh& mesh, const std::vector<int>& buffer, const std::vector<SubMeshDescriptor>& ranges) {
    if (mesh.subMeshCount() != static_cast<int>(ranges.size())) return false;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        if (!(mesh.GetSubMesh(static_cast<int>(i)) == ranges[i])) return false;
    }
    return mesh.indexBuffer() == buffer;
}

// The mesh's own bounds recalculation, from the box the caller found or four vertices at a time
// (the same box up to the sign of a zero). Returns the largest size of any coordinate, or
// infinity when one is not a number (or is not known).
float RecalculateBounds(Mesh& mesh, const PositionBox* known) {
    const std::vector<Vector3>& v = mesh.vertices();
    if (!known && v.size() < 8) {
        mesh.RecalculateBounds();
        return std::numeric_limits<float>::infinity();
    }
    const PositionBox box = known ? *known : PositionBox::Of(v, 0, v.size());
    Bounds bounds;
    bounds.SetMinMax(box.lo, box.hi);
    mesh.SetBounds(bounds);
    return box.Largest();
}

// Positions and normals from the given lists (moved in) or from the source.
void SetPositionsAndNormals(Mesh& mesh, const Mesh& source, std::vector<Vector3>* vertices,
                            std::vector<Vector3>* normals) {
    const bool verticesSet = vertices ? mesh.SetVertices(std::move(*vertices))
                                      : mesh.SetVertices(std::span<const Vector3>(source.vertices()));
    if (!verticesSet) Refused(mesh, "the vertex positions");
    const bool normalsSet = normals ? mesh.SetNormals(std::move(*normals))
                                    : mesh.SetNormals(std::span<const Vector3>(source.normals()));
    if (!normalsSet) Refused(mesh, "the normals");
}

}  // namespace

std::vector<int> MeshUtility::GetReversedTriangles(const Mesh& mesh) {
    std::vector<int> triangles = mesh.triangles();
    const std::size_t count = triangles.size() / 3;
    for (std::size_t i = 0; i < count; ++i) std::swap(triangles[i * 3], triangles[i * 3 + 1]);
    return triangles;
}

void MeshUtility::Update(Mesh& mesh, const Mesh& source, const std::vector<int>* triangles,
                         std::vector<Vector3>* vertices, std::vector<Vector3>* normals, const UVLists& uvs,
                         TangentSolver* tangents, bool layoutKept, const PositionBox* box) {
    if (&mesh == &source) {
        // Writing a mesh from itself: read from a snapshot, since the mesh is emptied first.
        const Mesh snapshot = source;
        Update(mesh, snapshot, triangles, vertices, normals, uvs, tangents, false, box);
        return;
    }

    // Whether the mesh is still exactly as the last update through this solver left it.
    const bool untouched = tangents && tangents->Untouched(mesh);
    mesh.objectFlags = source.objectFlags;
    mesh.SetIndexFormat(source.indexFormat());
    const int newVertexCount = vertices ? static_cast<int>(vertices->size()) : source.vertexCount();
    if (layoutKept && untouched && newVertexCount == mesh.vertexCount()) {
        // Faces, sub-meshes and texture sets are those the last update wrote and nobody has
        // changed them since: only what moves is written.
        SetPositionsAndNormals(mesh, source, vertices, normals);
        const float largest = RecalculateBounds(mesh, vertices ? box : nullptr);
        tangents->Defer(mesh, true, largest);
        return;
    }

    // The index layout the source's sub-meshes ask for.
    std::vector<int> sourceTriangles;
    if (!triangles) {
        const SubMeshDescriptor only = source.GetSubMesh(0);
        if (source.subMeshCount() == 1 && only.indexStart == 0 &&
            static_cast<std::size_t>(only.indexCount) == source.indexBuffer().size()) {
            triangles = &source.indexBuffer();  // the list itself: no copy per frame
        } else {
            sourceTriangles = source.triangles();
            triangles = &sourceTriangles;
        }
    }
    const std::vector<int>& tri = *triangles;
    std::vector<int> splitBuffer;
    std::vector<SubMeshDescriptor> ranges;
    const std::vector<int>* buffer = &tri;
    if (source.subMeshCount() == 1) {
        ranges.push_back({0, static_cast<int>(tri.size())});
    } else {
        // Sub-mesh i takes the slice of `tri` that the source's sub-mesh i covers.
        for (int i = 0; i < source.subMeshCount(); ++i) {
            const SubMeshDescriptor d = source.GetSubMesh(i);
            const std::size_t from = std::min(static_cast<std::size_t>(std::max(d.indexStart, 0)), tri.size());
            const std::size_t to = std::min(from + static_cast<std::size_t>(std::max(d.indexCount, 0)), tri.size());
            ranges.push_back({static_cast<int>(splitBuffer.size()), static_cast<int>(to - from)});
            splitBuffer.insert(splitBuffer.end(), tri.begin() + static_cast<std::ptrdiff_t>(from),
                               tri.begin() + static_cast<std::ptrdiff_t>(to));
        }
        buffer = &splitBuffer;
    }

    // Emptying the triangles lets the vertex count change. When the count stays and the
    // layout is the one already in place (every frame of a bend), the mesh would end up
    // exactly as it is, so it is left alone.
    const bool keepTriangles = newVertexCount == mesh.vertexCount() && SameIndexLayout(mesh, *buffer, ranges);
    if (!keepTriangles) mesh.ClearTriangles();

    SetPositionsAndNormals(mesh, source, vertices, normals);
    // Texture sets already holding what they are given stay as they are (every frame of a bend).
    bool uvKept = true;
    for (int c = 0; c < Mesh::kUVChannels; ++c) {
        const std::vector<Vector2>& uv = uvs[static_cast<std::size_t>(c)] ? *uvs[static_cast<std::size_t>(c)] : source.uv(c);
        const std::vector<Vector2>& current = mesh.uv(c);
        if (current.size() == uv.size() &&
            (uv.empty() || std::memcmp(current.data(), uv.data(), uv.size() * sizeof(Vector2)) == 0)) {
            continue;
        }
        uvKept = false;
        if (!mesh.SetUVs(c, std::span<const Vector2>(uv))) Refused(mesh, "texture set " + std::to_string(c));
    }

    if (!keepTriangles) {
        const bool set = source.subMeshCount() == 1 ? mesh.SetTriangles(std::span<const int>(tri))
                                                    : mesh.SetIndexBuffer(std::span<const int>(*buffer), ranges);
        if (!set) Refused(mesh, "the triangles");
    }

    const float largest = RecalculateBounds(mesh, vertices ? box : nullptr);
    if (tangents) {
        // Faces and texture coordinates the solver already knows need no second comparison.
        tangents->Defer(mesh, untouched && keepTriangles && uvKept, largest);
    } else {
        mesh.RecalculateTangents();
    }
}
