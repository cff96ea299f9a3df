#pragma once
// The bent section: swaps the runner for the contortionist and carries it to the end marker.

#include "curves/ContortAlong.h"
#include "engine/async/Routine.h"
#include "engine/async/Task.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "sections/GameplayBase.h"

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine

/// Bent section. It plays the game's part of its contortion's falls: the runner comes back
/// where the body lands, and the level is lost unless only its end was left.
class BentGameplay : public GameplayBase, public ContortionFall {
public:
    engine::Ref<engine::SceneObject> pole;           ///< The pole the contortionist carries.
    engine::Ref<engine::SceneObject> contortionist;  ///< Carried along the section.
    engine::Ref<ContortAlong> spline;                ///< The contortion.
    engine::Ref<engine::Transform> startArrow;       ///< Start marker; moves towards the end marker.
    engine::Ref<engine::Transform> endArrow;         ///< End marker.
    bool isPlay = false;
    engine::Vector3 offset{0.0f};                    ///< Contortionist minus start marker, at creation.
    float speed = 2.5f;                              ///< Units per second.
    bool bentDone = false;
    float poleTilt = 30.0f;                          ///< Pole lean at either fall limit (degrees), towards the side that sinks.

    void StartGameplay() override {}
    void ResetGameplay() override;
    void BentGameplayDone();
    bool IsLastBentGameplay() const;
    void SetRate(float rate);
    /// Leans the pole with the contortion's balance, by the same signed distance that moves its
    /// collision objects: upright at the balance point, `poleTilt` at a fall limit.
    void TiltPole();
    /// A fall now reaches the end of the level (the section ending the level is the current one
    /// or the next): the runner falls to a win rather than losing the level.
    static bool CanFall();

    void WhileFalling() override;
    engine::Task Fall(engine::Vector3 landing) override;

    void OnCreate() override;
    void OnStart() override { ResetGameplay(); }
    void Update() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void Reflect(engine::FieldVisitor& v) override;

private:
    /// Makes this section the one that plays its contortion's falls.
    void HoldContortion();
    engine::Routine DisablePlayer();
    engine::Task EveryFrame();
};
