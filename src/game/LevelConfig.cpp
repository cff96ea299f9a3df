/*
 * Names each record's fields for the engine's field visitor and builds the asset name of a level
 * from its id.
 */
#include "game/LevelConfig.h"

#include "engine/core/Field.h"
#include "engine/render/Texture2D.h"
#include "sections/GameplayBase.h"

#include <cstdio>

void PuzzlePart::Reflect(engine::FieldVisitor& v) {
    v("puzzlePartType", puzzlePartType);
    v("color", color);
    v("location", location);
}

void LevelStep::Reflect(engine::FieldVisitor& v) {
    v("color", color);
    v("texture", texture);
}

void LevelConfig::Reflect(engine::FieldVisitor& v) {
    v("LevelGameplay", LevelGameplay);
    v("puzzleParts", puzzleParts);
    v("gameplaySections", gameplaySections);
}

std::string LevelConfig::ConfigName(int levelId) {
    char buf[32];
    // Even the longest 32-bit id, sign included, makes 16 characters, well within the buffer.
    std::snprintf(buf, sizeof buf, "Level%05d", levelId);
    return buf;
}
