/*
 * Spins and shrinks the item; the scaling compounds, leaving about 0.74 of the size after 60
 * frames.
 */
#include "items/BadItem.h"

#include "engine/core/Transform.h"

void BadItem::Update() {
    transform().Rotate(engine::Vector3(0.0f, 1.0f, 0.0f), 0.5f, engine::Space::Self);
    transform().SetLocalScale(transform().localScale() * 0.995f);
}
