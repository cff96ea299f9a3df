#pragma once
// One zone of the end-of-level run-out; the player's landing rule looks for it.

#include "engine/core/Component.h"

/// End zone marker.
class EndLevelSection : public engine::Component {
public:
    int sectionId = 0;  ///< Number of the zone.

    int sectionMultiplier() const { return sectionId * 2; }
    void OnTriggerEnter(engine::Collider& other) override {}
    void Reflect(engine::FieldVisitor& v) override;
};
