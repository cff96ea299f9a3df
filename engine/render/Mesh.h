#pragma once
// Triangle mesh data on the CPU; the graphics backend uploads it again whenever version() moves.

#include "engine/core/Asset.h"
#include "engine/core/Math.h"
#include "engine/core/Bounds.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace engine {

class Mesh;

/// Width of the indices the backend uploads.
enum class IndexFormat { UInt16, UInt32 };

/// A range of the index buffer drawn with one material.
struct SubMeshDescriptor {
    int indexStart = 0;  ///< First index of the range.
    int indexCount = 0;  ///< Number of indices (three per triangle).
    bool operator==(const SubMeshDescriptor&) const = default;
};

/// Up to four bones moving one vertex.
struct BoneWeight {
    glm::ivec4 bones{0};       ///< Bone indices into the skeleton / bind poses.
    glm::vec4 weights{0.0f};   ///< Weight of each bone; the four add up to 1.
    bool operator==(const BoneWeight&) const = default;
};

/// One piece of input to Mesh::CombineMeshes.
struct CombineInstance {
    std::shared_ptr<Mesh> mesh;        ///< Mesh to take the vertices from.
    int subMeshIndex = 0;              ///< Sub-mesh of `mesh` whose triangles are taken.
    Matrix4x4 transform{1.0f};         ///< Applied to the vertices when combining with matrices.
};

/// Vertex attributes, triangles split into sub-meshes, and bounds.
///
/// Winding: for a triangle (a, b, c) seen from its front, cross(b - a, c - a) points along the
/// outward normal in world coordinates (left-handed world, so the corners run clockwise on
/// screen).
///
/// Every attribute list is either empty or exactly vertexCount() long; a setter given a list of
/// another length refuses it and returns false. Setting vertices of another count resizes the
/// other attributes (zero-filled) and is refused only while triangles refer past the new count,
/// so writers that change the count clear the triangles first.
class Mesh : public Asset {
public:
    static constexpr int kUVChannels = 8;  ///< Texture coordinate sets per vertex.

    int objectFlags = 0;  ///< Object flags (visibility/saving bits), carried along by mesh utilities.

    Mesh();

    int vertexCount() const { return static_cast<int>(vertices_.size()); }  ///< Number of vertices.

    /// Vertex positions (units, mesh space).
    const std::vector<Vector3>& vertices() const { return vertices_; }
    bool SetVertices(std::span<const Vector3> v);
    bool SetVertices(std::vector<Vector3>&& v);

    /// Unit normals, one per vertex, or empty.
    const std::vector<Vector3>& normals() const { return normals_; }
    bool SetNormals(std::span<const Vector3> n);
    bool SetNormals(std::vector<Vector3>&& n);

    /// Tangents: xyz unit direction of +u, w = ±1 so that bitangent = cross(normal, xyz) · w.
    /// Tangents left pending by DeferTangents are worked out here first.
    const std::vector<Vector4>& tangents() const {
        if (pendingTangents_) ResolveTangents();
        return tangents_;
    }
    bool SetTangents(std::span<const Vector4> t);
    bool SetTangents(std::vector<Vector4>&& t);

    /// Writes into `out` the tangents RecalculateTangents would give the mesh `m`, and returns
    /// true; or returns false and leaves them to RecalculateTangents' own arithmetic.
    using TangentWork = std::function<bool(const Mesh& m, std::vector<Vector4>& out)>;
    /// RecalculateTangents, put off until the tangents are next read (tangents(), and so copies
    /// and CombineMeshes): a mesh rewritten every frame whose tangents nothing reads pays nothing
    /// for them. They are then the tangents of the mesh as it is when they are read, worked out
    /// by `work` where it can. SetTangents, RecalculateTangents and Clear drop the pending work.
    /// Reading pending tangents writes them, so such a mesh is read from one thread at a time.
    void DeferTangents(TangentWork work);
    /// True while tangents wait to be worked out.
    bool tangentsPending() const { return static_cast<bool>(pendingTangents_); }

    /// Texture coordinates of set `channel` (0..7), or empty; (0, 0) is the texture's bottom left.
    const std::vector<Vector2>& uv(int channel = 0) const;
    bool SetUVs(int channel, std::span<const Vector2> uv);
    bool SetUVs(int channel, std::vector<Vector2>&& uv);

    /// Vertex colours (r, g, b, a in 0..1), one per vertex, or empty (drawn as white).
    const std::vector<Color>& colors() const { return colors_; }
    bool SetColors(std::span<const Color> c);
    bool SetColors(std::vector<Color>&& c);

    /// Skinning weights, one per vertex, or empty.
    const std::vector<BoneWeight>& boneWeights() const { return boneWeights_; }
    bool SetBoneWeights(std::span<const BoneWeight> w);
    bool SetBoneWeights(std::vector<BoneWeight>&& w);

    /// Inverse of each bone's mesh-space matrix at bind time, by bone index.
    const std::vector<Matrix4x4>& bindposes() const { return bindposes_; }
    void SetBindposes(std::vector<Matrix4x4> poses);

    /// Indices of every sub-mesh, one after the other in sub-mesh order.
    std::vector<int> triangles() const;
    /// Indices of sub-mesh `submesh`; empty when there is no such sub-mesh.
    std::vector<int> GetTriangles(int submesh) const;
    /// Makes `indices` the whole triangle list: one sub-mesh holding all of them. Refused when
    /// the count is not a multiple of 3 or an index is outside 0..vertexCount()-1.
    bool SetTriangles(std::span<const int> indices);
    bool SetTriangles(std::vector<int>&& indices);
    /// Replaces the triangles of sub-mesh `submesh` only; later ranges shift to make room.
    /// Refused as above, or when the sub-mesh does not exist.
    bool SetTriangles(std::span<const int> indices, int submesh);
    bool SetTriangles(std::vector<int>&& indices, int submesh);
    /// Makes `indices` the whole triangle list, as SetTriangles, when the caller has found their
    /// largest value on a pass of its own (`largest`, with the indices read unsigned, so none is
    /// negative); refused when that is outside 0..vertexCount()-1.
    bool SetCheckedTriangles(std::vector<int>&& indices, std::uint32_t largest);
    /// Removes every triangle and leaves one empty sub-mesh, so the vertex count may change.
    void ClearTriangles();

    /// The whole index buffer that the sub-mesh ranges point into.
    const std::vector<int>& indexBuffer() const { return indices_; }
    /// Replaces index buffer and sub-mesh ranges at once (checked as SetTriangles and SetSubMesh).
    bool SetIndexBuffer(std::span<const int> indices, std::span<const SubMeshDescriptor> subMeshes);
    bool SetIndexBuffer(std::vector<int>&& indices, std::span<const SubMeshDescriptor> subMeshes);

    /// Number of sub-meshes (a new mesh has one, empty).
    int subMeshCount() const { return static_cast<int>(subMeshes_.size()); }
    /// Adds empty sub-meshes at the end, or drops the last ones (and their indices at the end).
    void SetSubMeshCount(int count);
    /// Range of sub-mesh `index`; an empty range when there is none.
    SubMeshDescriptor GetSubMesh(int index) const;
    /// Points sub-mesh `index` at a range of the index buffer. Refused when the range leaves the
    /// buffer or is not whole triangles.
    bool SetSubMesh(int index, SubMeshDescriptor descriptor);

    /// Index width for upload: the one set, widened to UInt32 while more than 65535 vertices
    /// need it; without one set, UInt16 up to 65535 vertices, UInt32 above.
    IndexFormat indexFormat() const;
    void SetIndexFormat(IndexFormat format);
    bool hasIndexFormatSet() const { return indexFormatSet_; }  ///< True after SetIndexFormat.

    /// Box around the vertices (units, mesh space), as last recalculated or set.
    const Bounds& bounds() const { return bounds_; }
    void SetBounds(const Bounds& b);

    /// Removes vertices, attributes, triangles and bind poses; leaves one empty sub-mesh. Name,
    /// flags and index format stay.
    void Clear();

    /// Bounds from the current vertices (zero box when there are none).
    void RecalculateBounds();
    /// Area-weighted normals from the triangles; a vertex in no triangle gets +y.
    void RecalculateNormals();
    /// Tangents along +u of texture set 0, made perpendicular to the normals; where there are no
    /// texture coordinates (or they are degenerate) a direction perpendicular to the normal is
    /// chosen (+x projected, or +z for normals along x), w = 1.
    void RecalculateTangents();

    /// Replaces this mesh's content with the entries' sub-meshes. Without merging, entry i becomes
    /// sub-mesh i (an entry without a mesh or with a bad sub-mesh index becomes an empty
    /// sub-mesh, and the call returns false); with merging, one sub-mesh holds everything.
    /// With matrices, positions go through `transform`, normals through its inverse transpose and
    /// tangents through the matrix (both renormalised); a mirroring matrix also flips the
    /// triangles and the tangents' w so faces and bitangents keep their sides. Only vertices the
    /// chosen sub-mesh uses are taken, in their order. Attributes some entries lack are
    /// zero-filled (colours white-filled); bind poses come from the first entry that has any. Bounds are recalculated.
    bool CombineMeshes(const std::vector<CombineInstance>& entries, bool mergeSubMeshes = true,
                       bool useMatrices = true);

    /// Counter bumped by every change of the mesh data.
    std::uint64_t version() const { return version_; }

private:
    bool AcceptsAttributeSize(std::size_t n) const { return n == 0 || n == vertices_.size(); }
    bool BeforeVertexCount(std::size_t n);
    bool IndicesValid(std::span<const int> indices, int* largest = nullptr) const;
    void RefreshMaxIndex();
    bool ReplaceRange(int submesh, std::span<const int> indices);
    template <class F>
    void ForEachTriangle(F&& f) const;
    std::vector<Vector3> ComputeNormals() const;
    void ComputeTangents(std::vector<Vector4>& out) const;
    void ResolveTangents() const;
    void Touch() { ++version_; }

    std::vector<Vector3> vertices_;
    std::vector<Vector3> normals_;
    // Written when pending tangents are read: neither counts as a change of the mesh.
    mutable std::vector<Vector4> tangents_;
    mutable TangentWork pendingTangents_;
    std::vector<Vector2> uvs_[kUVChannels];
    std::vector<Color> colors_;
    std::vector<BoneWeight> boneWeights_;
    std::vector<Matrix4x4> bindposes_;
    std::vector<int> indices_;
    std::vector<SubMeshDescriptor> subMeshes_;
    Bounds bounds_;
    int maxIndex_ = -1;
    IndexFormat indexFormat_ = IndexFormat::UInt16;
    bool indexFormatSet_ = false;
    std::uint64_t version_ = 0;
};

}  // namespace engine
