#pragma once

#include "curves/Event.h"
#include "engine/core/Math.h"

namespace engine {
class FieldVisitor;
}

/// Control node of a spline; curves on both sides of it listen to its changes.
/// Nodes are shared objects (held by std::shared_ptr), never copied.
class SplineNode {
public:
    /// Node at `position` whose outgoing control point is `direction`; up (0, 1, 0), scale (1, 1), roll 0.
    SplineNode(engine::Vector3 position, engine::Vector3 direction);
    /// Node at the origin with its control point there too; level data fills it in.
    SplineNode() = default;

    SplineNode(const SplineNode&) = delete;
    SplineNode& operator=(const SplineNode&) = delete;

    /// The node's point (units, spline space).
    engine::Vector3 Position() const { return position; }
    /// Outgoing control point as an absolute position (units, spline space); the incoming one is
    /// its mirror about Position.
    engine::Vector3 Direction() const { return direction; }
    /// Up vector at the node.
    engine::Vector3 Up() const { return up; }
    /// Cross-section scale at the node (x scales the mesh's z, y its y).
    engine::Vector2 Scale() const { return scale; }
    /// Roll about the curve at the node (degrees).
    float Roll() const { return roll; }

    // Each write of a different value stores it and raises Changed; writing the stored value
    // again is silent, so listeners do not recompute for nothing.
    /// Sets Position (units).
    void SetPosition(engine::Vector3 value);
    /// Sets Direction (units, absolute).
    void SetDirection(engine::Vector3 value);
    /// Sets Up.
    void SetUp(engine::Vector3 value);
    /// Sets Scale.
    void SetScale(engine::Vector2 value);
    /// Sets Roll (degrees).
    void SetRoll(float value);

    /// Raised after any of the five values changed; the argument is this node.
    Event<const SplineNode&> Changed;

    /// The five level-data values, for loading and cloning. Writes through the visitor go straight
    /// to the fields and raise nothing: they happen before any curve listens to the node.
    void Reflect(engine::FieldVisitor& visitor);

private:
    engine::Vector3 position{0.0f};
    engine::Vector3 direction{0.0f};
    engine::Vector3 up{0.0f, 1.0f, 0.0f};
    engine::Vector2 scale{1.0f, 1.0f};
    float roll = 0.0f;
};
