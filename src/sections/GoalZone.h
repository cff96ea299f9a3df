#pragma once
// The end zone of a level played on foot: walking into it wins.

#include "engine/core/Component.h"

/// On an object with a trigger collider. The player entering it during play wins the level and
/// dances; after the level has ended (caught at the same moment, say) it does nothing.
class GoalZone : public engine::Component {
public:
    void OnTriggerEnter(engine::Collider& other) override;
};
