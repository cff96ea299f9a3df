#pragma once
// One zone of the end-of-level run-out; the player's landing rule looks for it.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include <string>

/// End zone marker. It stands its label above its left part, readable from the camera.
class EndLevelSection : public engine::Component {
public:
    int sectionId = 0;  ///< Number of the zone.
    std::string label;  ///< Shown above the zone; empty shows its multiplier ("x4").

    int sectionMultiplier() const { return sectionId * 2; }
    /// What the zone's label reads.
    std::string LabelText() const;
    void OnTriggerEnter(engine::Collider& other) override {}
    void OnStart() override;
    void OnDestroy() override;
    void Reflect(engine::FieldVisitor& v) override;

private:
    engine::Ref<engine::SceneObject> labelObject_;
};
