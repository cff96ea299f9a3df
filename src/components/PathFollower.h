#pragma once
// Moves its object round a closed path of way points at a constant speed.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include <cstdint>

namespace engine {
class Transform;
}  // namespace engine

/// Visits the children of `pathParent` in child order, back to the first after the last.
class PathFollower : public engine::Component {
public:
    /// A way point closer than this counts as reached (units).
    static constexpr float kReachedDistance = 0.1f;

    float speed = 3.0f;                         ///< Travel speed (units per second).
    engine::Ref<engine::Transform> pathParent;  ///< Path object; its children are the way points.
    engine::Ref<engine::Transform> targetPoint; ///< Way point being approached.
    std::int32_t index = 0;                     ///< Child index of `targetPoint`.

    void OnStart() override;
    void Update() override;
    void Reflect(engine::FieldVisitor& v) override;
};
