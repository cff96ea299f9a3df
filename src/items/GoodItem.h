#pragma once
// A collectible item: worn by the runner and merged into the contortionist, or a pole part.

#include "engine/async/Routine.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

#include <string>

namespace engine {
class ParticleSystem;
class Renderer;
}  // namespace engine

/// On collectible items (tagged "PickupItem", "PolePart" or neither).
class GoodItem : public engine::Component {
public:
    engine::Ref<engine::ParticleSystem> onRingParticle;     ///< Ring shown while the item is active.
    engine::Ref<engine::ParticleSystem> explosionParticle;  ///< Burst played by PlayExplosion.
    bool isGoodItem = true;
    engine::Quaternion _rotation = engine::Math::Identity();  ///< World rotation at creation.
    bool alreadyUsed = false;                                 ///< Collected by the player.
    engine::Vector3 itemScale{1.0f};                          ///< Local scale given on collection.
    engine::Vector3 stretchPosition{0.0f};                    ///< World position on the bent mesh.
    engine::Vector3 stretchRotation{0.0f};                    ///< World Euler angles on the bent mesh (degrees).
    engine::Vector3 attachPosition{0.0f};                     ///< Local position of the worn copy on its bone.
    engine::Vector3 attachRotation{0.0f};                     ///< Local Euler angles of the worn copy (degrees).
    std::string attachBone;                                   ///< Bone that carries the worn copy.

    void SetGoodItemActive(bool isActive);
    void PlayExplosion();

    void OnCreate() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void Reflect(engine::FieldVisitor& v) override;

private:
    engine::Routine StopExplosion();
    engine::Ref<engine::Renderer> _renderer;
};

/// A harmful-looking item that only spins and shrinks, by fixed steps per frame.
class BadItem : public engine::Component {
public:
    void Update() override;
};
