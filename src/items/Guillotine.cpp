/*
 * Moves one blade up and down, reading its height afresh each frame and keeping only the direction
 * between frames.
 */
#include "items/Guillotine.h"

#include "engine/core/Field.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

void Guillotine::Update() {
    if (!leftGuillotine) return;
    engine::Transform& t = leftGuillotine->transform();
    engine::Vector3 p = t.localPosition();
    float delta;
    // The limits are tested before moving, so a blade overshoots by less than a step: 2.715 rises
    // to 2.725, then turns back.
    if (p.y <= min) {
        leftDirection = 1;
        delta = step;
    } else if (p.y >= max) {
        leftDirection = -1;
        delta = -step;
    } else {
        delta = static_cast<float>(leftDirection) * step;
    }
    t.SetLocalPosition(engine::Vector3(p.x, p.y + delta, p.z));
}

void Guillotine::Reflect(engine::FieldVisitor& v) {
    v("leftGuillotine", leftGuillotine);
    v("rightGuillotine", rightGuillotine);
}
