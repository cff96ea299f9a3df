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
#include "ui/Feedback.h"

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
    if (other.CompareTag(Tags::PlayerTag)) {
        PlayerController* p = other.GetComponent<PlayerController>();
        if (alreadyUsed || !p) return;
        // Set before the tag test, so a second contact in the same frame finds the item used.
        alreadyUsed = true;
        if (CompareTag(Tags::PickupItemTag) || CompareTag(Tags::PolePartTag)) Feedback::ItemCollected();
        if (CompareTag(Tags::PickupItemTag)) {
            CollectPickup(*p);
        } else if (CompareTag(Tags::PolePartTag)) {
            p->SetCollectedPolePart();
            engine::Destroy(sceneObject());
        }
    } else if (other.CompareTag(Tags::BentPlayerTag)) {
        if (GameManager* gm = GameManager::Instance()) gm->OnPlayerCollectItem(sceneObject(), Tags::DiamondTag);
    }
}

void GoodItem::CollectPickup(PlayerController& p) {
    if (auto* box = GetComponent<engine::BoxCollider>()) engine::Destroy(*box);
    transform().SetLocalScale(itemScale);
    transform().SetLocalRotation(engine::Math::Identity());
    // The copy is made before the destroy above takes effect, so it carries a collider of its own.
    engine::SceneObject& copy = engine::Instantiate(sceneObject(), transform().position(), transform().rotation());
    if (auto* box = copy.GetComponent<engine::BoxCollider>()) {
        // Switched off at once as well: a worn copy still overlapping the player must not be
        // collected again by a later physics step of this frame.
        box->SetEnabled(false);
        engine::Destroy(*box);
    }
    if (GoodItem* worn = copy.GetComponent<GoodItem>()) p.AttachItem(*worn, attachBone, attachPosition, attachRotation);

    GameManager* gm = GameManager::Instance();
    BentMesh* bent = gm ? gm->bentMesh.get() : nullptr;
    if (!bent) {
        // A level without a contortionist: the runner still wears the copy, the original goes.
        engine::Log::Info("GoodItem: \"" + name() + "\" has no bent character mesh to join; only the runner wears it");
        engine::Destroy(sceneObject());
        return;
    }
    transform().SetPosition(stretchPosition);
    transform().SetEulerAngles(stretchRotation);
    transform().SetParent(&bent->transform(), true);
    bent->CombineMesh();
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
