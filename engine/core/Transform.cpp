/*
 * Stores each pose relative to the parent and works out the world matrix only when it is asked
 * for. Setters write the local fields and then call Touch, which marks this matrix and those below
 * it stale and tells the scene. World() rebuilds a stale matrix from the parent's, so one read
 * brings the whole chain of ancestors up to date. World-space setters first convert their value
 * into the parent's space, which makes the parent's current pose part of the result.
 */
#include "engine/core/Transform.h"

#include "engine/core/Field.h"
#include "engine/core/Scene.h"

#include <glm/gtc/matrix_inverse.hpp>

namespace engine {

Transform* Transform::parent() const {
    SceneObject* p = sceneObject().parent();
    return p ? &p->transform() : nullptr;
}

namespace {
// Shared by all transforms, so no two rebuilds get the same stamp. The first rebuild gets 1, which
// leaves 0 for a matrix never worked out.
std::uint64_t nextWorldStamp = 0;
}

void Transform::Touch() {
    ++version_;
    // A stale matrix has only stale ones below it, so there is nothing left to walk.
    if (worldValid_) ForgetWorld();
    // A transform already waiting in the scene's list isn't reported again, however often it
    // changes in between.
    if (!queued_)
        if (Scene* scene = sceneObject().scene()) scene->NoteTransformChange(*this);
}

void Transform::ForgetWorld() {
    worldValid_ = false;
    for (const auto& child : sceneObject().children()) {
        Transform& t = child->transform();
        if (t.worldValid_) t.ForgetWorld();
    }
}

const Matrix4x4& Transform::World() const {
    if (!worldValid_) {
        Matrix4x4 local = Math::TRS(localPosition_, localRotation_, localScale_);
        // Asking the parent through World() makes its matrix valid first, which keeps the rule
        // that a valid matrix has valid ancestors. Reading the parent's `world_` directly could
        // use a stale one.
        if (Transform* p = parent())
            world_ = p->World() * local;
        else
            world_ = local;
        worldStamp_ = ++nextWorldStamp;
        worldValid_ = true;
    }
    return world_;
}

std::uint64_t Transform::worldStamp() const {
    // Rebuilds a stale matrix first; otherwise the stamp from before the change would be returned.
    World();
    return worldStamp_;
}

Matrix4x4 Transform::localToWorldMatrix() const { return World(); }

Matrix4x4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

Vector3 Transform::position() const {
    if (Transform* p = parent()) return p->TransformPoint(localPosition_);
    return localPosition_;
}

// Undoes the parent's whole matrix. Under an unrotated parent at (10, 0, 0) with scale 2, world
// (14, 0, 0) is stored as local (2, 0, 0).
void Transform::SetPosition(Vector3 world) {
    if (Transform* p = parent())
        localPosition_ = p->InverseTransformPoint(world);
    else
        localPosition_ = world;
    Touch();
}

Quaternion Transform::rotation() const {
    if (Transform* p = parent()) return p->rotation() * localRotation_;
    return localRotation_;
}

void Transform::SetRotation(Quaternion world) {
    // World rotation is parent * local, so the parent's inverse goes on the left. Normalizing
    // stops rounding errors from building up in the stored quaternion.
    if (Transform* p = parent())
        localRotation_ = glm::normalize(glm::inverse(p->rotation()) * world);
    else
        localRotation_ = world;
    Touch();
}

void Transform::SetPositionAndRotation(Vector3 world, Quaternion rot) {
    SetPosition(world);
    SetRotation(rot);
}

Vector3 Transform::lossyScale() const {
    if (Transform* p = parent()) return p->lossyScale() * localScale_;
    return localScale_;
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    // w = 1 lets the matrix's translation count; TransformVector uses 0 to leave it out.
    return Vector3(localToWorldMatrix() * Vector4(local, 1.0f));
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    return Vector3(worldToLocalMatrix() * Vector4(world, 1.0f));
}

Vector3 Transform::TransformDirection(Vector3 local) const { return rotation() * local; }
Vector3 Transform::InverseTransformDirection(Vector3 world) const { return glm::inverse(rotation()) * world; }
Vector3 Transform::TransformVector(Vector3 local) const {
    return Vector3(localToWorldMatrix() * Vector4(local, 0.0f));
}

void Transform::Rotate(Vector3 eulerDegrees, Space space) {
    Quaternion q = Math::Euler(eulerDegrees);
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    // The world case needs the world rotation, so it goes through SetRotation to get back to a
    // local one.
    if (space == Space::Self)
        localRotation_ = glm::normalize(localRotation_ * q);
    else
        SetRotation(glm::normalize(q * rotation()));
    Touch();
}

void Transform::Rotate(Vector3 axis, float degrees, Space space) {
    Quaternion q = Math::AngleAxis(degrees, axis);
    if (space == Space::Self)
        localRotation_ = glm::normalize(localRotation_ * q);
    else
        SetRotation(glm::normalize(q * rotation()));
    Touch();
}

void Transform::Translate(Vector3 delta, Space space) {
    // The delta is rotated but not scaled, so a Self move of 1 covers one world unit whatever the
    // object's scale.
    if (space == Space::Self)
        SetPosition(position() + TransformDirection(delta));
    else
        SetPosition(position() + delta);
}

void Transform::LookAt(Vector3 worldTarget, Vector3 worldUp) {
    Vector3 dir = worldTarget - position();
    // Closer than about 1e-6 units there is no usable direction, so the rotation stays as it is.
    if (glm::dot(dir, dir) < 1e-12f) return;
    SetRotation(Math::LookRotation(dir, worldUp));
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    Scene* scene = sceneObject().scene();
    if (scene)
        scene->Reparent(sceneObject(), newParent ? &newParent->sceneObject() : nullptr, worldPositionStays, -1);
    else
        Scene::ReparentTemplate(sceneObject(), newParent ? &newParent->sceneObject() : nullptr, worldPositionStays);
}

int Transform::childCount() const { return sceneObject().childCount(); }

Transform* Transform::GetChild(int index) const {
    SceneObject* c = sceneObject().child(index);
    return c ? &c->transform() : nullptr;
}

int Transform::GetSiblingIndex() const {
    SceneObject& self = sceneObject();
    // A root has no parent to list it, so its place is looked up among the scene's roots.
    const auto& siblings = self.parent() ? self.parent()->children() : self.scene()->roots();
    for (std::size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == &self) return static_cast<int>(i);
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    Scene::MoveSibling(sceneObject(), index);
    Touch();
}

Transform* Transform::Find(const std::string& path) const {
    SceneObject* o = sceneObject().Find(path);
    return o ? &o->transform() : nullptr;
}

void Transform::Reflect(FieldVisitor& v) {
    // Comes before the visits and whatever the visitor does, so a visitor that only reads also
    // raises the version.
    Touch();  // the list may write the fields
    v("localPosition", localPosition_);
    v("localRotation", localRotation_);
    v("localScale", localScale_);
}

}  // namespace engine
