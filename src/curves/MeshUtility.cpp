#include "curves/MeshUtility.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The mesh's own bounds recalculation, four vertices at a time: the same comparisons (a
// coordinate replaces the running one only when it is smaller, or larger), so the same box
// up to the sign of a zero; a NaN counts only as the first vertex's, as there. Returns the
// largest size of any coordinate, or infinity when one is not a number (or is not known).
float RecalculateBounds(Mesh& mesh) {
    constexpr float kUnknown = std::numeric_limits<float>::infinity();
    const std::vector<Vector3>& v = mesh.vertices();
    const std::size_t n = v.size();
    if (n < 8) {
        mesh.RecalculateBounds();
        return kUnknown;
    }
    bool nan = false;
    Vector3 lo = v[0];
    Vector3 hi = v[0];
    std::size_t i = 0;
#if defined(__SSE2__)
    // Four vertices are twelve floats, x y z x | y z x y | z x y z: one running minimum and
    // maximum per pattern, all starting from the first vertex.
    const __m128 a0 = _mm_setr_ps(lo.x, lo.y, lo.z, lo.x);
    const __m128 a1 = _mm_setr_ps(lo.y, lo.z, lo.x, lo.y);
    const __m128 a2 = _mm_setr_ps(lo.z, lo.x, lo.y, lo.z);
    __m128 min0 = a0, min1 = a1, min2 = a2, max0 = a0, max1 = a1, max2 = a2;
    __m128 unordered = _mm_setzero_ps();
    const float* p = &v.data()->x;
    for (; i + 4 <= n; i += 4) {
        const __m128 l0 = _mm_loadu_ps(p + 3 * i);
        const __m128 l1 = _mm_loadu_ps(p + 3 * i + 4);
        const __m128 l2 = _mm_loadu_ps(p + 3 * i + 8);
        unordered = _mm_or_ps(unordered, _mm_or_ps(_mm_cmpunord_ps(l0, l1), _mm_cmpunord_ps(l2, l2)));
        // minps(a, b) is a < b ? a : b, the scalar rule with the new coordinate first.
        min0 = _mm_min_ps(l0, min0);
        min1 = _mm_min_ps(l1, min1);
        min2 = _mm_min_ps(l2, min2);
        max0 = _mm_max_ps(l0, max0);
        max1 = _mm_max_ps(l1, max1);
        max2 = _mm_max_ps(l2, max2);
    }
    nan = _mm_movemask_ps(unordered) != 0;
    alignas(16) float m[3][4], x[3][4];
    _mm_store_ps(m[0], min0);
    _mm_store_ps(m[1], min1);
    _mm_store_ps(m[2], min2);
    _mm_store_ps(x[0], max0);
    _mm_store_ps(x[1], max1);
    _mm_store_ps(x[2], max2);
    // Where each coordinate sits in the three patterns.
    static constexpr int kAt[3][4][2] = {{{0, 0}, {0, 3}, {1, 2}, {2, 1}},
                                         {{0, 1}, {1, 0}, {1, 3}, {2, 2}},
                                         {{0, 2}, {1, 1}, {2, 0}, {2, 3}}};
    for (int c = 0; c < 3; ++c) {
        for (const auto& at : kAt[c]) {
            const float low = m[at[0]][at[1]];
            const float high = x[at[0]][at[1]];
            if (low < lo[c]) lo[c] = low;
            if (hi[c] < high) hi[c] = high;
        }
    }
#endif
    for (; i < n; ++i) {
        nan = nan || std::isnan(v[i].x) || std::isnan(v[i].y) || std::isnan(v[i].z);
        lo = glm::min(lo, v[i]);
        hi = glm::max(hi, v[i]);
    }
    Bounds bounds;
    bounds.SetMinMax(lo, hi);
    mesh.SetBounds(bounds);
    if (nan) return kUnknown;
    const Vector3 size = glm::max(glm::abs(lo), glm::abs(hi));
    return std::max(size.x, std::max(size.y, size.z));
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
                         TangentSolver* tangents, bool layoutKept) {
    if (&mesh == &source) {
        // Writing a mesh from itself: read from a snapshot, since the mesh is emptied first.
        const Mesh snapshot = source;
        Update(mesh, snapshot, triangles, vertices, normals, uvs, tangents, false);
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
        const float largest = RecalculateBounds(mesh);
        tangents->Recalculate(mesh, true, largest);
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

    const float largest = RecalculateBounds(mesh);
    if (tangents) {
        // Faces and texture coordinates the solver already knows need no second comparison.
        tangents->Recalculate(mesh, untouched && keepTriangles && uvKept, largest);
    } else {
        mesh.RecalculateTangents();
    }
}
