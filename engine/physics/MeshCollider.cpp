/*
 * Turns a mesh into a Bullet shape in two stages. The unscaled shape, either a convex hull or a
 * triangle tree, is cached in the collider's body and reused until the mesh, its version or the
 * convex choice changes. Each build then derives the world shape from that cache for the current
 * scale. The shape key carries the same three inputs, so a change in one of them shows up as a
 * changed key.
 */
#include "engine/physics/MeshCollider.h"

#include "engine/core/Field.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/BulletShapes.h"
#include "engine/physics/ColliderBody.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

namespace engine {

void MeshCollider::Reflect(FieldVisitor& v) {
    Collider::Reflect(v);
    v("mesh", mesh);
    v("convex", convex);
}

std::shared_ptr<Mesh> MeshCollider::sourceMesh() const {
    if (mesh) return mesh;
    if (auto* filter = GetComponent<MeshFilter>()) return filter->sharedMesh;
    return nullptr;
}

void MeshCollider::GetShapeKey(ShapeKey& key) const {
    std::shared_ptr<Mesh> m = sourceMesh();
    key.values[0] = convex ? 1.0f : 0.0f;
    // Keeps the mesh's identity as well as its version, since two different meshes can share a
    // version number.
    key.source = m;
    key.version = m ? m->version() : 0;
}

namespace {
/// The unscaled shape of `mesh`, or null with the reason when it has nothing usable.
bool BuildMeshShape(const Mesh& mesh, bool convex, ColliderBody& body, std::string& error) {
    const std::vector<Vector3>& vertices = mesh.vertices();
    for (const Vector3& v : vertices)
        if (!BulletShapes::Finite(v)) {
            error = "has a mesh (\"" + mesh.name + "\") with non-finite vertices";
            return false;
        }
    if (convex) {
        Vector3 lo(0.0f), hi(0.0f);
        // Starting from the first vertex rather than zero keeps the origin out of the box: a flat
        // quad at z = 5 gets depth 0 and is refused, not depth 5.
        if (!vertices.empty()) lo = hi = vertices[0];
        for (const Vector3& v : vertices) {
            lo = glm::min(lo, v);
            hi = glm::max(hi, v);
        }
        Vector3 extent = hi - lo;
        if (vertices.size() < 4 || extent.x <= 0.0f || extent.y <= 0.0f || extent.z <= 0.0f) {
            error = "has a mesh (\"" + mesh.name + "\") without volume for a convex hull";
            return false;
        }
        auto hull = std::make_unique<btConvexHullShape>();
        // Passing false puts off the bounding box update, which is done once after the last point.
        for (const Vector3& v : vertices) hull->addPoint(ToBullet(v), false);
        hull->recalcLocalAabb();
        body.meshData.reset();
        body.meshShape = std::move(hull);
        return true;
    }
    std::vector<int> triangles = mesh.triangles();
    auto data = std::make_unique<btTriangleMesh>();
    // An incomplete triple at the end is ignored: 7 indices give two triangles.
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
        Vector3 a = vertices[triangles[i]], b = vertices[triangles[i + 1]], c = vertices[triangles[i + 2]];
        // Slivers give contact normals of no direction; they add nothing to the surface.
        if (glm::length(glm::cross(b - a, c - a)) <= 1e-12f) continue;
        data->addTriangle(ToBullet(a), ToBullet(b), ToBullet(c));
    }
    if (data->getNumTriangles() == 0) {
        error = "has a mesh (\"" + mesh.name + "\") without triangles";
        return false;
    }
    // The tree shape keeps a pointer to the triangle data, so the body must hold that data for as
    // long as the shape lives.
    body.meshShape = std::make_unique<btBvhTriangleMeshShape>(data.get(), true);
    body.meshData = std::move(data);
    return true;
}
}  // namespace

bool MeshCollider::BuildShape(ColliderBody& body, Vector3 scale, std::string& error) {
    std::shared_ptr<Mesh> m = sourceMesh();
    if (!m) {
        error = "has no mesh";
        return false;
    }
    if (scale.x == 0.0f || scale.y == 0.0f || scale.z == 0.0f) {
        error = "has a zero scale " + BulletShapes::Text(scale);
        return false;
    }
    // The world shape is rebuilt for each new scale; the triangles and their tree only when
    // the mesh itself changes.
    body.shape.reset();
    std::weak_ptr<const void> source = m;
    if (!SameOwner(body.meshSource, source) || body.meshVersion != m->version() || body.meshConvex != convex ||
        !body.meshShape) {
        // The scaled shape that may wrap this one was released above; the tree now goes before the
        // triangles it points to.
        body.meshShape.reset();
        body.meshData.reset();
        body.meshSource.reset();
        if (!BuildMeshShape(*m, convex, body, error)) return false;
        body.meshSource = source;
        body.meshVersion = m->version();
        body.meshConvex = convex;
    }
    if (convex) {
        auto* hull = static_cast<btConvexHullShape*>(body.meshShape.get());
        auto scaled = std::make_unique<btConvexHullShape>();
        // The scale is baked into each point, so (1, 2, 3) at scale (2, 1, 1) becomes (2, 2, 3),
        // and the cached hull stays unscaled.
        for (int i = 0; i < hull->getNumPoints(); ++i)
            scaled->addPoint(hull->getUnscaledPoints()[i] * ToBullet(scale), false);
        scaled->recalcLocalAabb();
        // Bullet's larger default margin would pad the hull noticeably.
        scaled->setMargin(0.001f);
        body.shape = std::move(scaled);
    } else {
        // Only wraps the cached tree, so a new scale costs no tree rebuild, but the cached shape
        // must outlive this one.
        body.shape = std::make_unique<btScaledBvhTriangleMeshShape>(
            static_cast<btBvhTriangleMeshShape*>(body.meshShape.get()), ToBullet(scale));
    }
    body.offset = Vector3(0.0f);
    return true;
}

}  // namespace engine
