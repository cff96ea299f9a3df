#pragma once
// Marks an object (and the colliders below it) as moving for contact reports.

#include "engine/core/Component.h"

namespace engine {

/// A body moved by scripts through its transform. Its colliders and those of its descendants
/// count as moving: triggers report them, and their solid contacts report OnCollisionEnter.
/// There is no simulated motion; every body behaves as kinematic.
class Rigidbody : public Component {
public:
    bool isKinematic = false;  ///< Level data's flag for a script-driven body (all bodies are, today).

    void OnEnable() override;
    void OnDisable() override;
    void Reflect(FieldVisitor& v) override;
};

}  // namespace engine
