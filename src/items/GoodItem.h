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
class PlayerController;

/// On collectible items (tagged "PickupItem", "PolePart" or neither); collected by trigger contact.
class GoodItem : public engine::Component {
public:
    engine::Ref<engine::ParticleSystem> onRingParticle;     ///< Ring shown while the item is active.
    engine::Ref<engine::ParticleSystem> explosionParticle;  ///< Burst played by PlayExplosion.
    bool isGoodItem = false;                                ///< Level data only; nothing reads it.
    engine::Quaternion _rotation = engine::Math::Identity();  ///< World rotation at creation.
    bool alreadyUsed = false;                                 ///< Collected by the player; it then ignores the player.
    engine::Vector3 itemScale{1.0f};                          ///< Local scale given to a pickup on collection.
    engine::Vector3 stretchPosition{0.0f};                    ///< World position on the bent mesh.
    engine::Vector3 stretchRotation{0.0f};                    ///< World Euler angles on the bent mesh (degrees).
    engine::Vector3 attachPosition{0.0f};                     ///< Local position of the worn copy on its bone.
    engine::Vector3 attachRotation{0.0f};                     ///< Local Euler angles of the worn copy (degrees).
    std::string attachBone;                                   ///< Name of the attach point that carries the worn copy.

    /// Shows or hides the item's renderer and plays or stops its ring.
    void SetGoodItemActive(bool isActive);
    /// Plays the explosion, if any, and stops it 2 s of game time later.
    void PlayExplosion();

    void OnCreate() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void Reflect(engine::FieldVisitor& v) override;

private:
    void CollectPickup(PlayerController& p);
    engine::Routine StopExplosion();
    engine::Ref<engine::Renderer> _renderer;
};
