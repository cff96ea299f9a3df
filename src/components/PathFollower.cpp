/*
 * Moves an object from child to child of a path object. OnStart picks the first way point, and
 * Update steps towards the current one and chooses the next once it is close enough. Without a
 * path or way points, Update does nothing.
 */
#include "components/PathFollower.h"

#include "engine/core/Field.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

#include <glm/geometric.hpp>

void PathFollower::OnStart() {
    index = 0;
    if (!pathParent || pathParent->childCount() == 0) {
        engine::Log::Error("PathFollower: \"" + name() + "\" needs a path object with at least one way point");
        targetPoint.reset();
        return;
    }
    targetPoint = engine::Ref<engine::Transform>(pathParent->GetChild(0));
}

void PathFollower::Update() {
    if (!targetPoint || !pathParent || pathParent->childCount() == 0) return;
    engine::Transform& self = transform();
    self.SetPosition(engine::Math::MoveTowards(self.position(), targetPoint->position(), speed * engine::Time::deltaTime));
    if (glm::distance(self.position(), targetPoint->position()) < kReachedDistance) {
        // The remainder closes the loop: with three way points, index 2 is followed by (2 + 1) % 3
        // = 0.
        index = (index + 1) % pathParent->childCount();
        targetPoint = engine::Ref<engine::Transform>(pathParent->GetChild(index));
    }
}

void PathFollower::Reflect(engine::FieldVisitor& v) {
    v("speed", speed);
    v("pathParent", pathParent);
    v("targetPoint", targetPoint);
    v("index", index);
}
