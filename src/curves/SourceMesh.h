#pragma once

#include "curves/MeshVertex.h"
#include "engine/core/Math.h"
#include "engine/render/Mesh.h"

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class ThreadAdapter;

/// A mesh to be bent plus the transform applied to it first, and the vertex data prepared
/// from both (in the background) before the first bend.
class SourceMesh {
public:
    /// Called on the main thread once the prepared data has been stored.
    using OnBuildDataDelegate = std::function<void()>;
    /// Receives the prepared data: smallest x (units), extent along x (units), vertices.
    using JobResultHandler = std::function<void(float minX, float length, std::vector<MeshVertex> vertices)>;
    /// Receives why a preparation failed (the error's text), on the main thread.
    using JobFailureHandler = std::function<void(const std::string& error)>;

    /// What the preparation computes from a mesh's arrays.
    struct ThreadInitResult {
        float minX = 0.0f;                ///< Smallest prepared x (units).
        float length = 0.0f;              ///< Extent of the prepared vertices along x (units).
        std::vector<MeshVertex> vertices; ///< Transformed vertices, in the mesh's order.
    };

    /// Source without a mesh, transform all zero.
    SourceMesh() = default;
    /// A copy has everything but a running build: that one hands back to the original only.
    SourceMesh(const SourceMesh& other);
    SourceMesh(SourceMesh&& other) noexcept;
    /// Takes `other`'s content; a build still running for the replaced content hands back to
    /// no source (only its OnBuildData hears of it).
    SourceMesh& operator=(const SourceMesh& other);
    SourceMesh& operator=(SourceMesh&& other) noexcept;
    ~SourceMesh();

    /// Source for `mesh` with a zero translation, rotation and scale and no prepared data;
    /// callers set rotation and scale afterwards.
    static SourceMesh Build(std::shared_ptr<engine::Mesh> mesh);

    /// Copy with `translation` replaced (units) and no prepared data.
    SourceMesh Translate(engine::Vector3 translation) const;
    /// Copy with translation (x, y, z) (units) and no prepared data.
    SourceMesh Translate(float x, float y, float z) const { return Translate(engine::Vector3(x, y, z)); }
    /// Copy with `rotation` replaced and no prepared data.
    SourceMesh Rotate(engine::Quaternion rotation) const;
    /// Copy with `scale` replaced and no prepared data.
    SourceMesh Scale(engine::Vector3 scale) const;
    /// Copy with scale (x, y, z) and no prepared data.
    SourceMesh Scale(float x, float y, float z) const { return Scale(engine::Vector3(x, y, z)); }

    /// The mesh to bend.
    const std::shared_ptr<engine::Mesh>& Mesh() const { return mesh; }
    /// Prepared vertices; empty optional until the preparation has handed back.
    const std::optional<std::vector<MeshVertex>>& Vertices() const { return vertices; }
    /// Triangle list chosen by the preparation; empty optional before it ran.
    const std::optional<std::vector<int>>& Triangles() const { return triangles; }
    /// Smallest prepared x (units).
    float MinX() const { return minX; }
    /// Extent of the prepared vertices along x (units).
    float Length() const { return length; }

    /// Starts the background preparation of the mesh's vertices: chooses the triangle list
    /// (turned around when an odd number of scale components is negative) and queues the job
    /// with a dispatcher. The hand-back stores the results here and calls OnBuildData; a failed
    /// job logs its error and calls OnBuildData with nothing stored. Main thread; throws
    /// std::logic_error without a mesh.
    void BuildData();

    /// Queues the preparation of the given arrays on the thread pool. With a result handler a
    /// dispatcher is created first, and the handler (or, when the computation throws, the
    /// failure handler) runs on the main thread through it. Main thread.
    static void DoJobAsync(std::vector<engine::Vector3> meshVertices, std::vector<engine::Vector3> normals,
                           engine::Quaternion rotation, engine::Vector3 scale, engine::Vector3 translation,
                           std::vector<int> triangles, JobResultHandler jobResultHandler,
                           JobFailureHandler jobFailureHandler = {});
    /// The work item: unpacks the job state (positions, normals, rotation, scale, translation,
    /// triangles, dispatcher, result handler, failure handler), runs ThreadInit and hands the
    /// result to the dispatcher if its object still exists. Pool thread.
    static void ExecuteJob(std::any state);
    /// A new empty scene object with a ThreadAdapter; returns the adapter. Main thread.
    static ThreadAdapter& CreateMainThreadAdapter();

    /// Transforms `meshVertices` and `normals` (rotation, then component-wise scale, then
    /// translation for positions; each step skipped when it is the identity) and measures
    /// their extent along x. Pure: safe on any thread. Throws std::invalid_argument when the
    /// two arrays differ in length. `triangles` takes no part.
    static ThreadInitResult ThreadInit(std::span<const engine::Vector3> meshVertices,
                                       std::span<const engine::Vector3> normals, engine::Quaternion rotation,
                                       engine::Vector3 scale, engine::Vector3 translation,
                                       std::span<const int> triangles);

    /// Stores the preparation's results, then calls OnBuildData. Main thread.
    void OnInitComplete(float minX, float length, std::vector<MeshVertex> vertices);

    /// Same mesh object, equal translation, rotation and scale (curve tolerances); prepared data
    /// takes no part, so an equal source can stand in for one already prepared.
    bool operator==(const SourceMesh& other) const;

    /// Called once prepared data has been stored.
    OnBuildDataDelegate OnBuildData;

private:
    // Where a build's hand-back lands: this very source, until it is destroyed or overwritten.
    struct Anchor {
        SourceMesh* source = nullptr;
    };

    void ReleaseAnchor();

    SourceMesh WithTransform(engine::Vector3 translation, engine::Quaternion rotation, engine::Vector3 scale) const;

    std::shared_ptr<engine::Mesh> mesh;
    engine::Vector3 translation{0.0f};
    engine::Quaternion rotation{0.0f, 0.0f, 0.0f, 0.0f};
    engine::Vector3 scale{0.0f};
    std::optional<std::vector<MeshVertex>> vertices;
    std::optional<std::vector<int>> triangles;
    float minX = 0.0f;
    float length = 0.0f;
    std::shared_ptr<Anchor> anchor;
};
