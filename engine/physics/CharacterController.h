#pragma once
// The capsule that carries a character: moves by sweeps and slides along what it touches.

#include "engine/physics/Collider.h"
#include "engine/physics/CollisionFlags.h"

namespace engine {

/// An upright capsule (it never turns with its object) moved only through Move and SimpleMove.
/// It is a Collider, so triggers report it like any other: OnTriggerEnter receives it and its
/// object. It never acts as a trigger and passes through trigger volumes, entering them.
/// Disabled, it takes no part in collision at all, so disable, move the transform and enable
/// again is a teleport.
class CharacterController : public Collider {
public:
    CharacterController();

    ShapeField<float> height = 2.0f;       ///< Capsule height, end caps included (local units; scaled by y).
    ShapeField<float> radius = 0.5f;       ///< Capsule radius (local units; scaled by the larger of x and z).
    ShapeField<Vector3> center = Vector3(0.0f);      ///< Capsule middle relative to the object's position (local units, not rotated).
    ShapeField<float> skinWidth = 0.08f;   ///< Gap kept between the capsule and solid surfaces (units).
    float slopeLimit = 45.0f;  ///< Steepest slope still walked up (degrees).
    float stepOffset = 0.3f;   ///< Highest ledge stepped onto while grounded (units).

    /// Moves by `motion` (units), colliding and sliding; calls OnControllerHit on this object's
    /// components once per collider touched and enters or leaves triggers along the path. A
    /// collider that a handler switches off (a pickup collected on touch) does not stop the move.
    CollisionFlags Move(Vector3 motion);
    /// Moves at `speed` (units/s, y ignored) for this frame's deltaTime, with the world's
    /// gravity added to the vertical speed. Returns isGrounded.
    bool SimpleMove(Vector3 speed);

    bool isGrounded() const { return isGrounded_; }               ///< Touched something below during the last move.
    Vector3 velocity() const { return velocity_; }                ///< Actual displacement of the last move / deltaTime (units/s).
    CollisionFlags collisionFlags() const { return flags_; }      ///< Sides touched during the last move.

    void Reflect(FieldVisitor& v) override;

protected:
    void GetShapeKey(ShapeKey& key) const override;
    bool BuildShape(ColliderBody& body, Vector3 scale, std::string& error) override;
    bool actsAsTrigger() const override { return false; }

private:
    /// Puts the object `displacement` from `startPosition` and keeps the move's velocity and flags.
    void Settle(Vector3 startPosition, Vector3 displacement, CollisionFlags flags);

    bool isGrounded_ = false;
    Vector3 velocity_{0.0f};
    CollisionFlags flags_ = CollisionFlags::None;
};

}  // namespace engine
