#pragma once
// What OnControllerHit receives for each collider a character controller touched while moving.

#include "engine/core/Math.h"

namespace engine {

class CharacterController;
class Collider;
class SceneObject;

/// One collider touched during CharacterController::Move. Valid only during the hook call.
struct ControllerColliderHit {
    CharacterController* controller = nullptr;  ///< The controller that moved.
    Collider* collider = nullptr;               ///< The collider it touched.
    SceneObject* sceneObject = nullptr;         ///< The touched collider's object.
    Vector3 point{0.0f};                        ///< World position of the contact (units).
    Vector3 normal{0.0f};                       ///< Unit surface normal at the contact, facing the controller.
    Vector3 moveDirection{0.0f};                ///< Unit direction the controller was moving in when it touched.
    float moveLength = 0;                       ///< Distance travelled in this move before the touch (units).
};

}  // namespace engine
