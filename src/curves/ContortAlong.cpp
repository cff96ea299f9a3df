/*
 * Lays a body mesh along a spline from one number, the rate, and lets it tip off the curve.
 * SetEnabled takes the mesh, has Init prepare the bender and puts the rate at rateStart. From then
 * on Update drifts the rate away from that point, shifts the two collision objects and bends the
 * mesh again, while SetRate moves the rate by hand. When the rate drifts too far, FallDown hides
 * the body and passes control to the ContortionFall; the falling flag then holds the rate still
 * until Reset clears it.
 */
#include "curves/ContortAlong.h"

#include "curves/MeshBender.h"
#include "curves/SourceMesh.h"
#include "curves/Spline.h"
#include "engine/async/Delay.h"
#include "engine/core/Field.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"

#include <algorithm>
#include <cmath>


// These rest positions are the base for later moves, which are written as rest plus offset, so
// repeated frames don't accumulate error.
void ContortAlong::OnCreate() {
    splineStartPosition = transform().localPosition();
    if (rightCollision) rightCollisionStartPosition = rightCollision->transform().localPosition();
    if (leftCollision) leftCollisionStartPosition = leftCollision->transform().localPosition();
    if (generatedTransform) generatedStartPosition_ = generatedTransform->localPosition();
    SetDisabled();
}

void ContortAlong::Init() {
    generated = generatedTransform ? engine::Ref<engine::SceneObject>(&generatedTransform->sceneObject())
                                   : engine::Ref<engine::SceneObject>();
    meshBender = engine::Ref<MeshBender>(generated ? generated->GetComponent<MeshBender>() : nullptr);
    spline = engine::Ref<Spline>(GetComponent<Spline>());
    if (!meshBender || !spline) return;
    meshBender->SetSource(SourceMesh::Build(bendMesh).Rotate(engine::Math::Euler(rotation)).Scale(scale));
    meshBender->SetMode(FillingMode::Once);
    meshBender->SetInterval(spline.get(), spline->Length() * rate, 0.0f);
}

void ContortAlong::SetEnabled(std::shared_ptr<engine::Mesh> mesh, const std::vector<std::shared_ptr<engine::Material>>& materials) {
    bendMesh = std::move(mesh);
    // A new mesh has its own lowest point, so KeepAboveFloor must take its reference height afresh
    // on the next bend.
    lowestKnown_ = false;
    if (generatedTransform) generatedTransform->SetLocalPosition(generatedStartPosition_);
    Init();
    contortAlongEnabled = true;
    if (generated) {
        if (auto* renderer = generated->GetComponent<engine::MeshRenderer>()) {
            renderer->SetMaterials(materials);
            renderer->SetEnabled(true);
        }
    }
    rate = rateStart;
}

void ContortAlong::SetDisabled() {
    contortAlongEnabled = false;
    if (generated)
        if (auto* renderer = generated->GetComponent<engine::MeshRenderer>()) renderer->SetEnabled(false);
}

void ContortAlong::Reset() {
    falling = false;
    transform().SetLocalPosition(splineStartPosition);
}

void ContortAlong::SetRate(float r) {
    if (falling) return;
    // Only the sign of r counts. With the default 10 seconds, a frame of 0.02 s moves the rate by
    // 0.002, five times the drift in EveryFrame.
    float step = engine::Time::deltaTime / DurationInSecond;
    if (r > 0.0f) {
        rate += step;
        if (rate > 1.0f) rate -= 1.0f;
    } else if (r < 0.0f) {
        rate -= step;
        if (rate < 0.0f) rate += 1.0f;
    }
}

void ContortAlong::SetFall(engine::Component& holder, ContortionFall& fall) {
    fallHolder_ = engine::Ref<engine::Component>(&holder);
    fall_ = &fall;
}

engine::Task ContortAlong::FallDown() {
    engine::Ref<ContortAlong> self(this);
    falling = true;
    SetDisabled();
    engine::Transform* parent = transform().parent();
    engine::Vector3 p = parent ? parent->position() : transform().position();
    engine::Vector3 landing(p.x, p.y - 1.73f, p.z);
    if (ContortionFall* game = fall())
        co_await game->Fall(landing);
    else
        co_await engine::Delay(1.0f);
}

float ContortAlong::BalanceOffset() const {
    if (rate >= 0.0f && rate < 0.5f) return rate + 0.09500003f;
    if (rate > 0.905f) return rate - 0.905f;
    if (rate > 0.5f && rate < 0.905f) return rate - 0.905f;
    return 0.0f;
}

void ContortAlong::UpdateCollision() {
    float d = BalanceOffset();
    if (rightCollision)
        rightCollision->transform().SetLocalPosition(engine::Vector3(
            rightCollisionStartPosition.x, rightCollisionStartPosition.y - 10.0f * d, rightCollisionStartPosition.z));
    if (leftCollision)
        leftCollision->transform().SetLocalPosition(engine::Vector3(
            leftCollisionStartPosition.x, leftCollisionStartPosition.y + 10.0f * d, leftCollisionStartPosition.z));
}

void ContortAlong::Contort() {
    if (!meshBender || !spline) return;
    meshBender->SetInterval(spline.get(), spline->Length() * rate, 0.0f);
    if (meshBender->isDirty) meshBender->Compute();
    KeepAboveFloor();
}

void ContortAlong::KeepAboveFloor() {
    const std::shared_ptr<engine::Mesh>& bent = meshBender ? meshBender->result() : nullptr;
    if (!bent || bent->vertexCount() == 0 || !generatedTransform) return;
    const float lowest = bent->bounds().min().y;
    if (!lowestKnown_) {
        lowestAtBalance_ = lowest;
        lowestKnown_ = true;
    }
    // Starts from the rest position each time, so the lift doesn't build up. If the lowest point
    // was 0.2 at first and is now -0.3, the body is raised by 0.5; a higher lowest point gives no
    // lift.
    engine::Vector3 p = generatedStartPosition_;
    p.y += std::max(0.0f, lowestAtBalance_ - lowest);
    generatedTransform->SetLocalPosition(p);
}

void ContortAlong::Update() { EveryFrame(); }

engine::Task ContortAlong::EveryFrame() {
    engine::Ref<ContortAlong> self(this);
    if (falling) {
        if (ContortionFall* game = fall()) game->WhileFalling();
        co_return;
    }
    if (!contortAlongEnabled) co_return;
    float drift = engine::Time::deltaTime / (DurationInSecond * 5.0f);
    // A rate exactly at rateStart takes the other branch, so an untouched body tips towards 1.
    // Either side leaves about 0.095 before the fall, some 4.75 seconds of drift at the default
    // duration.
    if (rate < rateStart) {
        rate -= drift;
        if (rate < 0.0f) rate += 1.0f;
        if (rate <= fallLeft) co_await FallDown();
    } else {
        rate += drift;
        if (rate > 1.0f) rate -= 1.0f;
        if (rate >= 0.0f && rate < 0.5f) co_await FallDown();
    }
    // The fall may span many frames, and the component may be gone when it ends, so members are
    // touched again only after this check.
    if (!self) co_return;
    UpdateCollision();
    Contort();
}

void ContortAlong::Reflect(engine::FieldVisitor& v) {
    v("leftCollision", leftCollision);
    v("rightCollision", rightCollision);
    v("generatedTransform", generatedTransform);
    v("generated", generated);
    v("rotation", rotation);
    v("scale", scale);
    v("DurationInSecond", DurationInSecond);
}
