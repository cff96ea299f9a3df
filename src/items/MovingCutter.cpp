#include "items/MovingCutter.h"

#include "engine/core/Field.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

void MovingCutter::OnCreate() { rightDirection = engine::Random::Range(0, 2) == 1; }

void MovingCutter::FixedUpdate() {
    if (!cutter) return;
    engine::Transform& t = cutter->transform();
    float x = t.position().x;
    // A step that reaches a border only turns; the cutter may overshoot it by up to one step.
    if (rightDirection) {
        if (x < border)
            t.Translate(engine::Vector3(step, 0.0f, 0.0f), engine::Space::World);
        else
            rightDirection = false;
    } else {
        if (x > -border)
            t.Translate(engine::Vector3(-step, 0.0f, 0.0f), engine::Space::World);
        else
            rightDirection = true;
    }
}

void MovingCutter::Reflect(engine::FieldVisitor& v) {
    v("cutter", cutter);
    v("border", border);
}
