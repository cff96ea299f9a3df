/*
 * Stores a control node's values and tells listeners when one changes. Each setter compares,
 * stores and only then raises Changed, so a listener reads the new value; changing several values
 * raises the event once for each.
 */
#include "curves/SplineNode.h"

#include "engine/core/Field.h"

// Uses the setters, but nobody can have subscribed yet, so the events reach no one.
SplineNode::SplineNode(engine::Vector3 position, engine::Vector3 direction) {
    SetPosition(position);
    SetDirection(direction);
}

// Exact comparison on purpose: any real edit, however small, must reach the curves.
void SplineNode::SetPosition(engine::Vector3 value) {
    if (value == position) return;
    position = value;
    Changed.Raise(*this);
}

void SplineNode::SetDirection(engine::Vector3 value) {
    if (value == direction) return;
    direction = value;
    Changed.Raise(*this);
}

void SplineNode::SetUp(engine::Vector3 value) {
    if (value == up) return;
    up = value;
    Changed.Raise(*this);
}

void SplineNode::SetScale(engine::Vector2 value) {
    if (value == scale) return;
    scale = value;
    Changed.Raise(*this);
}

void SplineNode::SetRoll(float value) {
    if (value == roll) return;
    roll = value;
    Changed.Raise(*this);
}

void SplineNode::Reflect(engine::FieldVisitor& visitor) {
    visitor("position", position);
    visitor("direction", direction);
    visitor("up", up);
    visitor("scale", scale);
    visitor("roll", roll);
}
