#pragma once
// The player character: movement under gravity, animations, falls, contacts, worn items, pole parts.

#include "engine/async/Task.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/LevelConfig.h"

#include <string>
#include <vector>

namespace engine {
class Animator;
class CharacterController;
class SkinnedMeshRenderer;
class SceneObject;
}  // namespace engine
class GoodItem;

/// On the player's object (tagged "Player", with a character controller, an animator and a skinned mesh).
class PlayerController : public engine::Component {
public:
    PlayerStateEnum playerState = PlayerStateEnum::None;        ///< Current player state.
    engine::Ref<engine::CharacterController> characterController;
    float speedHop = 2.7f;                                      ///< Hop speed (units/s).
    engine::Ref<engine::Animator> animator;
    static constexpr float maxPoleParts = 6.0f;                 ///< Parts that make a full pole.
    float numOfPoleCollected = 1.0f;                            ///< Pole parts counted so far.
    std::vector<engine::Ref<engine::SceneObject>> attachedItems;  ///< Items on the bones, in order.
    static constexpr int maxLives = 3;
    int numOfLives = 0;
    bool characterIsActive = false;                             ///< Between FadeIn and FadeOut.
    engine::Ref<engine::SkinnedMeshRenderer> skinnedRenderer;
    float speed = 1.0f;                                         ///< Run speed (units/s).
    engine::Vector3 startPosition{0.0f};
    engine::Quaternion startRotation = engine::Math::Identity();
    engine::Vector3 moveDirection{0.0f};                        ///< Velocity carried between steps (units/s).

    /// Collected share of the pole, in (0, 1].
    float PoleLength() const;
    void PlayAnimation(const std::string& name);
    void SetAnimation(PlayerStateEnum state);
    void Move(engine::Vector2 direction);
    void MoveHop(engine::Vector2 direction);
    engine::Task FallingHigh();
    void SetCollectedPolePart() { numOfPoleCollected += 1.0f; }
    void ResetCollectedPolePart() { numOfPoleCollected = 1.0f; }
    void AttachItem(GoodItem& item, const std::string& boneName, engine::Vector3 attachPosition,
                    engine::Vector3 attachRotation);
    void FadeOut();
    void FadeIn(engine::Vector3 pos, PlayerStateEnum newPlayerState);
    /// In play, in the air and going down, with no fall report of this level on its way.
    bool IsFallingFreely() const;

    void OnCreate() override;
    void OnControllerHit(const engine::ControllerColliderHit& hit) override;
    void Reflect(engine::FieldVisitor& v) override;

private:
    int fallReportRun_ = -1;  ///< The level run whose fall report is waiting, or -1.
    void SetPlayerState(PlayerStateEnum state);
    void SetBool(const char* name, bool value);
};
