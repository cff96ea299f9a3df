/*
 * Stores a mesh's vertex lists, its index buffer and the sub-mesh ranges over that buffer, and
 * derives normals, tangents, bounds and combined meshes from them. Setters check their input
 * before changing anything, so a refused call returns false and leaves the mesh as it was;
 * accepted changes end in Touch(). maxIndex_ holds the largest index in the buffer, or -1 for
 * none, and has to be updated with each index change because it decides how far the vertex list
 * may shrink. Tangents can be left pending as a piece of work, which ResolveTangents runs later
 * and which a direct tangent update cancels.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace engine {

namespace {

// A span may point into the vector it is copied to (SetVertices(mesh.vertices())); assign()
// must not read from the storage it is overwriting.
template <class T>
void CopyInto(std::vector<T>& dst, std::span<const T> src) {
    const T* d = dst.data();
    if (!src.empty() && src.data() >= d && src.data() < d + dst.size()) {
        // A span over the whole vector is already in place. A part of it is copied out and swapped
        // in: from a vector of 6, a span of elements 2 to 4 leaves a vector of 3.
        if (src.data() == d && src.size() == dst.size()) return;
        std::vector<T> tmp(src.begin(), src.end());
        dst.swap(tmp);
        return;
    }
    dst.assign(src.begin(), src.end());
}

template <class T>
void ResizeIfPresent(std::vector<T>& v, std::size_t n) {
    // An empty list means the mesh lacks that attribute, so it stays empty instead of being filled
    // with defaults.
    if (!v.empty()) v.resize(n, T{});
}

// With 65535 vertices the largest index is 65534; one vertex more makes indexFormat() answer
// UInt32.
constexpr std::size_t kMaxUInt16Vertices = 65535;

// Direction perpendicular to `n` for vertices whose texture coordinates give no tangent.
Vector3 FallbackTangent(Vector3 n) {
    // The axis must not be nearly parallel to `n`, or removing the part along `n` would leave
    // almost nothing. For n = (1, 0, 0) the z axis is taken and returned unchanged; for n = (0, 1,
    // 0) it is the x axis.
    Vector3 axis = std::fabs(n.x) > 0.9f ? Vector3(0, 0, 1) : Vector3(1, 0, 0);
    Vector3 t = axis - n * glm::dot(n, axis);
    float len = glm::length(t);
    return len > 1e-6f ? t / len : Vector3(1, 0, 0);
}

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Where one entry's vertices go when meshes are combined: through its matrix (normals through
// the inverse transpose, tangents through the matrix) or as they are.
struct Placement {
    Placement(const Matrix4x4& m, bool useMatrices)
        : matrix(m), linear(m), use(useMatrices) {
        const float det = glm::determinant(linear);
        // The inverse transpose keeps normals perpendicular under uneven scale: with scale (2, 1,
        // 1), normal (1, 1, 0) becomes (0.5, 1, 0) before it is normalised. A flattening matrix
        // has no inverse, so its linear part is used as it is.
        normalMatrix = std::fabs(det) > 1e-30f ? glm::transpose(glm::inverse(linear)) : linear;
        // A negative determinant means mirroring, as scale (-1, 1, 1) gives -1. Without matrices
        // nothing is mirrored, whatever the entry's transform holds.
        flip = useMatrices && det < 0.0f;
    }
    // The 1 in w lets the matrix's translation act on positions; normals and tangents use 3x3
    // matrices, which have none.
    Vector3 Position(Vector3 p) const { return use ? Vector3(matrix * Vector4(p, 1.0f)) : p; }
    Vector3 Normal(Vector3 n) const { return use ? Math::Normalize(normalMatrix * n) : n; }
    Vector4 Tangent(Vector4 t) const { return use ? Vector4(Math::Normalize(linear * Vector3(t)), flip ? -t.w : t.w) : t; }

    Matrix4x4 matrix;
    glm::mat3 linear;
    glm::mat3 normalMatrix;
    bool use;
    bool flip;  // the matrix mirrors: triangles and tangents' w turn round
};

// The vertex lists and triangles of several meshes' sub-meshes gathered into one. A list is
// kept when any entry brings it; an entry without it adds zeros (white for colours).
struct Combined {
    // Prepare settles these flags over all the used entries before the first Append. AppendVertex
    // then adds to each kept list once per vertex, so those lists stay as long as `positions`.
    bool hasNormals = false, hasTangents = false, hasWeights = false, hasColors = false;
    bool hasUV[Mesh::kUVChannels] = {};
    std::vector<Vector3> positions, normals;
    std::vector<Vector4> tangents;
    std::vector<Vector2> uvs[Mesh::kUVChannels];
    std::vector<BoneWeight> weights;
    std::vector<Color> colors;
    std::vector<int> indices;

    // Makes room for `entries` (those of them that are used), keeping each list some entry has.
    template <class Valid>
    void Prepare(const std::vector<CombineInstance>& entries, Valid valid) {
        // The vertex total is an upper bound: it counts whole meshes, while Append copies just the
        // vertices its sub-mesh refers to.
        std::size_t vertexTotal = 0, indexTotal = 0;
        for (const auto& e : entries) {
            if (!valid(e)) continue;
            const Mesh& m = *e.mesh;
            hasNormals |= !m.normals().empty();
            hasTangents |= !m.tangents().empty();
            hasWeights |= !m.boneWeights().empty();
            hasColors |= !m.colors().empty();
            for (int c = 0; c < Mesh::kUVChannels; ++c) hasUV[c] |= !m.uv(c).empty();
            vertexTotal += m.vertices().size();
            indexTotal += static_cast<std::size_t>(m.GetSubMesh(e.subMeshIndex).indexCount);
        }
        positions.reserve(vertexTotal);
        if (hasNormals) normals.reserve(vertexTotal);
        if (hasTangents) tangents.reserve(vertexTotal);
        for (int c = 0; c < Mesh::kUVChannels; ++c) {
            if (hasUV[c]) uvs[c].reserve(vertexTotal);
        }
        if (hasWeights) weights.reserve(vertexTotal);
        if (hasColors) colors.reserve(vertexTotal);
        indices.reserve(indexTotal);
    }

    // Adds the vertices sub-mesh `d` of `m` uses, in their order, and its triangles.
    // `remap` is scratch space: each source vertex's new index, or -1 when unused.
    void Append(const Mesh& m, SubMeshDescriptor d, const Placement& place, std::vector<int>& remap) {
        const std::vector<int>& source = m.indexBuffer();
        // Marking comes before numbering so that vertices keep their source order, not the order
        // of first use. With 5 source vertices, the triangle 4, 1, 2 and 10 vertices already
        // gathered, `remap` ends as -1, 10, 11, -1, 12 and the triangle becomes 12, 10, 11.
        remap.assign(m.vertices().size(), -1);
        for (int k = d.indexStart; k < d.indexStart + d.indexCount; ++k) remap[static_cast<std::size_t>(source[static_cast<std::size_t>(k)])] = 0;
        for (std::size_t v = 0; v < remap.size(); ++v) {
            if (remap[v] < 0) continue;
            // The 0 set above was just a mark; the real index is the place where the next vertex
            // lands.
            remap[v] = static_cast<int>(positions.size());
            AppendVertex(m, v, place);
        }
        for (int k = d.indexStart; k + 2 < d.indexStart + d.indexCount; k += 3) {
            const int a = remap[static_cast<std::size_t>(source[static_cast<std::size_t>(k)])];
            const int b = remap[static_cast<std::size_t>(source[static_cast<std::size_t>(k + 1)])];
            const int c = remap[static_cast<std::size_t>(source[static_cast<std::size_t>(k + 2)])];
            indices.push_back(a);
            // Mirroring reverses the winding, so swapping two corners keeps the triangle's front
            // side in front.
            indices.push_back(place.flip ? c : b);
            indices.push_back(place.flip ? b : c);
        }
    }

    void AppendVertex(const Mesh& m, std::size_t v, const Placement& place) {
        positions.push_back(place.Position(m.vertices()[v]));
        if (hasNormals) normals.push_back(place.Normal(v < m.normals().size() ? m.normals()[v] : Vector3(0.0f)));
        if (hasTangents) tangents.push_back(place.Tangent(v < m.tangents().size() ? m.tangents()[v] : Vector4(0.0f)));
        for (int c = 0; c < Mesh::kUVChannels; ++c) {
            if (!hasUV[c]) continue;
            const auto& src = m.uv(c);
            uvs[c].push_back(v < src.size() ? src[v] : Vector2(0.0f));
        }
        if (hasWeights) weights.push_back(v < m.boneWeights().size() ? m.boneWeights()[v] : BoneWeight{});
        // An entry without colours is drawn as it was: white.
        if (hasColors) colors.push_back(v < m.colors().size() ? m.colors()[v] : Color(1.0f));
    }
};

}  // namespace

// Starts with one empty sub-mesh, as Clear() and ClearTriangles() leave it, so sub-mesh 0 can be
// filled without SetSubMeshCount.
Mesh::Mesh() : subMeshes_{SubMeshDescriptor{}} {}

// Prepares the other per-vertex lists for a vertex list of `n` entries; the caller replaces
// vertices_ itself afterwards. Present lists are cut or padded so their lengths keep matching.
bool Mesh::BeforeVertexCount(std::size_t n) {
    if (n == vertices_.size()) return true;
    // A largest index of 7 needs at least 8 vertices, so 7 are refused before any list is resized.
    // To shrink further, clear or replace the triangles first.
    if (maxIndex_ >= 0 && static_cast<std::size_t>(maxIndex_) >= n) return false;
    ResizeIfPresent(normals_, n);
    ResizeIfPresent(tangents_, n);
    for (auto& uv : uvs_) ResizeIfPresent(uv, n);
    ResizeIfPresent(colors_, n);
    ResizeIfPresent(boneWeights_, n);
    return true;
}

bool Mesh::SetVertices(std::span<const Vector3> v) {
    if (!BeforeVertexCount(v.size())) return false;
    CopyInto(vertices_, v);
    Touch();
    return true;
}

bool Mesh::SetVertices(std::vector<Vector3>&& v) {
    if (!BeforeVertexCount(v.size())) return false;
    // Swapping hands the old storage back in the caller's vector, which can be refilled without a
    // new allocation.
    vertices_.swap(v);
    Touch();
    return true;
}

bool Mesh::SetNormals(std::span<const Vector3> n) {
    if (!AcceptsAttributeSize(n.size())) return false;
    CopyInto(normals_, n);
    Touch();
    return true;
}

bool Mesh::SetNormals(std::vector<Vector3>&& n) {
    if (!AcceptsAttributeSize(n.size())) return false;
    normals_.swap(n);
    Touch();
    return true;
}

bool Mesh::SetTangents(std::span<const Vector4> t) {
    if (!AcceptsAttributeSize(t.size())) return false;
    // Tangents given explicitly win over pending work, which would otherwise overwrite them when
    // it ran.
    pendingTangents_ = nullptr;
    CopyInto(tangents_, t);
    Touch();
    return true;
}

bool Mesh::SetTangents(std::vector<Vector4>&& t) {
    if (!AcceptsAttributeSize(t.size())) return false;
    pendingTangents_ = nullptr;
    tangents_.swap(t);
    Touch();
    return true;
}

const std::vector<Vector2>& Mesh::uv(int channel) const {
    // The result is a reference, so a bad channel needs an empty list that outlives the call.
    static const std::vector<Vector2> kNone;
    if (channel < 0 || channel >= kUVChannels) return kNone;
    return uvs_[channel];
}

bool Mesh::SetUVs(int channel, std::span<const Vector2> uv) {
    // The channel is tested first, since it indexes uvs_ below.
    if (channel < 0 || channel >= kUVChannels || !AcceptsAttributeSize(uv.size())) return false;
    CopyInto(uvs_[channel], uv);
    Touch();
    return true;
}

bool Mesh::SetUVs(int channel, std::vector<Vector2>&& uv) {
    if (channel < 0 || channel >= kUVChannels || !AcceptsAttributeSize(uv.size())) return false;
    uvs_[channel].swap(uv);
    Touch();
    return true;
}

bool Mesh::SetColors(std::span<const Color> c) {
    if (!AcceptsAttributeSize(c.size())) return false;
    CopyInto(colors_, c);
    Touch();
    return true;
}

bool Mesh::SetColors(std::vector<Color>&& c) {
    if (!AcceptsAttributeSize(c.size())) return false;
    colors_.swap(c);
    Touch();
    return true;
}

bool Mesh::SetBoneWeights(std::span<const BoneWeight> w) {
    if (!AcceptsAttributeSize(w.size())) return false;
    CopyInto(boneWeights_, w);
    Touch();
    return true;
}

bool Mesh::SetBoneWeights(std::vector<BoneWeight>&& w) {
    if (!AcceptsAttributeSize(w.size())) return false;
    boneWeights_.swap(w);
    Touch();
    return true;
}

// The number of poses is not tied to the vertex count, so there is no size check.
void Mesh::SetBindposes(std::vector<Matrix4x4> poses) {
    bindposes_ = std::move(poses);
    Touch();
}

std::vector<int> Mesh::triangles() const {
    // One sub-mesh covering the buffer is copied whole. Otherwise the ranges are joined in
    // sub-mesh order: with 9 indices and ranges {3, 3} and {0, 3}, the result is indices 3 to 5,
    // then 0 to 2, and the last three are left out.
    if (subMeshes_.size() == 1 && subMeshes_[0].indexStart == 0 &&
        static_cast<std::size_t>(subMeshes_[0].indexCount) == indices_.size()) {
        return indices_;
    }
    std::vector<int> all;
    std::size_t total = 0;
    for (const auto& d : subMeshes_) total += static_cast<std::size_t>(d.indexCount);
    all.reserve(total);
    for (const auto& d : subMeshes_) {
        all.insert(all.end(), indices_.begin() + d.indexStart,
                   indices_.begin() + d.indexStart + d.indexCount);
    }
    return all;
}

std::vector<int> Mesh::GetTriangles(int submesh) const {
    if (submesh < 0 || submesh >= subMeshCount()) return {};
    const auto& d = subMeshes_[static_cast<std::size_t>(submesh)];
    return std::vector<int>(indices_.begin() + d.indexStart,
                            indices_.begin() + d.indexStart + d.indexCount);
}

// Finds the largest index and compares it with the vertex count. `largest` is written even when
// the check fails, so it means something only after a true result.
bool Mesh::IndicesValid(std::span<const int> indices, int* largest) const {
    // Compared unsigned, a negative index is too large as well, so one maximum decides. It is
    // taken over eight indices at a time in two vector registers (the compiler does not vectorise
    // a plain loop at this optimisation level), so a large mesh's indices check at memory speed.
    using Lanes = std::uint32_t __attribute__((vector_size(16)));
    Lanes m0 = {0, 0, 0, 0}, m1 = m0;
    const int* p = indices.data();
    const std::size_t n = indices.size();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        Lanes a, b;
        // memcpy reads the indices without requiring the 16-byte alignment that a direct vector
        // load would assume.
        std::memcpy(&a, p + i, sizeof a);
        std::memcpy(&b, p + i + 4, sizeof b);
        m0 = m0 > a ? m0 : a;
        m1 = m1 > b ? m1 : b;
    }
    m0 = m0 > m1 ? m0 : m1;
    std::uint32_t most = std::max(std::max(m0[0], m0[1]), std::max(m0[2], m0[3]));
    // Takes the indices left over from the groups of eight: of 19, the vector loop handles 16 and
    // this one 3. Here too -1 turns into 4294967295 and fails the comparison.
    for (; i < n; ++i) most = std::max(most, static_cast<std::uint32_t>(p[i]));
    // An empty list is valid even for a mesh without vertices; -1 is what maxIndex_ holds for no
    // indices.
    if (n == 0) {
        if (largest) *largest = -1;
        return true;
    }
    if (largest) *largest = static_cast<int>(most);
    return most < static_cast<std::uint32_t>(vertexCount());
}

// Scans the whole buffer, because removing indices can lower the maximum and the old value cannot
// tell by how much.
void Mesh::RefreshMaxIndex() {
    int m = -1;
    for (int i : indices_) m = std::max(m, i);
    maxIndex_ = m;
}

// Replaces one sub-mesh's indices, growing or shrinking the buffer in place and moving the later
// ranges along. With ranges {0, 6}, {6, 3}, {9, 3}, giving sub-mesh 1 six indices inserts 3 at
// position 9, writes the six from position 6 and moves the last range to start at 12.
bool Mesh::ReplaceRange(int submesh, std::span<const int> indices) {
    if (submesh < 0 || submesh >= subMeshCount()) return false;
    if (indices.size() % 3 != 0 || !IndicesValid(indices)) return false;
    if (indices.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return false;
    // The span may view our own buffer, which the resize below would invalidate.
    std::vector<int> own;
    if (!indices.empty() && indices.data() >= indices_.data() &&
        indices.data() < indices_.data() + indices_.size()) {
        own.assign(indices.begin(), indices.end());
        indices = own;
    }
    SubMeshDescriptor& d = subMeshes_[static_cast<std::size_t>(submesh)];
    const int oldStart = d.indexStart;
    const int oldEnd = d.indexStart + d.indexCount;
    const int newCount = static_cast<int>(indices.size());
    const int delta = newCount - d.indexCount;
    if (delta > 0) {
        // Room is made at the range's end, so what follows moves up intact; the zeros and the old
        // indices are overwritten by the copy below.
        indices_.insert(indices_.begin() + oldEnd, static_cast<std::size_t>(delta), 0);
    } else if (delta < 0) {
        indices_.erase(indices_.begin() + oldStart + newCount, indices_.begin() + oldEnd);
    }
    std::copy(indices.begin(), indices.end(), indices_.begin() + oldStart);
    d.indexCount = newCount;
    if (delta != 0) {
        // The tie matters when this range was empty. With three empty ranges at 0, filling
        // sub-mesh 1 with 6 indices moves sub-mesh 2 to 6 and leaves sub-mesh 0 at 0; moving both
        // would put sub-mesh 0 behind the new triangles.
        for (std::size_t j = 0; j < subMeshes_.size(); ++j) {
            if (static_cast<int>(j) == submesh) continue;
            SubMeshDescriptor& other = subMeshes_[j];
            // Empty ranges sitting exactly at the start keep their place before or after this
            // one according to their sub-mesh order.
            if (other.indexStart >= oldEnd &&
                (other.indexStart > oldStart || static_cast<int>(j) > submesh)) {
                other.indexStart += delta;
            }
        }
    }
    // The replaced indices may have held the maximum, so it cannot just be raised.
    RefreshMaxIndex();
    Touch();
    return true;
}

bool Mesh::SetTriangles(std::span<const int> indices, int submesh) {
    if (submesh >= 0 && submesh < subMeshCount()) {
        const auto& d = subMeshes_[static_cast<std::size_t>(submesh)];
        // Common per-frame case: one sub-mesh covering the buffer; copy in place.
        if (subMeshes_.size() == 1 && d.indexStart == 0 &&
            static_cast<std::size_t>(d.indexCount) == indices_.size()) {
            if (indices.size() % 3 != 0 || !IndicesValid(indices)) return false;
            CopyInto(indices_, indices);
            subMeshes_[0].indexCount = static_cast<int>(indices_.size());
            RefreshMaxIndex();
            Touch();
            return true;
        }
    }
    // Also takes the out-of-range sub-mesh numbers, which it refuses.
    return ReplaceRange(submesh, indices);
}

bool Mesh::SetTriangles(std::vector<int>&& indices, int submesh) {
    if (submesh >= 0 && submesh < subMeshCount()) {
        const auto& d = subMeshes_[static_cast<std::size_t>(submesh)];
        if (subMeshes_.size() == 1 && d.indexStart == 0 &&
            static_cast<std::size_t>(d.indexCount) == indices_.size()) {
            int largest = -1;
            // The check already finds the maximum, so it is kept for maxIndex_ and no second scan
            // is needed.
            if (indices.size() % 3 != 0 || !IndicesValid(indices, &largest)) return false;
            indices_.swap(indices);
            subMeshes_[0].indexCount = static_cast<int>(indices_.size());
            maxIndex_ = largest;
            Touch();
            return true;
        }
    }
    // With several sub-meshes the indices are copied into the shared buffer, and the caller's
    // vector keeps its contents.
    return ReplaceRange(submesh, std::span<const int>(indices));
}

// Replaces the whole buffer and folds the sub-meshes into one, unlike the overloads that take a
// sub-mesh number.
bool Mesh::SetTriangles(std::span<const int> indices) {
    if (indices.size() % 3 != 0 || !IndicesValid(indices)) return false;
    CopyInto(indices_, indices);
    subMeshes_.assign(1, SubMeshDescriptor{0, static_cast<int>(indices_.size())});
    RefreshMaxIndex();
    Touch();
    return true;
}

// Takes the caller's word for the maximum instead of scanning. `largest` must be the true maximum
// and no index may be negative, since maxIndex_ and later vertex changes rely on it.
bool Mesh::SetCheckedTriangles(std::vector<int>&& indices, std::uint32_t largest) {
    if (indices.size() % 3 != 0) return false;
    if (!indices.empty() && largest >= static_cast<std::uint32_t>(std::max(vertexCount(), 0))) return false;
    indices_.swap(indices);
    subMeshes_.assign(1, SubMeshDescriptor{0, static_cast<int>(indices_.size())});
    maxIndex_ = indices_.empty() ? -1 : static_cast<int>(largest);
    Touch();
    return true;
}

bool Mesh::SetTriangles(std::vector<int>&& indices) {
    int largest = -1;
    if (indices.size() % 3 != 0 || !IndicesValid(indices, &largest)) return false;
    indices_.swap(indices);
    subMeshes_.assign(1, SubMeshDescriptor{0, static_cast<int>(indices_.size())});
    maxIndex_ = largest;
    Touch();
    return true;
}

void Mesh::ClearTriangles() {
    indices_.clear();
    subMeshes_.assign(1, SubMeshDescriptor{});
    // With no index in use, the vertex list may then shrink to any size.
    maxIndex_ = -1;
    Touch();
}

namespace {
bool RangesFit(std::span<const SubMeshDescriptor> subMeshes, std::size_t bufferSize) {
    for (const auto& d : subMeshes) {
        if (d.indexStart < 0 || d.indexCount < 0 || d.indexCount % 3 != 0) return false;
        // Adding as size_t avoids int overflow, as with start 2147483640 and count 9. Ranges may
        // overlap or leave gaps, and a start need not be a multiple of 3.
        if (static_cast<std::size_t>(d.indexStart) + static_cast<std::size_t>(d.indexCount) >
            bufferSize) {
            return false;
        }
    }
    return true;
}
}  // namespace

bool Mesh::SetIndexBuffer(std::span<const int> indices,
                          std::span<const SubMeshDescriptor> subMeshes) {
    // The multiple-of-3 rule applies to each range, not to the buffer, which may hold indices that
    // no sub-mesh uses.
    if (!IndicesValid(indices) || !RangesFit(subMeshes, indices.size())) return false;
    // The ranges are copied before anything changes, so the span may view this mesh's own
    // sub-meshes.
    std::vector<SubMeshDescriptor> ranges(subMeshes.begin(), subMeshes.end());
    CopyInto(indices_, indices);
    subMeshes_.swap(ranges);
    RefreshMaxIndex();
    Touch();
    return true;
}

bool Mesh::SetIndexBuffer(std::vector<int>&& indices,
                          std::span<const SubMeshDescriptor> subMeshes) {
    int largest = -1;
    if (!IndicesValid(indices, &largest) || !RangesFit(subMeshes, indices.size())) return false;
    std::vector<SubMeshDescriptor> ranges(subMeshes.begin(), subMeshes.end());
    indices_.swap(indices);
    subMeshes_.swap(ranges);
    maxIndex_ = largest;
    Touch();
    return true;
}

// Negative counts are taken as 0, which drops the sub-meshes and empties the index buffer.
void Mesh::SetSubMeshCount(int count) {
    count = std::max(count, 0);
    const auto n = static_cast<std::size_t>(count);
    if (n == subMeshes_.size()) return;
    if (n > subMeshes_.size()) {
        // New empty ranges start at the buffer's end, so triangles given to them later go after
        // the existing ones.
        subMeshes_.resize(n, SubMeshDescriptor{static_cast<int>(indices_.size()), 0});
    } else {
        subMeshes_.resize(n);
        // Cuts the indices past the end of the last kept range; unused ones between kept ranges
        // stay. Going from {0, 6}, {6, 3}, {9, 3} to one sub-mesh leaves 6 indices, and the new
        // maximum may let the vertex list shrink.
        std::size_t end = 0;
        for (const auto& d : subMeshes_) {
            end = std::max(end, static_cast<std::size_t>(d.indexStart + d.indexCount));
        }
        if (end < indices_.size()) {
            indices_.resize(end);
            RefreshMaxIndex();
        }
    }
    Touch();
}

SubMeshDescriptor Mesh::GetSubMesh(int index) const {
    if (index < 0 || index >= subMeshCount()) return {};
    return subMeshes_[static_cast<std::size_t>(index)];
}

bool Mesh::SetSubMesh(int index, SubMeshDescriptor descriptor) {
    if (index < 0 || index >= subMeshCount()) return false;
    // The range is checked against the buffer as it stands, so the indices must be in place first.
    // They are not changed, so maxIndex_ still holds.
    if (!RangesFit(std::span<const SubMeshDescriptor>(&descriptor, 1), indices_.size())) {
        return false;
    }
    subMeshes_[static_cast<std::size_t>(index)] = descriptor;
    Touch();
    return true;
}

// More than 65535 vertices force UInt32 even if UInt16 was asked for. The request stays stored and
// applies again once the mesh is small enough.
IndexFormat Mesh::indexFormat() const {
    if (vertices_.size() > kMaxUInt16Vertices) return IndexFormat::UInt32;
    return indexFormatSet_ ? indexFormat_ : IndexFormat::UInt16;
}

void Mesh::SetIndexFormat(IndexFormat format) {
    indexFormat_ = format;
    indexFormatSet_ = true;
    Touch();
}

void Mesh::SetBounds(const Bounds& b) {
    bounds_ = b;
    Touch();
}

// Empties the geometry and resets the bounds, but keeps an index format that was asked for.
void Mesh::Clear() {
    vertices_.clear();
    normals_.clear();
    tangents_.clear();
    pendingTangents_ = nullptr;
    for (auto& uv : uvs_) uv.clear();
    colors_.clear();
    boneWeights_.clear();
    bindposes_.clear();
    indices_.clear();
    subMeshes_.assign(1, SubMeshDescriptor{});
    bounds_ = Bounds{};
    maxIndex_ = -1;
    Touch();
}

void Mesh::RecalculateBounds() {
    if (vertices_.empty()) {
        bounds_ = Bounds{};
    } else {
        // Starting from a vertex instead of zero keeps the origin out of the box unless the points
        // surround it. Vertices that no triangle uses count too.
        Vector3 lo = vertices_[0];
        Vector3 hi = vertices_[0];
        for (const Vector3& v : vertices_) {
            lo = glm::min(lo, v);
            hi = glm::max(hi, v);
        }
        bounds_.SetMinMax(lo, hi);
    }
    Touch();
}

// Walks the sub-mesh ranges instead of the raw buffer: indices outside them are skipped, and a
// range shared by two sub-meshes is visited twice.
template <class F>
void Mesh::ForEachTriangle(F&& f) const {
    for (const auto& d : subMeshes_) {
        const int* p = indices_.data() + d.indexStart;
        for (int k = 0; k + 2 < d.indexCount; k += 3) f(p[k], p[k + 1], p[k + 2]);
    }
}

// Sums the face normals at each vertex, so triangles sharing a vertex are smoothed together, while
// duplicated vertices keep a hard edge.
std::vector<Vector3> Mesh::ComputeNormals() const {
    std::vector<Vector3> n(vertices_.size(), Vector3(0.0f));
    ForEachTriangle([&](int a, int b, int c) {
        // Unnormalised cross product: larger triangles weigh more.
        Vector3 face = glm::cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
        n[a] += face;
        n[b] += face;
        n[c] += face;
    });
    for (Vector3& v : n) {
        float len = glm::length(v);
        // Vertices without triangles, or whose faces cancel out or have no area, get the up
        // direction instead of a division by zero.
        v = (len > 0.0f && std::isfinite(len)) ? v / len : Vector3(0, 1, 0);
    }
    return n;
}

// Stored tangents are not updated, so RecalculateTangents() belongs after this call.
void Mesh::RecalculateNormals() {
    normals_ = ComputeNormals();
    Touch();
}

// Sums over the triangles the directions in which u and v grow, then makes each vertex's u
// direction perpendicular to its normal. The mesh's tangents are not read, so `out` may be
// tangents_ itself.
void Mesh::ComputeTangents(std::vector<Vector4>& out) const {
    const std::size_t count = vertices_.size();
    std::vector<Vector3> computedNormals;
    const std::vector<Vector3>* normals = &normals_;
    // Missing normals are computed for this call and not stored in the mesh.
    if (normals_.size() != count) {
        computedNormals = ComputeNormals();
        normals = &computedNormals;
    }
    std::vector<Vector3> uDir(count, Vector3(0.0f));
    std::vector<Vector3> vDir(count, Vector3(0.0f));
    const std::vector<Vector2>& uv0 = uvs_[0];
    // Without matching coordinates in channel 0 both sums stay zero, and each vertex ends up with
    // the fallback tangent.
    if (uv0.size() == count) {
        ForEachTriangle([&](int a, int b, int c) {
            Vector3 e1 = vertices_[b] - vertices_[a];
            Vector3 e2 = vertices_[c] - vertices_[a];
            Vector2 d1 = uv0[b] - uv0[a];
            Vector2 d2 = uv0[c] - uv0[a];
            float det = d1.x * d2.y - d2.x * d1.y;
            // A triangle with no area in texture space gives no direction, and dividing by its
            // determinant would blow up.
            if (std::fabs(det) < 1e-12f || !std::isfinite(det)) return;
            float r = 1.0f / det;
            // Solves the two edges for the u and v directions. Edges (2, 0, 0) and (0, 2, 0) with
            // coordinate steps (1, 0) and (0, 1) give det 1, s = (2, 0, 0) and t = (0, 2, 0).
            Vector3 s = (e1 * d2.y - e2 * d1.y) * r;
            Vector3 t = (e2 * d1.x - e1 * d2.x) * r;
            if (!Finite(s) || !Finite(t)) return;
            uDir[a] += s;
            uDir[b] += s;
            uDir[c] += s;
            vDir[a] += t;
            vDir[b] += t;
            vDir[c] += t;
        });
    }
    out.resize(count);
    // Unit vectors are scaled by one reciprocal rather than divided component by component: one
    // division instead of three per vector, in a loop that is bound by divisions.
    for (std::size_t i = 0; i < count; ++i) {
        Vector3 n = (*normals)[i];
        float nl = glm::length(n);
        n = (nl > 1e-6f && std::isfinite(nl)) ? n * (1.0f / nl) : Vector3(0, 1, 0);
        // Takes out the part along the normal; what is left lies in the surface.
        Vector3 t = uDir[i] - n * glm::dot(n, uDir[i]);
        float len = glm::length(t);
        if (len > 1e-12f && std::isfinite(len)) {
            t *= 1.0f / len;
            // The sign tells mirrored texture coordinates apart. For n = (0, 0, 1) and v growing
            // along +y, tangent (1, 0, 0) gives w = 1; if u runs the other way, tangent (-1, 0, 0)
            // gives w = -1.
            float w = glm::dot(glm::cross(n, t), vDir[i]) < 0.0f ? -1.0f : 1.0f;
            out[i] = Vector4(t, w);
        } else {
            out[i] = Vector4(FallbackTangent(n), 1.0f);
        }
    }
}

void Mesh::RecalculateTangents() {
    pendingTangents_ = nullptr;
    ComputeTangents(tangents_);
    Touch();
}

void Mesh::DeferTangents(TangentWork work) {
    // Empty work is replaced by one that reports failure, so ResolveTangents falls back to
    // ComputeTangents and pendingTangents_ still shows that something is due.
    if (!work) work = [](const Mesh&, std::vector<Vector4>&) { return false; };
    pendingTangents_ = std::move(work);
    Touch();
}

// Must be called only while work is pending, since it runs the stored work without testing it.
void Mesh::ResolveTangents() const {
    // The work is moved out and the member cleared before it runs, so the mesh it reads no longer
    // counts as pending.
    const TangentWork work = std::move(pendingTangents_);
    pendingTangents_ = nullptr;
    // Work that fails may leave partial results; ComputeTangents resizes the list and writes each
    // entry again.
    if (!work(*this, tangents_)) ComputeTangents(tangents_);
}

// Replaces this mesh with the sub-meshes the entries name. Entries without a mesh or with a bad
// sub-mesh number are skipped and make the result false, but the others are still combined.
bool Mesh::CombineMeshes(const std::vector<CombineInstance>& entries, bool mergeSubMeshes,
                         bool useMatrices) {
    auto valid = [](const CombineInstance& e) {
        return e.mesh && e.subMeshIndex >= 0 && e.subMeshIndex < e.mesh->subMeshCount();
    };
    Combined all;
    all.Prepare(entries, valid);
    bool allUsed = true;
    std::vector<SubMeshDescriptor> ranges;
    std::vector<Matrix4x4> poses;
    std::vector<int> remap;
    for (const auto& e : entries) {
        const int start = static_cast<int>(all.indices.size());
        if (!valid(e)) {
            allUsed = false;
            // A skipped entry still gets an empty range, so sub-mesh i keeps matching entry i.
            if (!mergeSubMeshes) ranges.push_back({start, 0});
            continue;
        }
        const Mesh& m = *e.mesh;
        all.Append(m, m.subMeshes_[static_cast<std::size_t>(e.subMeshIndex)], Placement(e.transform, useMatrices), remap);
        // The first bind poses found serve the whole result, and bone weights are copied
        // unchanged, so skinned entries need to share one bone order.
        if (poses.empty()) poses = m.bindposes_;
        if (!mergeSubMeshes) ranges.push_back({start, static_cast<int>(all.indices.size()) - start});
    }
    if (mergeSubMeshes) ranges.assign(1, SubMeshDescriptor{0, static_cast<int>(all.indices.size())});

    // The result is built apart and swapped in at the end, so this mesh may itself be among the
    // entries.
    vertices_.swap(all.positions);
    normals_.swap(all.normals);
    tangents_.swap(all.tangents);
    // Work left from the old geometry would overwrite the combined tangents.
    pendingTangents_ = nullptr;
    for (int c = 0; c < kUVChannels; ++c) uvs_[c].swap(all.uvs[c]);
    boneWeights_.swap(all.weights);
    colors_.swap(all.colors);
    bindposes_.swap(poses);
    indices_.swap(all.indices);
    subMeshes_.swap(ranges);
    RefreshMaxIndex();
    // Also calls Touch(), so no separate call is needed here.
    RecalculateBounds();
    return allUsed;
}

}  // namespace engine
