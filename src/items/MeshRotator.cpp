/*
 * Turns the object by a fixed angle per frame, so its speed follows the frame rate; the default
 * takes 720 frames for a full circle.
 */
#include "items/MeshRotator.h"

#include "engine/core/Field.h"
#include "engine/core/Transform.h"

void MeshRotator::OnStart() {
    if (engine::Math::Equal(rotateVector, engine::Vector3(0.0f))) rotateVector = defaultRotateVector;
}

void MeshRotator::Update() { transform().Rotate(rotateVector, engine::Space::Self); }

void MeshRotator::Reflect(engine::FieldVisitor& v) { v("rotateVector", rotateVector); }
