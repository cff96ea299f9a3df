/*
 * Turns a mesh plus a translation, rotation and scale into transformed vertices, and measures
 * their start and extent along x. BuildData picks the triangle order at once, then DoJobAsync
 * packs copies of the inputs into an array of std::any and queues ExecuteJob on the thread pool.
 * The worker runs ThreadInit and posts the outcome through a ThreadAdapter, whose callback stores
 * it with OnInitComplete and fires OnBuildData. Since the source may be replaced or destroyed
 * while a job runs, callbacks reach it only through a weakly held anchor that ReleaseAnchor cuts.
 */
#include "curves/SourceMesh.h"

#include "curves/CurveMath.h"
#include "curves/MeshUtility.h"
#include "engine/async/ThreadPool.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Scene.h"
#include "jobs/ThreadAdapter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

using engine::Quaternion;
using engine::Vector3;

namespace {

// Positions in the job state array.
enum JobSlot : std::size_t {
    // The order matters: the six inputs come before kDispatcher, because ExecuteJob compares the
    // array size with kDispatcher to tell whether all inputs can be indexed. kJobSlots stays last,
    // as it gives the array its size.
    kPositions,
    kNormals,
    kRotation,
    kScale,
    kTranslation,
    kTriangles,
    kDispatcher,
    kHandler,
    kFailureHandler,
    kJobSlots,
};

// Reads an optional slot without throwing: a slot past the end, left empty or holding another type
// gives a default T. That is how an unset handler arrives in the job as an empty one.
template <typename T>
T ValueOr(const std::vector<std::any>& state, std::size_t slot) {
    if (slot >= state.size()) return T{};
    const T* value = std::any_cast<T>(&state[slot]);
    return value ? *value : T{};
}

}  // namespace

// The anchor is not copied, so a build running for the other source never delivers into this copy.
// Data already built is copied and needs no new build.
SourceMesh::SourceMesh(const SourceMesh& other)
    : OnBuildData(other.OnBuildData),
      mesh(other.mesh),
      translation(other.translation),
      rotation(other.rotation),
      scale(other.scale),
      vertices(other.vertices),
      triangles(other.triangles),
      minX(other.minX),
      length(other.length) {}

// The anchor stays behind with the moved-from object, because its back pointer names that object's
// address and not this one.
SourceMesh::SourceMesh(SourceMesh&& other) noexcept
    : OnBuildData(std::move(other.OnBuildData)),
      mesh(std::move(other.mesh)),
      translation(other.translation),
      rotation(other.rotation),
      scale(other.scale),
      vertices(std::move(other.vertices)),
      triangles(std::move(other.triangles)),
      minX(other.minX),
      length(other.length) {}

SourceMesh& SourceMesh::operator=(const SourceMesh& other) {
    if (this == &other) return *this;
    // Copying into a temporary first means that a copy that throws leaves this source unchanged;
    // the move that follows is noexcept.
    SourceMesh copy(other);
    return *this = std::move(copy);
}

SourceMesh& SourceMesh::operator=(SourceMesh&& other) noexcept {
    if (this == &other) return *this;
    // Must happen before new contents arrive: a build still running for the old mesh would
    // otherwise write its vertices over them.
    ReleaseAnchor();
    OnBuildData = std::move(other.OnBuildData);
    mesh = std::move(other.mesh);
    translation = other.translation;
    rotation = other.rotation;
    scale = other.scale;
    vertices = std::move(other.vertices);
    triangles = std::move(other.triangles);
    minX = other.minX;
    length = other.length;
    return *this;
}

SourceMesh::~SourceMesh() { ReleaseAnchor(); }

// Clears the back pointer as well as dropping the reference, since a callback may hold a locked
// anchor at this moment. The next BuildData then makes a fresh anchor, which earlier jobs cannot
// reach.
void SourceMesh::ReleaseAnchor() {
    if (anchor) anchor->source = nullptr;
    anchor.reset();
}

SourceMesh SourceMesh::Build(std::shared_ptr<engine::Mesh> mesh) {
    SourceMesh source;
    source.mesh = std::move(mesh);
    return source;
}

// Carries over only the inputs and the delegate. Vertices, triangles, minX and length depend on
// the transform, so the result needs its own BuildData call.
SourceMesh SourceMesh::WithTransform(Vector3 newTranslation, Quaternion newRotation, Vector3 newScale) const {
    SourceMesh copy;
    copy.mesh = mesh;
    copy.translation = newTranslation;
    copy.rotation = newRotation;
    copy.scale = newScale;
    copy.OnBuildData = OnBuildData;
    return copy;
}

// Replaces the translation and does not add to it: Translate(a).Translate(b) ends at b. Rotate and
// Scale replace their values likewise.
SourceMesh SourceMesh::Translate(Vector3 value) const { return WithTransform(value, rotation, scale); }

SourceMesh SourceMesh::Rotate(Quaternion value) const { return WithTransform(translation, value, scale); }

SourceMesh SourceMesh::Scale(Vector3 value) const { return WithTransform(translation, rotation, value); }

void SourceMesh::BuildData() {
    if (!mesh) throw std::logic_error("A source mesh without a mesh cannot be prepared for bending");
    // Scale (-1, 1, 1) counts 1 and reverses the triangles; (-1, -1, 1) counts 2, where the
    // mirrors cancel out and the mesh's own order stays.
    const int negative = (scale.x < 0.0f ? 1 : 0) + (scale.y < 0.0f ? 1 : 0) + (scale.z < 0.0f ? 1 : 0);
    // A mirror turns faces inside out; an odd number of mirrors needs the faces turned back.
    triangles = negative % 2 == 1 ? MeshUtility::GetReversedTriangles(*mesh) : mesh->triangles();

    if (!anchor) anchor = std::make_shared<Anchor>(Anchor{this});
    std::weak_ptr<Anchor> target = anchor;
    // When the source was replaced or destroyed in the meantime, its requester still hears that
    // the build is over, so it can start one for whatever it holds now.
    OnBuildDataDelegate requester = OnBuildData;
    JobResultHandler done = [target, requester](float newMinX, float newLength, std::vector<MeshVertex> newVertices) {
        const std::shared_ptr<Anchor> at = target.lock();
        if (at && at->source) {
            at->source->OnInitComplete(newMinX, newLength, std::move(newVertices));
        } else if (requester) {
            requester();
        }
    };
    JobFailureHandler failed = [target, requester](const std::string&) {
        const std::shared_ptr<Anchor> at = target.lock();
        if (at && at->source) {
            // A failed build still notifies, but leaves vertices, minX and length as they were
            // before it.
            if (at->source->OnBuildData) at->source->OnBuildData();
        } else if (requester) {
            requester();
        }
    };
    // The arrays are passed by value, so the job works on its own copies and never reads the mesh
    // from the worker thread.
    DoJobAsync(mesh->vertices(), mesh->normals(), rotation, scale, translation, *triangles, std::move(done),
               std::move(failed));
}

void SourceMesh::DoJobAsync(std::vector<Vector3> meshVertices, std::vector<Vector3> normals, Quaternion rotation,
                            Vector3 scale, Vector3 translation, std::vector<int> triangles,
                            JobResultHandler jobResultHandler, JobFailureHandler jobFailureHandler) {
    ThreadAdapter::Handle dispatcher;
    // The adapter is a scene component, so it is created here, before queuing, and not on the
    // worker. The test must also come before the handler is moved into the state below. Without a
    // result handler there is no dispatcher, and a failure is then only logged.
    if (jobResultHandler) dispatcher = CreateMainThreadAdapter().handle();
    std::vector<std::any> state(kJobSlots);
    state[kPositions] = std::move(meshVertices);
    state[kNormals] = std::move(normals);
    state[kRotation] = rotation;
    state[kScale] = scale;
    state[kTranslation] = translation;
    state[kTriangles] = std::move(triangles);
    if (dispatcher) state[kDispatcher] = dispatcher;
    if (jobResultHandler) state[kHandler] = std::move(jobResultHandler);
    if (jobFailureHandler) state[kFailureHandler] = std::move(jobFailureHandler);
    engine::ThreadPool::Queue(&SourceMesh::ExecuteJob, std::any(std::move(state)));
}

void SourceMesh::ExecuteJob(std::any state) {
    std::vector<std::any>* items = std::any_cast<std::vector<std::any>>(&state);
    if (!items) {
        engine::Log::Error("SourceMesh.ExecuteJob: the job state is not a list of the preparation's values");
        return;
    }
    // These three are read outside the try block so that the catch block can still report through
    // them.
    const auto dispatcher = ValueOr<ThreadAdapter::Handle>(*items, kDispatcher);
    const auto handler = ValueOr<JobResultHandler>(*items, kHandler);
    const auto failureHandler = ValueOr<JobFailureHandler>(*items, kFailureHandler);
    try {
        if (items->size() < kDispatcher) {
            throw std::invalid_argument("the job state holds " + std::to_string(items->size()) +
                                        " values, not the 8 the preparation needs");
        }
        // Casting to references avoids copying the arrays, which live in the state parameter until
        // the job returns. A slot of the wrong type throws std::bad_any_cast, which the catch
        // below turns into a failure report.
        const auto& positions = std::any_cast<const std::vector<Vector3>&>((*items)[kPositions]);
        const auto& normals = std::any_cast<const std::vector<Vector3>&>((*items)[kNormals]);
        const auto rotation = std::any_cast<Quaternion>((*items)[kRotation]);
        const auto scale = std::any_cast<Vector3>((*items)[kScale]);
        const auto translation = std::any_cast<Vector3>((*items)[kTranslation]);
        const auto& triangles = std::any_cast<const std::vector<int>&>((*items)[kTriangles]);
        ThreadInitResult result = ThreadInit(positions, normals, rotation, scale, translation, triangles);
        if (dispatcher && dispatcher.Exists()) {
            // The lambda is mutable so that the vertices can be moved out of its captured result.
            dispatcher.ExecuteOnUi([handler, result = std::move(result)]() mutable {
                if (handler) handler(result.minX, result.length, std::move(result.vertices));
            });
        }
    } catch (const std::exception& e) {
        // Without this hand-back the dispatcher would poll for ever and its requester wait.
        const std::string error = std::string("Preparing a source mesh for bending failed: ") + e.what();
        if (dispatcher && dispatcher.Exists()) {
            dispatcher.ExecuteOnUi([failureHandler, error] {
                engine::Log::Error(error);
                if (failureHandler) failureHandler(error);
            });
        } else {
            engine::Log::Error(error);
        }
    }
}

ThreadAdapter& SourceMesh::CreateMainThreadAdapter() {
    return engine::Scene::Current().CreateObject().AddComponent<ThreadAdapter>();
}

SourceMesh::ThreadInitResult SourceMesh::ThreadInit(std::span<const Vector3> meshVertices,
                                                    std::span<const Vector3> normals, Quaternion rotation,
                                                    Vector3 scale, Vector3 translation, std::span<const int>) {
    if (normals.size() != meshVertices.size()) {
        throw std::invalid_argument("Source mesh has " + std::to_string(meshVertices.size()) + " vertices but " +
                                    std::to_string(normals.size()) + " normals");
    }
    // Worked out once for the whole mesh, so parts of the transform that change nothing are
    // skipped for each vertex.
    const bool rotate = !CurveMath::Equal(rotation, engine::Math::Identity());
    const bool rescale = !CurveMath::Equal(scale, Vector3(1.0f));
    const bool move = !CurveMath::Equal(translation, Vector3(0.0f));

    ThreadInitResult result;
    result.vertices.reserve(meshVertices.size());
    for (std::size_t i = 0; i < meshVertices.size(); ++i) {
        MeshVertex v(meshVertices[i], normals[i]);
        // The order is rotate, scale, translate, so scale acts along the axes after rotation.
        // Position (1, 0, 0) turned 90 degrees about z is (0, 1, 0); scale (1, 2, 1) gives (0, 2,
        // 0), and translation (5, 0, 0) gives (5, 2, 0). Normals are directions and take no
        // translation.
        if (rotate) {
            v.position = rotation * v.position;
            v.normal = rotation * v.normal;
        }
        if (rescale) {
            v.position *= scale;
            v.normal *= scale;
        }
        if (move) v.position += translation;
        result.vertices.push_back(v);
    }

    float minX = std::numeric_limits<float>::max();
    // Starts from the negated max because numeric_limits<float>::min() is the smallest positive
    // normal value, which would be wrong for meshes lying wholly at negative x. Vertices at x =
    // -1, 0.5 and 2 give minX -1 and length 3.
    float maxX = -std::numeric_limits<float>::max();
    for (const MeshVertex& v : result.vertices) {
        maxX = std::max(maxX, v.position.x);
        minX = std::min(minX, v.position.x);
    }
    result.minX = minX;
    result.length = std::abs(maxX - minX);
    return result;
}

void SourceMesh::OnInitComplete(float newMinX, float newLength, std::vector<MeshVertex> newVertices) {
    minX = newMinX;
    length = newLength;
    vertices = std::move(newVertices);
    // Fired last, so that listeners find the new vertices, minX and length already in place.
    if (OnBuildData) OnBuildData();
}

// Compares the inputs only, and the mesh by pointer: two meshes with equal contents differ, while
// a built and an unbuilt source with the same mesh and transform are equal.
bool SourceMesh::operator==(const SourceMesh& other) const {
    return mesh == other.mesh && CurveMath::Equal(translation, other.translation) &&
           CurveMath::Equal(rotation, other.rotation) && CurveMath::Equal(scale, other.scale);
}
