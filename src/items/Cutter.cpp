/*
 * Spins the blade and sorts trigger contacts by tag: a bent player falls, a runner ends the level
 * with an obstacle hit. Both paths run in one coroutine, which waits only for the fall.
 */
#include "items/Cutter.h"

#include "curves/ContortAlong.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "game/GameManager.h"
#include "game/Tags.h"

void Cutter::OnCreate() { alreadyCut = false; }

void Cutter::Update() {
    transform().Rotate(engine::Vector3(0.0f, 0.0f, 1.0f), spinSpeed * engine::Time::deltaTime, engine::Space::Self);
}

void Cutter::OnTriggerEnter(engine::Collider& other) { Cut(other); }

engine::Task Cutter::Cut(engine::Collider& other) {
    if (alreadyCut) co_return;
    if (other.CompareTag(Tags::BentPlayerTag)) {
        // The contortionist's collision objects sit beside the contortion, under one parent.
        engine::SceneObject* parent = other.sceneObject().parent();
        ContortAlong* contortion = parent ? parent->GetComponentInChildren<ContortAlong>() : nullptr;
        // Leaving before the flag is set keeps the blade live for a later contact.
        if (!contortion) co_return;
        // Set before the wait, so contacts during the fall already stop at the first test.
        alreadyCut = true;
        co_await contortion->FallDown();
    } else if (other.CompareTag(Tags::PlayerTag)) {
        if (GameManager* gm = GameManager::Instance()) gm->OnEndLevelPlayerHit(Game::State::EndLevelReasonEnum::Obstacle);
    }
}
