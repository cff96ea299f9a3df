#pragma once
// A seeker's eyes: it looks the way it walks, and a player it sees in the open, or walks into,
// has lost the level. What it sees is drawn on the ground, cut short by whatever hides.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class MeshFilter;
}  // namespace engine

/// On the seeker's object (moved by a PathFollower or anything else); its forward is its gaze.
class SeekerSight : public engine::Component {
public:
    static constexpr int kViewSegments = 24;  ///< Slices of the drawn view.

    float range = 6.0f;         ///< How far it sees (units, on the ground plane).
    float angle = 70.0f;        ///< Width of its view, edge to edge (degrees).
    float eyeHeight = 1.5f;     ///< Eyes above the object's origin (units).
    float reach = 0.9f;         ///< Closer than this it touches the player, looking or not (units).
    float turnSpeed = 240.0f;   ///< Fastest turn towards the way it walks (degrees/s).
    engine::Ref<engine::MeshFilter> view;  ///< Ground fan that shows what it sees; optional.

    /// The eyes' world position.
    engine::Vector3 Eye() const;
    /// Whether `point` is seen now: within `range` of the eyes and half of `angle` of the gaze,
    /// with nothing solid between the eyes and it.
    bool Sees(engine::Vector3 point) const;
    /// The same, were the seeker standing at `position` with its present gaze, seeing
    /// `extraRange` further and `extraDegrees` wider on each side.
    bool SeesFrom(engine::Vector3 position, engine::Vector3 point, float extraRange, float extraDegrees) const;
    /// How far the gaze reaches along the ground-plane direction `degrees` off its forward,
    /// stopped by the first solid thing (units, at most `range`).
    float ViewDistance(float degrees) const;

    void OnStart() override;
    void LateUpdate() override;
    void Reflect(engine::FieldVisitor& v) override;

private:
    /// Distance along the ray to the first thing that hides (the player, diamonds and the
    /// seeker's own parts do not), or `distance` when nothing does before it.
    float FirstHide(engine::Vector3 from, engine::Vector3 direction, float distance) const;
    void TurnToWalk();
    void Watch();
    void DrawView();

    engine::Vector3 lastPosition_{0.0f};
    float yaw_ = 0.0f;
};
