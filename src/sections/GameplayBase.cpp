/*
 * Reflects the chain fields; derived overrides shown here call it first.
 */
#include "sections/GameplayBase.h"

#include "engine/core/Field.h"

void GameplayBase::Reflect(engine::FieldVisitor& v) {
    v("gameplayId", gameplayId);
    v("nextGameplay", nextGameplay);
}
