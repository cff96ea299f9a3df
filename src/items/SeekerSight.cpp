/*
 * Turns a seeker towards its movement, draws its field of view and reports an obstacle hit when it
 * touches or sees the player. Each late update runs these in that order, so the drawing and the
 * test share the same new gaze. Both measure through FirstHide, which casts rays past anything
 * that does not hide. Headings are degrees from +z towards +x, and the transform's forward is the
 * gaze that all view tests read.
 */
#include "items/SeekerSight.h"

#include "engine/core/Field.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Physics.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "game/GameManager.h"
#include "game/Tags.h"
#include "game/state/EndLevelState.h"
#include "game/state/StartLevelState.h"
#include "game/state/StateMachine.h"
#include "player/PlayerController.h"

#include <glm/geometric.hpp>

#include <cmath>
#include <vector>

namespace {

constexpr float kDegrees = 57.29578f;

/// Ground-plane heading of a direction (degrees from +z towards +x).
float Heading(engine::Vector3 d) { return std::atan2(d.x, d.z) * kDegrees; }

/// `to` - `from` brought into (-180, 180].
float DeltaAngle(float from, float to) {
    // The remainder keeps the sign of its input, so both ends need folding: from 170 to -170 gives
    // -340, which becomes a turn of +20.
    float d = std::fmod(to - from, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d <= -180.0f) d += 360.0f;
    return d;
}

// Inverse of Heading for unit vectors on the ground plane: 90 gives +x.
engine::Vector3 Direction(float heading) {
    return engine::Vector3(std::sin(heading / kDegrees), 0.0f, std::cos(heading / kDegrees));
}

}  // namespace

engine::Vector3 SeekerSight::Eye() const { return transform().position() + engine::Vector3(0.0f, eyeHeight, 0.0f); }

void SeekerSight::OnStart() {
    // Starting from the real position and facing keeps the first update from seeing a jump from
    // the origin or swinging round from heading 0.
    lastPosition_ = transform().position();
    yaw_ = Heading(transform().forward());
    DrawView();
}

void SeekerSight::LateUpdate() {
    TurnToWalk();
    DrawView();
    Watch();
}

void SeekerSight::TurnToWalk() {
    engine::Vector3 moved = transform().position() - lastPosition_;
    lastPosition_ = transform().position();
    moved.y = 0.0f;
    // Under 0.0001 units of ground movement there is no dependable heading, so a standing seeker
    // keeps its gaze.
    if (glm::dot(moved, moved) < 1e-8f) return;
    float turn = DeltaAngle(yaw_, Heading(moved));
    float most = turnSpeed * engine::Time::deltaTime;
    // Takes the whole turn when it fits this frame's allowance, otherwise the allowance with the
    // turn's sign. At 240 degrees/s and a 0.02 s frame, a 90 degree turn advances 4.8. The yaw may
    // grow past 360, since DeltaAngle wraps the difference.
    yaw_ += std::fabs(turn) <= most ? turn : std::copysign(most, turn);
    transform().SetRotation(engine::Math::Euler(0.0f, yaw_, 0.0f));
}

float SeekerSight::FirstHide(engine::Vector3 from, engine::Vector3 direction, float distance) const {
    // See through the things that do not hide: step past each and look on.
    float travelled = 0.0f;
    // The limit of eight casts bounds the work; if all eight meet see-through things, the line
    // counts as open.
    for (int tries = 0; tries < 8 && travelled < distance; ++tries) {
        engine::RaycastHit hit;
        if (!engine::Physics::Raycast(from, direction, distance - travelled, hit, engine::QueryTriggerInteraction::Ignore))
            break;
        engine::SceneObject* object = hit.sceneObject;
        bool hides = object && !object->CompareTag(Tags::PlayerTag) && !object->CompareTag(Tags::DiamondTag);
        // Walking up the parents finds the seeker's own child colliders, which would otherwise
        // block its view from within.
        for (engine::SceneObject* o = object; hides && o; o = o->parent())
            if (o == &sceneObject()) hides = false;
        if (hides) return travelled + hit.distance;
        // The extra 0.01 starts the next ray beyond the surface just hit. With 6 units to look and
        // the player at 2, the next ray has 3.99 left; a wall 1.5 along it gives 3.51.
        float step = hit.distance + 0.01f;
        from += direction * step;
        travelled += step;
    }
    return distance;
}

bool SeekerSight::SeesFrom(engine::Vector3 position, engine::Vector3 point, float extraRange, float extraDegrees) const {
    engine::Vector3 eye = position + engine::Vector3(0.0f, eyeHeight, 0.0f);
    // Range and angle are judged on the ground plane, so height differences do not count there;
    // the hiding test below uses the full slanted line.
    engine::Vector3 flat = point - eye;
    flat.y = 0.0f;
    float distance = glm::length(flat);
    if (distance > range + extraRange) return false;
    // A point straight above or below the eyes has no heading, so the angle test is skipped.
    // Otherwise a 70 degree view allows 35 to each side, plus the extra.
    if (distance > 1e-4f &&
        std::fabs(DeltaAngle(Heading(transform().forward()), Heading(flat))) > angle * 0.5f + extraDegrees)
        return false;
    engine::Vector3 line = point - eye;
    float length = glm::length(line);
    // FirstHide returns the full length when nothing is in the way, which makes the comparison
    // true. The short-length test comes first to avoid dividing by zero.
    return length < 1e-4f || FirstHide(eye, line / length, length) >= length;
}

bool SeekerSight::Sees(engine::Vector3 point) const { return SeesFrom(transform().position(), point, 0.0f, 0.0f); }

float SeekerSight::ViewDistance(float degrees) const {
    // This ray runs level at eye height, so a thing lower than the eyes does not shorten it.
    return FirstHide(Eye(), Direction(Heading(transform().forward()) + degrees), range);
}

void SeekerSight::Watch() {
    GameManager* gm = GameManager::Instance();
    engine::SceneObject* tagged = engine::Scene::Current().FindWithTag(Tags::PlayerTag);
    PlayerController* player = tagged ? tagged->GetComponent<PlayerController>() : nullptr;
    if (!gm || !player || !player->characterIsActive || !gm->stateMachine()) return;
    // Only a level in play can be lost; once it has ended, or between levels, it only looks.
    Game::State::State* state = gm->stateMachine()->currentState();
    if (state == gm->EndLevelState() || state == gm->StartLevelState()) return;

    engine::Vector3 body = player->transform().position();
    // Aims at the controller's centre when there is one; the object's origin is the fallback.
    if (player->characterController) body += engine::Vector3(player->characterController->center);
    engine::Vector3 apart = body - transform().position();
    apart.y = 0.0f;
    // Touch is tested first and needs neither gaze nor a clear line; height is left out of the
    // distance.
    if (glm::length(apart) < reach) {
        engine::Log::Info("SeekerSight: " + sceneObject().name + " ran into the player");
    } else if (Sees(body)) {
        engine::Log::Info("SeekerSight: " + sceneObject().name + " saw the player");
    } else {
        return;
    }
    gm->OnEndLevelPlayerHit(Game::State::EndLevelReasonEnum::Obstacle);
}

void SeekerSight::DrawView() {
    if (!view) return;
    engine::Transform& at = view->transform();
    // Raised slightly above the seeker's origin, so the fan does not share a plane with a floor at
    // that height.
    float ground = transform().position().y + 0.03f;
    std::vector<engine::Vector3> vertices;
    // One centre point plus 25 rim points, since 24 slices have 25 edges.
    vertices.reserve(kViewSegments + 2);
    engine::Vector3 centre = transform().position();
    // Points are worked out in world space and converted, so the fan lies correctly wherever the
    // view object is.
    vertices.push_back(at.InverseTransformPoint(engine::Vector3(centre.x, ground, centre.z)));
    float heading = Heading(transform().forward());
    for (int i = 0; i <= kViewSegments; ++i) {
        // Sweeps from edge to edge: at 70 degrees, i = 0 gives -35, 12 gives 0 and 24 gives +35.
        float off = -angle * 0.5f + angle * static_cast<float>(i) / kViewSegments;
        engine::Vector3 rim = centre + Direction(heading + off) * ViewDistance(off);
        vertices.push_back(at.InverseTransformPoint(engine::Vector3(rim.x, ground, rim.z)));
    }
    std::vector<int> triangles;
    triangles.reserve(kViewSegments * 3);
    // Every slice joins the centre, vertex 0, to two neighbouring rim points; the last one uses
    // vertices 24 and 25.
    for (int i = 1; i <= kViewSegments; ++i) triangles.insert(triangles.end(), {0, i, i + 1});
    std::shared_ptr<engine::Mesh> mesh = view->mesh();
    // Triangles are cleared first and set last, so their indices always refer to vertices already
    // in place.
    mesh->ClearTriangles();
    mesh->SetVertices(std::move(vertices));
    mesh->SetNormals(std::vector<engine::Vector3>(kViewSegments + 2, engine::Vector3(0.0f, 1.0f, 0.0f)));
    mesh->SetTriangles(std::move(triangles));
    mesh->RecalculateBounds();
}

void SeekerSight::Reflect(engine::FieldVisitor& v) {
    v("range", range);
    v("angle", angle);
    v("eyeHeight", eyeHeight);
    v("reach", reach);
    v("turnSpeed", turnSpeed);
    v("view", view);
}
