#include "items/GoodItem.h"

#include "engine/async/WaitSeconds.h"
#include "engine/core/Field.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "game/GameManager.h"
#include "game/Tags.h"
#include "player/PlayerController.h"
#include "sections/BentMesh.h"

CONTORT_COMPONENT(GoodItem);
CONTORT_COMPONENT(BadItem);

void GoodItem::OnCreate() {
    _renderer = engine::Ref<engine::Renderer>(GetComponent<engine::Renderer>());
    _rotation = transform().rotation();
    alreadyUsed = false;
    itemScale = engine::Vector3(1.0f);
}

void GoodItem::SetGoodItemActive(bool isActive) {
    if (_renderer) _renderer->SetEnabled(isActive);
    if (onRingParticle) {
        if (isActive)
            onRingParticle->Play();
        else
            onRingParticle->Stop();
    }
}

void GoodItem::PlayExplosion() {
    if (explosionParticle) explosionParticle->Play();
    engine::StartRoutine(*this, StopExplosion());
}

engine::Routine GoodItem::StopExplosion() {
    co_await engine::WaitSeconds{2.0f};
    if (explosionParticle) explosionParticle->Stop();
}

void GoodItem::OnTriggerEnter(engine::Collider& other) {
    GameManager* gm = GameManager::Instance();
    if (other.CompareTag(Tags::PlayerTag)) {
        PlayerController* p = other.GetComponent<PlayerController>();
        if (alreadyUsed || !p) return;
        alreadyUsed = true;
        if (CompareTag(Tags::PickupItemTag)) {
            if (auto* box = GetComponent<engine::BoxCollider>()) engine::Destroy(*box);
            transform().SetLocalScale(itemScale);
            transform().SetLocalRotation(engine::Math::Identity());
            engine::SceneObject& copy = engine::Instantiate(sceneObject(), transform().position(), transform().rotation());
            if (auto* box = copy.GetComponent<engine::BoxCollider>()) engine::Destroy(*box);
            if (GoodItem* worn = copy.GetComponent<GoodItem>()) p->AttachItem(*worn, attachBone, attachPosition, attachRotation);
            BentMesh* bent = gm ? gm->bentMesh.get() : nullptr;
            if (!bent) {
                // Without a contortionist in the level the pickup is only worn by the runner.
                engine::Log::Info("GoodItem: \"" + name() + "\" has no bent character mesh to join; only the runner wears it");
                engine::Destroy(sceneObject());
                return;
            }
            transform().SetPosition(stretchPosition);
            transform().SetEulerAngles(stretchRotation);
            transform().SetParent(&bent->transform(), true);
            bent->CombineMesh();
        } else if (CompareTag(Tags::PolePartTag)) {
            p->numOfPoleCollected += 1.0f;
            engine::Destroy(sceneObject());
        }
    } else if (other.CompareTag(Tags::BentPlayerTag)) {
        if (gm) gm->OnPlayerCollectItem(sceneObject(), Tags::DiamondTag);
    }
}

void GoodItem::Reflect(engine::FieldVisitor& v) {
    v("onRingParticle", onRingParticle);
    v("explosionParticle", explosionParticle);
    v("isGoodItem", isGoodItem);
    v("stretchPosition", stretchPosition);
    v("stretchRotation", stretchRotation);
    v("attachPosition", attachPosition);
    v("attachRotation", attachRotation);
    v("attachBone", attachBone);
}

void BadItem::Update() {
    transform().Rotate(engine::Vector3(0.0f, 1.0f, 0.0f), 0.5f, engine::Space::Self);
    transform().SetLocalScale(transform().localScale() * 0.995f);
}
