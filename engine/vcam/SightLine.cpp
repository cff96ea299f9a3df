/*
 * Hides renderers that block the view of the live camera's target. Each pass first shows what the
 * previous one hid, then tests the bounds of the active renderers against a shortened sight line.
 * hidden_ remembers what was switched off, so that the next pass or OnDisable can undo it.
 */
#include "engine/vcam/SightLine.h"

#include "engine/core/Field.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/Renderer.h"
#include "engine/vcam/CameraBrain.h"
#include "engine/vcam/VirtualCamera.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Walks up the parents, so the root itself counts as within; a null start gives false.
bool Within(const Transform* t, const Transform& root) {
    for (; t; t = t->parent())
        if (t == &root) return true;
    return false;
}
}  // namespace

bool SightLine::SegmentCrosses(Vector3 from, Vector3 to, Vector3 boxMin, Vector3 boxMax, float grow) {
    boxMin -= Vector3(grow);
    boxMax += Vector3(grow);
    // enter and leave bound the part of the segment inside all axes tested so far, as fractions of
    // its length; once they cross, it misses the box.
    float enter = 0.0f, leave = 1.0f;
    const Vector3 d = to - from;
    for (int axis = 0; axis < 3; ++axis) {
        if (std::abs(d[axis]) < 1e-8f) {
            if (from[axis] < boxMin[axis] || from[axis] > boxMax[axis]) return false;
            continue;
        }
        float t0 = (boxMin[axis] - from[axis]) / d[axis];
        float t1 = (boxMax[axis] - from[axis]) / d[axis];
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    return true;
}

void SightLine::ShowAll() {
    for (auto& r : hidden_)
        if (r) r->hiddenFromView = false;
    hidden_.clear();
}

void SightLine::Clear() {
    // Must come before the early returns, or renderers would stay hidden once the target is lost.
    ShowAll();
    CameraBrain* b = brain ? brain.get() : GetComponent<CameraBrain>();
    VirtualCamera* live = b ? b->liveCamera() : nullptr;
    Transform* target = live ? live->follow.get() : nullptr;
    RenderWorld* world = RenderWorld::Of(*this);
    if (!target || !world) return;
    const Vector3 from = transform().position();
    const Vector3 aim = target->position() + targetOffset;
    const float length = glm::distance(from, aim);
    if (length <= nearTarget) return;
    // With length 10 and nearTarget 1.5 the tested segment ends 8.5 units from the camera.
    const Vector3 to = from + (aim - from) * ((length - nearTarget) / length);
    for (Renderer* r : world->renderers()) {
        if (!r->isActiveAndEnabled()) continue;
        if (Within(&r->transform(), *target)) continue;
        const Bounds box = r->bounds();
        if (!SegmentCrosses(from, to, box.min(), box.max(), radius)) continue;
        r->hiddenFromView = true;
        hidden_.emplace_back(r);
    }
}

void SightLine::OnDisable() { ShowAll(); }

void SightLine::Reflect(FieldVisitor& v) {
    v("brain", brain);
    v("targetOffset", targetOffset);
    v("radius", radius);
    v("nearTarget", nearTarget);
}

}  // namespace engine
