/*
 * Answers where a camera looks and how its pixels map to the world. Screen conversions scale by
 * the target's pixel size and go through the viewport ones, which use the view's half extents and
 * the transform's position and rotation, leaving its scale out. The drawing matrices are built
 * separately from the same fields, so both paths must agree on field of view, aspect and size.
 * Enabling hands the camera to the scene's render world, whose list feeds the static lookups.
 */
#include "engine/render/Camera.h"

#include "engine/core/Field.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/Screen.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace engine {

Camera* Camera::main() {
    Scene* scene = Scene::current();
    RenderWorld* world = scene ? scene->TryGet<RenderWorld>() : nullptr;
    if (!world) return nullptr;
    for (Camera* c : world->cameras())
        if (c->CompareTag("MainCamera")) return c;
    return world->cameras().empty() ? nullptr : world->cameras().front();
}

std::vector<Camera*> Camera::allCameras() {
    Scene* scene = Scene::current();
    RenderWorld* world = scene ? scene->TryGet<RenderWorld>() : nullptr;
    if (!world) return {};
    std::vector<Camera*> out = world->cameras();
    // Sorts a copy, so the world's own list keeps its order; cameras of equal depth stay in that
    // order.
    std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return out;
}

int Camera::pixelWidth() const {
    return targetTexture && targetTexture->width() > 0 ? targetTexture->width() : std::max(Screen::width, 1);
}

int Camera::pixelHeight() const {
    return targetTexture && targetTexture->height() > 0 ? targetTexture->height() : std::max(Screen::height, 1);
}

// Both sizes are at least 1, so the division is defined even before the screen has a size.
float Camera::aspect() const { return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight()); }

Matrix4x4 Camera::worldToCameraMatrix() const {
    // The world is left-handed; mirroring z turns it into the API's right-handed view space.
    const Matrix4x4 world = Math::TRS(transform().position(), transform().rotation(), Vector3(1.0f));
    return glm::scale(Matrix4x4(1.0f), Vector3(1.0f, 1.0f, -1.0f)) * glm::inverse(world);
}

Matrix4x4 Camera::projectionMatrix() const {
    // A near plane of 0 would make the perspective depth terms collapse, so it is raised to
    // 0.0001, and far is then kept beyond it.
    const float n = std::max(nearClipPlane, 1e-4f);
    const float f = std::max(farClipPlane, n + 1e-3f);
    if (orthographic) {
        const float h = orthographicSize;
        const float w = h * aspect();
        return glm::ortho(-w, w, -h, h, n, f);
    }
    return glm::perspective(glm::radians(std::clamp(fieldOfView, 0.01f, 179.0f)), aspect(), n, f);
}

Vector2 Camera::HalfExtents() const {
    if (orthographic) return Vector2(orthographicSize * aspect(), orthographicSize);
    const float t = std::tan(glm::radians(std::clamp(fieldOfView, 0.01f, 179.0f)) * 0.5f);
    return Vector2(t * aspect(), t);
}

// With a 90 degree field of view and aspect 2 the half extents are (2, 1), so viewport (1, 0.5,
// 10) becomes local (20, 0, 10) before rotation and position are added.
Vector3 Camera::ViewportToWorldPoint(Vector3 vp) const {
    const Vector2 half = HalfExtents();
    const float ndcX = vp.x * 2.0f - 1.0f;
    const float ndcY = vp.y * 2.0f - 1.0f;
    const float scale = orthographic ? 1.0f : vp.z;
    const Vector3 local(ndcX * half.x * scale, ndcY * half.y * scale, vp.z);
    return transform().position() + transform().rotation() * local;
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    const Vector3 local = glm::inverse(transform().rotation()) * (world - transform().position());
    const Vector2 half = HalfExtents();
    // Undoes the perspective spread at this depth. Behind the camera z is negative and x and y
    // come out mirrored, so test z before using them.
    const float scale = orthographic ? 1.0f : local.z;
    if (scale == 0.0f) return Vector3(0.5f, 0.5f, 0.0f);  // the camera's own position has no image
    return Vector3(local.x / (half.x * scale) * 0.5f + 0.5f, local.y / (half.y * scale) * 0.5f + 0.5f, local.z);
}

Vector3 Camera::ScreenToWorldPoint(Vector3 s) const {
    return ViewportToWorldPoint(Vector3(s.x / static_cast<float>(pixelWidth()), s.y / static_cast<float>(pixelHeight()), s.z));
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    const Vector3 vp = WorldToViewportPoint(world);
    return Vector3(vp.x * static_cast<float>(pixelWidth()), vp.y * static_cast<float>(pixelHeight()), vp.z);
}

Ray Camera::ScreenPointToRay(Vector3 s) const {
    Ray ray;
    // The origin lies on the near plane. Perspective rays fan out from the camera's position
    // through it; orthographic ones run along forward.
    ray.origin = ScreenToWorldPoint(Vector3(s.x, s.y, nearClipPlane));
    ray.direction = orthographic ? Math::Normalize(transform().forward())
                                 : Math::Normalize(ray.origin - transform().position());
    return ray;
}

void Camera::Reflect(FieldVisitor& v) {
    v("orthographic", orthographic);
    v("fieldOfView", fieldOfView);
    v("orthographicSize", orthographicSize);
    v("nearClipPlane", nearClipPlane);
    v("farClipPlane", farClipPlane);
    v("depth", depth);
    v("clearFlags", clearFlags);
    v("backgroundColor", backgroundColor);
    v("targetTexture", targetTexture);
}

void Camera::OnEnable() {
    if (RenderWorld* w = RenderWorld::Of(*this)) w->Add(*this);
}

void Camera::OnDisable() {
    if (RenderWorld* w = RenderWorld::Of(*this)) w->Remove(*this);
}

}  // namespace engine
