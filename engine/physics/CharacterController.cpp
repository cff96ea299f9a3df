#include "engine/physics/CharacterController.h"

#include "engine/core/Field.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/BulletShapes.h"
#include "engine/physics/ColliderBody.h"
#include "engine/physics/ControllerColliderHit.h"
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr float kGap = 0.001f;       // kept between the sweep shell and the surface it stopped at
constexpr float kProbe = 0.02f;      // how far below a move looks for ground it did not reach
constexpr float kBelow = 0.05f;      // normal.y beyond which a touch is below (or above) the capsule
constexpr int kSlideIterations = 5;  // sweeps per slide; corners need two or three
constexpr int kRedoMoves = 4;        // moves made again after handlers switched off what they touched
const Vector3 kUp(0.0f, 1.0f, 0.0f);

using Segment = std::pair<Vector3, Vector3>;

btTransform At(Vector3 p) { return btTransform(btQuaternion::getIdentity(), ToBullet(p)); }

struct SweepHit {
    const btCollisionObject* object = nullptr;
    float fraction = 1.0f;
    Vector3 point{0.0f};
    Vector3 normal{0.0f};
};

struct Touch {
    const btCollisionObject* object;
    Vector3 point, normal, direction;
    float travelled;
};

/// One way of carrying out the move: where it ends, what it touched, the path it took.
struct Attempt {
    Vector3 pos{0.0f};
    CollisionFlags flags = CollisionFlags::None;
    std::vector<Touch> touches;
    std::vector<Segment> path;
    float travelled = 0.0f;
    bool blockedSide = false;

    void MoveTo(Vector3 next) {
        if (next == pos) return;
        path.push_back({pos, next});
        pos = next;
    }
};

struct ClosestSweep : btCollisionWorld::ConvexResultCallback {
    const btCollisionObject* object = nullptr;
    btVector3 normal{0, 0, 0};
    btVector3 point{0, 0, 0};
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        m_closestHitFraction = r.m_hitFraction;
        object = r.m_hitCollisionObject;
        normal = normalInWorldSpace ? r.m_hitNormalLocal : object->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        point = r.m_hitPointLocal;
        return r.m_hitFraction;
    }
};

struct Deepest : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* probe = nullptr;
    float depth = 0.0f;
    Vector3 normal{0.0f};
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* first, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        if (cp.getDistance() < depth) {
            depth = cp.getDistance();
            normal = FromBullet(cp.m_normalWorldOnB);
            if (first->getCollisionObject() != probe) normal = -normal;
        }
        return 0;
    }
};

/// Collide and slide against a fixed set of solid shapes.
class Solver {
public:
    btCollisionWorld& world;
    const btConvexShape& shell;    // the capsule grown by the skin: what sweeps move
    btConvexShape& capsule;        // the capsule itself: what must never end inside a solid
    std::vector<btCollisionObject*> solids;
    float cosSlope = 0.7071f;

    /// First solid the shell meets between `from` and `to`.
    bool Sweep(Vector3 from, Vector3 to, SweepHit& hit) const {
        if (from == to) return false;
        ClosestSweep closest;
        btTransform a = At(from), b = At(to);
        for (btCollisionObject* o : solids)
            btCollisionWorld::objectQuerySingle(&shell, a, b, o, o->getCollisionShape(), o->getWorldTransform(), closest, 0.0f);
        if (!closest.object) return false;
        hit.object = closest.object;
        hit.fraction = closest.m_closestHitFraction;
        hit.point = FromBullet(closest.point);
        hit.normal = Math::Normalize(FromBullet(closest.normal));
        if (glm::dot(hit.normal, to - from) > 0.0f) hit.normal = -hit.normal;
        return true;
    }

    /// Pushes the capsule out of any solid it is inside.
    Vector3 Depenetrate(Vector3 pos) const {
        btCollisionObject probe;
        probe.setCollisionShape(&capsule);
        for (int i = 0; i < 4; ++i) {
            probe.setWorldTransform(At(pos));
            float depth = 0.0f;
            Vector3 push(0.0f);
            for (btCollisionObject* o : solids) {
                Deepest deepest;
                deepest.probe = &probe;
                world.contactPairTest(&probe, o, deepest);
                if (deepest.depth < depth) {
                    depth = deepest.depth;
                    push = deepest.normal;
                }
            }
            if (depth > -1e-4f || push == Vector3(0.0f)) break;
            pos += push * (-depth + kGap);
        }
        return pos;
    }

    CollisionFlags Classify(Vector3 n) const {
        if (n.y > kBelow) return CollisionFlags::Below;
        if (n.y < -kBelow) return CollisionFlags::Above;
        return CollisionFlags::Sides;
    }
    bool Steep(Vector3 n) const { return n.y < cosSlope && n.y >= -kBelow; }

    /// What is left of `rest` after touching a surface of normal `n`. Walkable ground stops the
    /// fall without sliding down it; a too-steep slope acts as a wall for the way forward.
    Vector3 Clip(Vector3 rest, Vector3 n) const {
        if (n.y >= cosSlope) {
            rest.y = std::max(rest.y, 0.0f);
            float d = glm::dot(rest, n);
            if (d < 0.0f) rest -= n * d;
        } else if (n.y >= -kBelow) {
            Vector3 across(n.x, 0.0f, n.z);
            float len = glm::length(across);
            if (len > 1e-4f) {
                across /= len;
                float d = glm::dot(rest, across);
                if (d < 0.0f) rest -= across * d;
            }
            if (rest.y < 0.0f) {
                float d = glm::dot(rest, n);
                if (d < 0.0f) rest -= n * d;
            }
        } else {
            float d = glm::dot(rest, n);
            if (d < 0.0f) rest -= n * d;
        }
        return rest;
    }

    void Touched(Attempt& a, const SweepHit& h, Vector3 direction) const {
        a.touches.push_back({h.object, h.point, h.normal, direction, a.travelled});
        a.flags |= Classify(h.normal);
        if (Steep(h.normal)) a.blockedSide = true;
    }

    void Slide(Attempt& a, Vector3 motion) const {
        Vector3 rest = motion;
        Vector3 planes[kSlideIterations];
        int planeCount = 0;
        for (int i = 0; i < kSlideIterations; ++i) {
            float len = glm::length(rest);
            if (len < 1e-6f) break;
            Vector3 dir = rest / len;
            SweepHit h;
            if (!Sweep(a.pos, a.pos + rest, h)) {
                a.MoveTo(a.pos + rest);
                a.travelled += len;
                break;
            }
            float travel = len * h.fraction;
            a.MoveTo(a.pos + dir * travel + h.normal * kGap);
            a.travelled += travel;
            Touched(a, h, dir);
            rest = Clip(dir * (len - travel), h.normal);
            // Pressed into a corner: follow the crease of the two surfaces, or stop.
            for (int p = 0; p < planeCount; ++p) {
                if (glm::dot(rest, planes[p]) >= -1e-5f) continue;
                Vector3 crease = glm::cross(planes[p], h.normal);
                float cl = glm::length(crease);
                rest = cl < 1e-4f ? Vector3(0.0f) : crease / cl * glm::dot(rest, crease / cl);
                for (int q = 0; q < planeCount; ++q)
                    if (q != p && glm::dot(rest, planes[q]) < -1e-5f) rest = Vector3(0.0f);
                break;
            }
            planes[planeCount++] = h.normal;
        }
    }

    /// Up by the step offset, across, and down again onto walkable ground; false when there is
    /// no such ground to land on.
    bool Step(Attempt& a, Vector3 motion, float stepOffset) const {
        SweepHit h;
        float rise = stepOffset;
        if (Sweep(a.pos, a.pos + kUp * rise, h)) {
            rise = std::max(0.0f, rise * h.fraction - kGap);
            Touched(a, h, kUp);
        }
        if (rise <= 1e-4f) return false;
        a.MoveTo(a.pos + kUp * rise);
        a.blockedSide = false;
        Slide(a, Vector3(motion.x, 0.0f, motion.z));
        float drop = rise + std::max(-motion.y, 0.0f);
        if (!Sweep(a.pos, a.pos - kUp * drop, h) || h.normal.y < cosSlope) return false;
        a.MoveTo(a.pos - kUp * (drop * h.fraction) + h.normal * kGap);
        Touched(a, h, -kUp);
        return true;
    }
};

float HorizontalDistance(Vector3 a, Vector3 b) { return glm::length(Vector2(a.x - b.x, a.z - b.z)); }

// Carries out `motion` from `start` (capsule centre): out of any solid it starts in, then a
// slide; a blocked walk on the ground also tries stepping up `step` and takes that when it gets
// further. Ground just below the end counts as touched, so walking on the level stays grounded;
// last the end is pushed out of any solid.
Attempt Resolve(const Solver& solver, Vector3 start, Vector3 motion, float step, bool grounded) {
    Attempt done;
    done.pos = start;
    done.MoveTo(solver.Depenetrate(start));
    const Vector3 from = done.pos;
    Attempt stepped = done;
    solver.Slide(done, motion);
    if (done.blockedSide && step > 0.0f && grounded && motion.y <= 0.0f &&
        HorizontalDistance(motion, Vector3(0.0f)) > 1e-5f) {
        if (solver.Step(stepped, motion, step) &&
            HorizontalDistance(stepped.pos, from) > HorizontalDistance(done.pos, from) + 1e-4f)
            done = std::move(stepped);
    }
    if (!HasFlag(done.flags, CollisionFlags::Below) && motion.y <= 0.0f) {
        SweepHit h;
        if (solver.Sweep(done.pos, done.pos - kUp * kProbe, h) && h.normal.y > kBelow) {
            done.MoveTo(done.pos - kUp * (kProbe * h.fraction) + h.normal * kGap);
            solver.Touched(done, h, -kUp);
        }
    }
    done.MoveTo(solver.Depenetrate(done.pos));
    return done;
}

// One hit a collider touched, at its first touch, in the order they were touched; `touched`
// gets the colliders, so that a report can see which of them are gone.
std::vector<ControllerColliderHit> FirstHits(const std::vector<Touch>& touches, CharacterController& controller,
                                             std::vector<Ref<Collider>>& touched) {
    std::vector<ControllerColliderHit> hits;
    for (const Touch& touch : touches) {
        Collider* c = static_cast<Collider*>(touch.object->getUserPointer());
        if (std::any_of(touched.begin(), touched.end(), [&](const Ref<Collider>& r) { return r.raw() == c; })) continue;
        touched.emplace_back(c);
        ControllerColliderHit hit;
        hit.controller = &controller;
        hit.point = touch.point;
        hit.normal = touch.normal;
        hit.moveDirection = touch.direction;
        hit.moveLength = touch.travelled;
        hits.push_back(hit);
    }
    return hits;
}

}  // namespace

CharacterController::CharacterController() { body_->followRotation = false; }

void CharacterController::Reflect(FieldVisitor& v) {
    Collider::Reflect(v);
    ++detail::shapeEdits;  // the list may write the fields
    v("height", height.raw());
    v("radius", radius.raw());
    v("center", center.raw());
    v("skinWidth", skinWidth.raw());
    v("slopeLimit", slopeLimit);
    v("stepOffset", stepOffset);
}

void CharacterController::GetShapeKey(ShapeKey& key) const {
    key.values = {center.x, center.y, center.z, height, radius, skinWidth};
}

bool CharacterController::BuildShape(ColliderBody& body, Vector3 scale, std::string& error) {
    Vector3 s = glm::abs(scale);
    float r = radius * std::max(s.x, s.z);
    float h = height * s.y;
    if (!BulletShapes::Finite(center) || !std::isfinite(r) || !std::isfinite(h) || !std::isfinite(static_cast<float>(skinWidth))) {
        error = "has a non-finite center, radius, height or skin width";
        return false;
    }
    if (r <= 0.0f) {
        error = "has a zero radius (radius " + Math::FloatText(radius) + ", scale " + BulletShapes::Text(scale) + ")";
        return false;
    }
    h = std::max(h, 2.0f * r);
    // The shell stops two gaps short of the skin, so the capsule rests within skinWidth of the ground.
    float shell = std::max(0.0f, skinWidth - 2.0f * kGap);
    body.shape = BulletShapes::Capsule(r, h, 1);
    body.sweepShape = BulletShapes::Capsule(r + shell, h + 2.0f * shell, 1);
    body.offset = center * scale;
    return true;
}

CollisionFlags CharacterController::Move(Vector3 motion) {
    ColliderBody& b = *body_;
    if (!isActiveAndEnabled() || !b.world) return CollisionFlags::None;
    PhysicsWorld& world = *b.world;
    if (!BulletShapes::Finite(motion)) {
        std::string text = "CharacterController on \"" + sceneObject().Path() + "\": Move was given " +
                           BulletShapes::Text(motion) + "; the move is ignored";
        if (text != b.lastMoveError) Log::Error(text);
        b.lastMoveError = text;
        return CollisionFlags::None;
    }
    b.lastMoveError.clear();
    world.SyncAll();

    const Vector3 startPosition = transform().position();
    if (!b.inBullet) {
        // An unusable capsule (its error is logged) moves freely rather than not at all.
        Settle(startPosition, motion, CollisionFlags::None);
        return flags_;
    }

    const Vector3 start = FromBullet(b.object.getWorldTransform().getOrigin());
    const float step = std::max(stepOffset, 0.0f);
    const bool wasGrounded = isGrounded_;
    btVector3 lo, hi;
    b.sweepShape->getAabb(b.object.getWorldTransform(), lo, hi);
    const Vector3 reach(glm::length(motion) + step + kProbe + 0.1f);
    const Vector3 nearMin = FromBullet(lo) - reach, nearMax = FromBullet(hi) + reach;

    Solver solver{*world.world_, *b.sweepShape, *static_cast<btConvexShape*>(b.shape.get()), {},
                  std::cos(glm::radians(std::clamp(slopeLimit, 0.0f, 89.0f)))};
    std::vector<Collider*> triggers;
    auto gather = [&] {
        solver.solids.clear();
        triggers.clear();
        for (Collider* c : world.Candidates(nearMin, nearMax)) {
            ColliderBody& cb = *c->body_;
            if (c == this || &c->sceneObject() == &sceneObject() || (cb.owner && cb.owner == b.owner)) continue;
            if (!c->isActiveAndEnabled()) continue;
            if (c->actsAsTrigger())
                triggers.push_back(c);
            else
                solver.solids.push_back(&cb.object);
        }
    };
    gather();

    Attempt done = Resolve(solver, start, motion, step, wasGrounded);
    Settle(startPosition, done.pos - start, done.flags);
    Vector3 settled = transform().position();
    // The trigger pairs as they were before this move, in case it is made again.
    const PhysicsWorld::OpenPairs pairsBefore = world.PairsOf(*this);
    std::vector<PhysicsWorld::Event> events;
    world.ControllerTriggers(*this, done.path, triggers, events);

    // Reports come last, when the move is complete: a handler may move, hide or destroy anything.
    std::vector<Ref<Collider>> touched;
    Ref<CharacterController> self(this);
    auto report = [&](const Attempt& attempt) {
        const std::size_t first = touched.size();
        std::vector<ControllerColliderHit> hits = FirstHits(attempt.touches, *this, touched);
        for (std::size_t i = 0; i < hits.size() && self; ++i) {
            Ref<Collider>& ref = touched[first + i];
            Collider* c = ref.get();
            if (!c) continue;
            hits[i].collider = c;
            hits[i].sceneObject = &c->sceneObject();
            PhysicsWorld::Notify(sceneObject(), "OnControllerHit", [&](Component& comp) {
                if (ref) comp.OnControllerHit(hits[i]);
            });
        }
    };
    report(done);

    // A solid that a handler switched off (a pickup collected by touching it) does not stop the
    // move that touched it: the move is made again without it, unless a handler has moved,
    // switched off or taken away the controller itself meanwhile. What the new way touches is
    // reported too, so a wall behind the pickup still counts.
    for (int redo = 0; redo < kRedoMoves && self; ++redo) {
        const bool switchedOff = std::any_of(touched.begin(), touched.end(), [](const Ref<Collider>& r) {
            return !r || !r->isActiveAndEnabled();
        });
        if (!switchedOff || !isActiveAndEnabled() || body_.get() != &b || b.world != &world || !b.inBullet ||
            transform().position() != settled)
            break;
        world.SyncAll();
        gather();
        done = Resolve(solver, start, motion, step, wasGrounded);
        Settle(startPosition, done.pos - start, done.flags);
        settled = transform().position();
        // The triggers as this way meets them, from the pairs open before the move.
        world.RestorePairs(*this, pairsBefore);
        events.clear();
        world.ControllerTriggers(*this, done.path, triggers, events);
        std::erase_if(touched, [](const Ref<Collider>& r) { return !r || !r->isActiveAndEnabled(); });
        report(done);
    }
    world.Deliver(events);
    return done.flags;
}

void CharacterController::Settle(Vector3 startPosition, Vector3 displacement, CollisionFlags flags) {
    transform().SetPosition(startPosition + displacement);
    body_->world->Follow(*this);
    const float dt = Time::deltaTime;
    velocity_ = dt > 0.0f ? displacement / dt : Vector3(0.0f);
    flags_ = flags;
    isGrounded_ = HasFlag(flags_, CollisionFlags::Below);
}

bool CharacterController::SimpleMove(Vector3 speed) {
    if (!isActiveAndEnabled() || !body_->world) return isGrounded_;
    float dt = Time::deltaTime;
    float fall = (isGrounded_ ? 0.0f : velocity_.y) + body_->world->gravity.y * dt;
    Move(Vector3(speed.x * dt, fall * dt, speed.z * dt));
    return isGrounded_;
}

}  // namespace engine
