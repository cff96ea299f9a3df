#pragma once
// Bullet-side state of one collider. Only the physics sources include this header.

#include "engine/core/Math.h"

#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class PhysicsWorld;
class Rigidbody;
class SceneObject;

/// The collision object, its shapes and what the world needs to keep it in step with the scene.
struct ColliderBody {
    // What the check before every query reads comes first, so it shares few cache lines.
    PhysicsWorld* world = nullptr;  ///< Set while registered.
    bool moved = false;             ///< Its object or an ancestor changed since it was last placed.
    float key[10] = {};             ///< The shape key the shape was last built from ...
    bool keyed = false;             ///< ... once there is one.
    std::uint64_t keyVersion = 0;
    std::weak_ptr<const void> keySource;

    bool inBullet = false;          ///< In the Bullet world (registered, finite, with a usable shape).
    bool followRotation = true;     ///< False for controllers: upright whatever the object's rotation.
    std::uint64_t serial = 0;       ///< Order of first registration; orders pairs and reports.
    std::uint64_t parentHash = 0;   ///< Only the chain of parents (owners change with it).
    Vector3 scale{1.0f};            ///< World scale the shape was built for.
    Vector3 offset{0.0f};           ///< Shape centre from the object's position (world units, before rotation).
    SceneObject* owner = nullptr;   ///< Object whose Rigidbody or controller makes it move, or null.
    Rigidbody* rigidbody = nullptr; ///< That Rigidbody, or null.
    std::string lastError;          ///< The shape error last logged, so each is logged once.
    std::string lastMoveError;      ///< Controllers: the move error last logged.

    btCollisionObject object;
    std::unique_ptr<btCollisionShape> shape;       ///< The shape in the world.
    std::unique_ptr<btConvexShape> sweepShape;     ///< Controllers: the capsule grown by the skin, for sweeps.
    std::unique_ptr<btTriangleMesh> meshData;      ///< Mesh colliders: the triangles (unscaled).
    std::unique_ptr<btCollisionShape> meshShape;   ///< Mesh colliders: the unscaled shape the scaled one wraps.
    std::weak_ptr<const void> meshSource;          ///< Mesh and version the cached mesh shape was built from.
    std::uint64_t meshVersion = 0;
    bool meshConvex = false;
};

/// True when both name the same shared object (or both none), even after it is gone.
inline bool SameOwner(const std::weak_ptr<const void>& a, const std::weak_ptr<const void>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

inline btVector3 ToBullet(Vector3 v) { return btVector3(v.x, v.y, v.z); }
inline Vector3 FromBullet(const btVector3& v) { return Vector3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBullet(Quaternion q) { return btQuaternion(q.x, q.y, q.z, q.w); }

}  // namespace engine
