/*
 * Keeps a Bullet collision world in step with the scene's colliders and turns overlaps into
 * trigger and collision hooks. Every collider has a ColliderBody holding its Bullet object, its
 * serial and the state last synced; the serial fixes the order of lists, pair keys and reports.
 * Transform changes only mark colliders, and SyncAll must run before anything is tested, which
 * Step and the queries do themselves. Step compares the pairs touching now with the open ones in
 * pairs_, updates that map, and only then calls the hooks. Controller moves feed the same map
 * through ControllerTriggers, so both paths must agree on which pairs are open.
 */
#include "engine/physics/PhysicsWorld.h"

#include "engine/core/Log.h"
#include "engine/physics/BulletShapes.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ColliderBody.h"
#include "engine/physics/Rigidbody.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>
#include <unordered_map>

namespace engine {

namespace {

/// The component as a collider, or null. A moved tree is searched every frame, and a
/// dynamic_cast that fails compares type names up the hierarchy; the types met are few, so
/// each one's answer is kept.
Collider* AsCollider(Component& component) {
    thread_local std::unordered_map<const std::type_info*, bool> isCollider;
    const std::type_info* type = &typeid(component);
    auto [at, added] = isCollider.try_emplace(type, false);
    // Only the first object of a type pays for the dynamic_cast. The key is the exact runtime
    // type, so the answer holds for all later objects of it and the static_cast below is valid.
    if (added) at->second = dynamic_cast<Collider*>(&component) != nullptr;
    return at->second ? static_cast<Collider*>(&component) : nullptr;
}

Collider* ColliderOf(const btCollisionObject* object) { return static_cast<Collider*>(object->getUserPointer()); }

constexpr std::uint64_t kHashStart = 1469598103934665603ull;
constexpr std::uint64_t kHashPrime = 1099511628211ull;

/// Changes when the chain of ancestors changes (which may change what the collider moves with).
std::uint64_t ParentHash(const SceneObject& object) {
    std::uint64_t h = kHashStart;
    // The walk starts at the object itself and mixes in each address in turn, so a different
    // parent anywhere up the chain, or another order, gives another value.
    for (const SceneObject* o = &object; o; o = o->parent())
        h = (h ^ static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(o))) * kHashPrime;
    return h;
}

/// Whether two shapes touch or overlap, and (optionally) where, as seen from the probe.
struct ContactCollector : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* probe = nullptr;
    std::vector<ContactPoint>* out = nullptr;
    bool touching = false;

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* first, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        float distance = cp.getDistance();
        // Bullet also hands over points that are still apart. Zero distance counts as touching,
        // and the negated test drops a NaN distance as well.
        if (!(distance <= 0.0f)) return 0;
        // Bullet's normal points from the second object to the first.
        Vector3 normal = FromBullet(cp.m_normalWorldOnB);
        // After this flip the normal points towards the probe, whichever of the two objects Bullet
        // passed first.
        if (first->getCollisionObject() != probe) normal = -normal;
        touching = true;
        if (out) out->push_back({FromBullet(cp.getPositionWorldOnB()), normal, distance});
        return 0;
    }
};

/// Collects the shapes that an outline drawing hands out.
struct LineCollector : btIDebugDraw {
    std::vector<PhysicsWorld::DebugLine>* out = nullptr;
    Color color{1.0f};
    int mode = DBG_DrawWireframe;
    // The colour Bullet passes is ignored: DebugLines sets `color` before each shape, and that one
    // has an alpha too.
    void drawLine(const btVector3& from, const btVector3& to, const btVector3&) override {
        out->push_back({FromBullet(from), FromBullet(to), color});
    }
    void drawContactPoint(const btVector3&, const btVector3&, btScalar, int, const btVector3&) override {}
    void reportErrorWarning(const char*) override {}
    void draw3dText(const btVector3&, const char*) override {}
    void setDebugMode(int m) override { mode = m; }
    int getDebugMode() const override { return mode; }
};

}  // namespace

// The Bullet world keeps raw pointers to the other four objects. It is declared last in the class,
// so it is built after them and destroyed before them.
PhysicsWorld::PhysicsWorld()
    : config_(std::make_unique<btDefaultCollisionConfiguration>()),
      dispatcher_(std::make_unique<btCollisionDispatcher>(config_.get())),
      pairCache_(std::make_unique<btNullPairCache>()),
      broadphase_(std::make_unique<btDbvtBroadphase>(pairCache_.get())),
      world_(std::make_unique<btCollisionWorld>(dispatcher_.get(), broadphase_.get(), config_.get())) {
    // Only the tree is queried; the broadphase never has to pair proxies up.
    broadphase_->m_deferedcollide = true;
}

// Takes the objects out while the Bullet world still exists, and clears each back pointer so that
// no collider is left pointing at a destroyed world.
PhysicsWorld::~PhysicsWorld() {
    for (Collider* c : colliders_) {
        ColliderBody& b = *c->body_;
        if (b.inBullet) world_->removeCollisionObject(&b.object);
        b.inBullet = false;
        b.world = nullptr;
    }
}

// ----- membership -----

void PhysicsWorld::Add(Collider& c) {
    ColliderBody& b = *c.body_;
    // Adding a collider twice is harmless; the second call changes nothing.
    if (b.world == this) return;
    b.world = this;
    // A serial is given once and kept through Remove, so a collider that comes back takes its old
    // place. With serials 1 and 3 registered, a returning 2 is inserted between them.
    if (b.serial == 0) b.serial = nextSerial_++;
    auto at = std::lower_bound(colliders_.begin(), colliders_.end(), b.serial,
                               [](Collider* x, std::uint64_t s) { return x->body_->serial < s; });
    colliders_.insert(at, &c);
    if (c.shapeFromOutside()) outside_.insert(std::lower_bound(outside_.begin(), outside_.end(), b.serial,
                                                               [](Collider* x, std::uint64_t s) { return x->body_->serial < s; }),
                                              &c);
    // A controller owns the colliders below it too. Their own parent chains have not changed, so
    // Sync would not notice; the flag makes SyncAll look up every owner again.
    if (dynamic_cast<CharacterController*>(&c)) ownersDirty_ = true;
    if (!scene_) {
        scene_ = c.sceneObject().scene();
        scene_->TrackTransformChanges();
    }
    // Place it afresh: the scene may have changed anything while it was away.
    b.moved = true;
    // Zero stands for no known chain, so the Sync below looks up the owner again. The moved flag
    // needs no entry in moved_ here, because that same Sync clears it.
    b.parentHash = 0;
    Sync(c);
}

// Open pairs are left alone on purpose: the next Step no longer finds them and ReportEnded closes
// them, or keeps them if the collider is back and touching by then.
void PhysicsWorld::Remove(Collider& c) {
    ColliderBody& b = *c.body_;
    if (b.world != this) return;
    // A registered collider may be absent from Bullet, when its shape or placement failed in Sync.
    if (b.inBullet) world_->removeCollisionObject(&b.object);
    b.inBullet = false;
    auto at = std::lower_bound(colliders_.begin(), colliders_.end(), b.serial,
                               [](Collider* x, std::uint64_t s) { return x->body_->serial < s; });
    if (at != colliders_.end() && *at == &c) colliders_.erase(at);
    if (c.shapeFromOutside()) std::erase(outside_, &c);
    // Must happen before the collider goes, or moved_ would keep a pointer to it.
    Unmark(c);
    if (dynamic_cast<CharacterController*>(&c)) ownersDirty_ = true;
    b.world = nullptr;
}

// Counts only colliders that are in the Bullet world; registered ones that failed are left out.
int PhysicsWorld::colliderCount() const {
    int n = 0;
    for (Collider* c : colliders_) n += c->body_->inBullet ? 1 : 0;
    return n;
}

// ----- following the scene -----

void PhysicsWorld::Fail(Collider& c, const std::string& error) {
    ColliderBody& b = *c.body_;
    if (b.inBullet) world_->removeCollisionObject(&b.object);
    b.inBullet = false;
    std::string text = c.typeName() + " on \"" + c.sceneObject().Path() + "\" " + error + "; it takes no part in collision";
    // The same failure is logged once, not at every sync. A successful Sync clears lastError, so a
    // failure that returns after a recovery is logged again.
    if (text != b.lastError) {
        Log::Error(text);
        b.lastError = text;
    }
}

// The nearest object upwards, starting with the collider's own, that has an active Rigidbody or
// CharacterController becomes the owner. If one object has both, the component listed first
// decides. A controller leaves `rigidbody` null, which AddContact relies on, and without either
// the collider has no owner and is never a mover.
void PhysicsWorld::RefreshOwner(Collider& c) {
    ColliderBody& b = *c.body_;
    b.owner = nullptr;
    b.rigidbody = nullptr;
    for (SceneObject* o = &c.sceneObject(); o; o = o->parent()) {
        for (auto& comp : o->components()) {
            if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->isActiveAndEnabled()) {
                b.owner = o;
                b.rigidbody = rb;
                return;
            }
            if (auto* cc = dynamic_cast<CharacterController*>(comp.get()); cc && cc->isActiveAndEnabled()) {
                b.owner = o;
                return;
            }
        }
    }
}

void PhysicsWorld::RefreshOwners() {
    ownersDirty_ = false;
    for (Collider* c : colliders_) RefreshOwner(*c);
}

void PhysicsWorld::Sync(Collider& c) {
    ColliderBody& b = *c.body_;
    if (b.world != this) return;
    Collider::ShapeKey key;
    c.GetShapeKey(key);
    // The values are compared as bytes, so a NaN field equals its own earlier copy and does not
    // force a rebuild each time.
    bool reshaped = !b.keyed || std::memcmp(key.values.data(), b.key, sizeof b.key) != 0 ||
                    key.version != b.keyVersion || !SameOwner(key.source, b.keySource);
    if (!b.moved && !reshaped) return;

    std::uint64_t parents = ParentHash(c.sceneObject());
    // Looking up the owner searches the components of every ancestor, so it is done only when the
    // chain differs. Components that change on an unchanged chain are handled through
    // ownersDirty_.
    if (parents != b.parentHash) {
        b.parentHash = parents;
        RefreshOwner(c);
    }
    b.moved = false;

    Transform& t = c.transform();
    Vector3 position = t.position();
    Quaternion rotation = t.rotation();
    Vector3 scale = t.lossyScale();
    // Checked before anything reaches Bullet, as a non-finite box would spoil its tree. The moved
    // flag is already cleared, so the collider is tried again once its transform or shape key
    // changes.
    if (!BulletShapes::Finite(position) || !BulletShapes::Finite(rotation) || !BulletShapes::Finite(scale)) {
        Fail(c, "is on an object whose position, rotation or scale is not finite");
        return;
    }
    // A collider whose last build failed has no shape, so it gets another try whenever it moves,
    // even if its key is the same.
    if (reshaped || scale != b.scale || !b.shape) {
        std::memcpy(b.key, key.values.data(), sizeof b.key);
        b.keyVersion = key.version;
        b.keySource = key.source;
        b.scale = scale;
        b.keyed = true;
        // The object leaves the world before its shape is replaced: both the tree entry and the
        // object's raw shape pointer belong to the old shape.
        if (b.inBullet) world_->removeCollisionObject(&b.object);
        b.inBullet = false;
        b.object.setCollisionShape(nullptr);
        std::string error;
        if (!c.BuildShape(b, scale, error)) {
            b.shape.reset();
            Fail(c, error);
            return;
        }
        b.object.setCollisionShape(b.shape.get());
    }

    btTransform placed;
    placed.setIdentity();
    // With followRotation the offset turns with the object: a quarter turn about z carries (0, 1,
    // 0) to (-1, 0, 0). Otherwise the shape stays unrotated and the offset is taken along the
    // world axes. Scale is not applied to the offset here.
    if (b.followRotation) {
        placed.setRotation(ToBullet(glm::normalize(rotation)));
        placed.setOrigin(ToBullet(position + rotation * b.offset));
    } else {
        placed.setOrigin(ToBullet(position + b.offset));
    }
    b.object.setWorldTransform(placed);
    // The transform has to be set first, since adding the object computes its box from it. An
    // object already inside only needs its box refreshed.
    if (!b.inBullet) {
        world_->addCollisionObject(&b.object);
        b.inBullet = true;
    } else {
        world_->updateSingleAabb(&b.object);
    }
    b.lastError.clear();
}

void PhysicsWorld::TransformsChanged(const std::vector<Transform*>& changed) {
    for (Transform* t : changed) {
        if (!t->alive()) continue;
        // Everything below a changed transform moves with it, so the whole subtree is marked.
        t->sceneObject().ForEachInTree([this](SceneObject& o) {
            const auto& components = o.components();
            for (std::size_t i = 1; i < components.size(); ++i) {
                Collider* c = AsCollider(*components[i]);
                // The flag keeps moved_ free of duplicates: when a parent and its child both
                // changed, the child is reached twice but queued once.
                if (!c || c->body_->world != this || c->body_->moved) continue;
                c->body_->moved = true;
                moved_.push_back(c);
            }
        });
    }
}

// Clears the flag and the queue entry together; outside Add, a set flag means the collider is in
// moved_.
void PhysicsWorld::Unmark(Collider& c) {
    if (!c.body_->moved) return;
    c.body_->moved = false;
    std::erase(moved_, &c);
}

void PhysicsWorld::Follow(Collider& c) {
    if (scene_) scene_->FlushTransformChanges();
    // Sync is about to clear the flag, so the entry must go as well. A leftover one would be
    // missed by Unmark, which trusts the flag, and could outlive the collider.
    if (c.body_->moved) std::erase(moved_, &c);
    Sync(c);
}

void PhysicsWorld::SyncAll() {
    if (scene_) scene_->FlushTransformChanges();
    // Comes before the early returns below, because a change of owner need not move or reshape
    // anything.
    if (ownersDirty_) RefreshOwners();
    if (shapeEditsSeen_ != detail::shapeEdits) {
        // Any collider's fields may have been written: look at all of them.
        shapeEditsSeen_ = detail::shapeEdits;
        // Every registered collider is synced next, which clears each moved flag, so the queue can
        // be emptied first.
        moved_.clear();
        for (std::size_t i = 0; i < colliders_.size(); ++i) Sync(*colliders_[i]);
        return;
    }
    if (moved_.empty() && outside_.empty()) return;
    // In order of registration, as a sync of every collider would reach them.
    work_.clear();
    // Swapping leaves moved_ empty, so marks made while the syncs run collect for the next call
    // and do not disturb this loop.
    work_.swap(moved_);
    work_.insert(work_.end(), outside_.begin(), outside_.end());
    auto bySerial = [](Collider* a, Collider* b) { return a->body_->serial < b->body_->serial; };
    std::sort(work_.begin(), work_.end(), bySerial);
    // A collider can be both moved and built from outside data; sorting has put the two entries
    // side by side.
    work_.erase(std::unique(work_.begin(), work_.end()), work_.end());
    for (Collider* c : work_) Sync(*c);
    work_.clear();
}

// A coarse filter by boxes only; callers confirm with Overlaps. The result refers to scratch_,
// which the next call overwrites, so a caller that needs it longer has to copy it.
const std::vector<Collider*>& PhysicsWorld::Candidates(Vector3 min, Vector3 max) {
    scratch_.clear();
    if (!useBroadphase) {
        for (Collider* c : colliders_)
            if (c->body_->inBullet) scratch_.push_back(c);
        return scratch_;
    }
    struct Collect : btBroadphaseAabbCallback {
        std::vector<Collider*>* out = nullptr;
        bool process(const btBroadphaseProxy* proxy) override {
            out->push_back(ColliderOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)));
            return true;
        }
    } collect;
    collect.out = &scratch_;
    broadphase_->aabbTest(ToBullet(min), ToBullet(max), collect);
    // The tree yields colliders in an order that depends on its shape; sorting by serial makes
    // results repeatable. The list without the broadphase is in that order already.
    std::sort(scratch_.begin(), scratch_.end(),
              [](Collider* a, Collider* b) { return a->body_->serial < b->body_->serial; });
    return scratch_;
}

// The probe need not be in the world, only have a shape and a transform. Contacts are appended to
// `contacts` when it is given, with normals towards the probe.
bool PhysicsWorld::Overlaps(btCollisionObject& probe, Collider& other, std::vector<ContactPoint>* contacts) {
    ContactCollector collect;
    collect.probe = &probe;
    collect.out = contacts;
    world_->contactPairTest(&probe, &other.body_->object, collect);
    return collect.touching;
}

// The smaller serial goes first, so a pair has one key from either side: 7 with 3 and 3 with 7
// both give {3, 7}.
PhysicsWorld::PairKey PhysicsWorld::KeyOf(const Collider& a, const Collider& b) {
    std::uint64_t x = a.body_->serial, y = b.body_->serial;
    return x < y ? PairKey{x, y} : PairKey{y, x};
}

// ----- reports -----

void PhysicsWorld::Step() {
    SyncAll();
    // Moving objects slowly wear down the tree's balance; one small pass each step mends it
    // without a full rebuild.
    broadphase_->m_sets[0].optimizeIncremental(1);
    Contacts found = FindContacts();
    std::vector<Event> events;
    // Ends go before starts, so a pair that changed between solid and trigger is closed here and
    // opened again as the other kind in the same step. Hooks run last, when pairs_ is settled.
    ReportEnded(found, events);
    ReportStarted(found, events);
    Deliver(events);
}

PhysicsWorld::Contacts PhysicsWorld::FindContacts() {
    Contacts found;
    std::vector<Collider*> movers;
    // Anything with an owner counts as a mover, controllers included. Without them ReportEnded
    // would find their pairs missing and close the ones ControllerTriggers opened.
    for (Collider* c : colliders_)
        if (c->body_->owner) movers.push_back(c);
    std::vector<Collider*> near;
    for (Collider* m : movers) {
        ColliderBody& mb = *m->body_;
        if (!mb.inBullet) continue;
        btVector3 lo, hi;
        mb.object.getCollisionShape()->getAabb(mb.object.getWorldTransform(), lo, hi);
        near = Candidates(FromBullet(lo), FromBullet(hi));
        const bool controller = dynamic_cast<CharacterController*>(m) != nullptr;
        for (Collider* c : near) AddContact(*m, controller, *c, found);
    }
    return found;
}

void PhysicsWorld::AddContact(Collider& mover, bool moverIsController, Collider& other, Contacts& found) {
    ColliderBody& mb = *mover.body_;
    ColliderBody& ob = *other.body_;
    // Skips the collider itself, others on the same object, and parts of the same moving body,
    // such as two child colliders under one Rigidbody.
    if (&other == &mover || &other.sceneObject() == &mover.sceneObject() || (ob.owner && ob.owner == mb.owner)) return;
    const bool trigger = mover.actsAsTrigger() || other.actsAsTrigger();
    if (!trigger) {
        // Controllers report their solid contacts through OnControllerHit.
        if (moverIsController || dynamic_cast<CharacterController*>(&other)) return;
        // Reached when the mover belongs to a controller without being one itself, and neither
        // side has a body.
        if (!mb.rigidbody && !ob.rigidbody) return;
    }
    const PairKey key = KeyOf(mover, other);
    // Two movers meet twice, once from each side; the second time is dropped before the costly
    // exact test.
    if (found.count(key)) return;
    Contact f;
    if (!Overlaps(mb.object, other, trigger ? nullptr : &f.contacts)) return;
    const bool moverFirst = mb.serial < ob.serial;
    f.a = moverFirst ? &mover : &other;
    f.b = moverFirst ? &other : &mover;
    f.trigger = trigger;
    // The normals were gathered with the mover as probe, but must be seen from `a`, the lower
    // serial. With mover 9 and other 4, `a` is the other one and they are turned round.
    if (!moverFirst)
        for (ContactPoint& p : f.contacts) p.normal = -p.normal;
    found.emplace(key, std::move(f));
}

void PhysicsWorld::ReportEnded(const Contacts& found, std::vector<Event>& events) {
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        Pair& p = it->second;
        if (!p.a || !p.b) {
            it = pairs_.erase(it);  // a destroyed side cannot be reported to anyone
            continue;
        }
        auto f = found.find(it->first);
        if (f == found.end() || f->second.trigger != p.trigger) {
            // Solid pairs have no exit hook, so they close silently.
            if (p.trigger) events.push_back({Event::Kind::Exit, p.a, p.b, {}});
            it = pairs_.erase(it);
            continue;
        }
        ++it;
    }
}

void PhysicsWorld::ReportStarted(Contacts& found, std::vector<Event>& events) {
    for (auto& [key, f] : found) {
        if (pairs_.count(key)) continue;
        pairs_.emplace(key, Pair{f.a, f.b, f.trigger});
        // This moves the contacts out of `found`, which should not be read for them afterwards.
        events.push_back({f.trigger ? Event::Kind::Enter : Event::Kind::CollisionEnter, f.a, f.b, std::move(f.contacts)});
    }
}

// Works out the trigger events of one controller move and appends them to `events`, without
// calling any hook. The controller's body must already stand at the end of the path, since the
// overlap tests below use its current placement.
void PhysicsWorld::ControllerTriggers(CharacterController& controller, const std::vector<PathSegment>& path,
                                      const std::vector<Collider*>& triggers, std::vector<Event>& events) {
    ColliderBody& cb = *controller.body_;
    const btConvexShape* capsule = static_cast<const btConvexShape*>(cb.shape.get());

    // Pairs already open: they stay while the capsule still overlaps at the end of the move.
    std::vector<Collider*> atEnd;
    for (Collider* t : triggers)
        if (Overlaps(cb.object, *t)) atEnd.push_back(t);
    auto endsInside = [&](Collider* t) { return std::find(atEnd.begin(), atEnd.end(), t) != atEnd.end(); };
    // Exits of earlier pairs are queued before any new Enter. The list returned holds closed pairs
    // as well as kept ones, so a trigger left in this move is not entered again below.
    const std::vector<Collider*> wasInside = CloseLeftPairs(controller, atEnd, events);

    // New pairs, in the order the path meets them; one passed through is entered and left.
    struct Entered {
        Collider* trigger;
        float along;
        bool inside;
    };
    std::vector<Entered> entered;
    btCollisionObject probe;
    probe.setCollisionShape(const_cast<btConvexShape*>(capsule));
    for (Collider* t : triggers) {
        if (std::find(wasInside.begin(), wasInside.end(), t) != wasInside.end()) continue;
        float along = FirstTouchAlong(probe, *capsule, path, *t);
        const bool inside = endsInside(t);
        // Overlapping at the end although no sweep met it: it is ordered after the segments. On a
        // path of 3 segments that is 3.0, the highest value a sweep could give.
        if (along < 0.0f && inside) along = static_cast<float>(path.size());
        if (along >= 0.0f) entered.push_back({t, along, inside});
    }
    // Triggers met at the same point keep the order they came in.
    std::stable_sort(entered.begin(), entered.end(), [](const Entered& x, const Entered& y) { return x.along < y.along; });
    for (const Entered& e : entered) {
        Ref<Collider> a(&controller), b(e.trigger);
        events.push_back({Event::Kind::Enter, a, b, {}});
        // Only a trigger the capsule ends in becomes an open pair. One passed through gets its
        // Enter and Exit at once, and a later Step has nothing to close.
        if (e.inside)
            pairs_.emplace(KeyOf(controller, *e.trigger), Pair{a, b, true});
        else
            events.push_back({Event::Kind::Exit, a, b, {}});
    }
}

// The controller's serial may be either half of a key, so the whole map is searched. The pairs are
// copied, so later changes to pairs_ do not touch them.
PhysicsWorld::OpenPairs PhysicsWorld::PairsOf(const CharacterController& controller) const {
    const std::uint64_t self = controller.body_->serial;
    OpenPairs open;
    for (const auto& [key, pair] : pairs_)
        if (key.first == self || key.second == self) open.emplace_back(key, pair);
    return open;
}

// Queues no events: pairs opened since the save vanish without an Exit, and closed ones return
// without an Enter. Events from the undone move are the caller's to drop.
void PhysicsWorld::RestorePairs(const CharacterController& controller, const OpenPairs& saved) {
    const std::uint64_t self = controller.body_->serial;
    std::erase_if(pairs_, [&](const auto& entry) { return entry.first.first == self || entry.first.second == self; });
    pairs_.insert(saved.begin(), saved.end());
}

std::vector<Collider*> PhysicsWorld::CloseLeftPairs(CharacterController& controller, const std::vector<Collider*>& stay,
                                                    std::vector<Event>& events) {
    const std::uint64_t self = controller.body_->serial;
    std::vector<Collider*> wasInside;
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        if (it->first.first != self && it->first.second != self) {
            ++it;
            continue;
        }
        Pair& p = it->second;
        if (!p.a || !p.b) {
            it = pairs_.erase(it);
            continue;
        }
        // The controller may be on either side: ControllerTriggers puts it in `a`, while Step puts
        // the lower serial there.
        Collider* other = p.a.get() == &controller ? p.b.get() : p.a.get();
        wasInside.push_back(other);
        if (std::find(stay.begin(), stay.end(), other) != stay.end()) {
            ++it;
            continue;
        }
        // The pair's kind needs no check, as AddContact never opens a solid pair for a controller.
        events.push_back({Event::Kind::Exit, p.a, p.b, {}});
        it = pairs_.erase(it);
    }
    return wasInside;
}

float PhysicsWorld::FirstTouchAlong(btCollisionObject& probe, const btConvexShape& capsule, const std::vector<PathSegment>& path,
                                    Collider& trigger) {
    if (path.empty()) return -1.0f;
    // The capsule is unrotated here and in the sweeps. A start already in touch counts as 0, with
    // no sweep made.
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBullet(path.front().first)));
    if (Overlaps(probe, trigger)) return 0.0f;
    ColliderBody& tb = *trigger.body_;
    for (std::size_t s = 0; s < path.size(); ++s) {
        btCollisionWorld::ClosestConvexResultCallback sweep(ToBullet(path[s].first), ToBullet(path[s].second));
        btTransform from(btQuaternion::getIdentity(), ToBullet(path[s].first));
        btTransform to(btQuaternion::getIdentity(), ToBullet(path[s].second));
        btCollisionWorld::objectQuerySingle(&capsule, from, to, &tb.object, tb.object.getCollisionShape(),
                                            tb.object.getWorldTransform(), sweep, 0.0f);
        // Segments are tried in path order, so the first hit is the earliest. A hit a quarter of
        // the way along the second segment gives 1 + 0.25 = 1.25.
        if (sweep.hasHit()) return static_cast<float>(s) + sweep.m_closestHitFraction;
    }
    return -1.0f;
}

void PhysicsWorld::Notify(SceneObject& object, const char* hook, const std::function<void(Component&)>& call) {
    Ref<SceneObject> target(object);
    // A hook may destroy the object or change its components. The count is taken beforehand so
    // that components added meanwhile are not called, and the object and the index are checked
    // again on every turn.
    const std::size_t count = object.components().size();
    for (std::size_t i = 0; i < count; ++i) {
        SceneObject* o = target.get();
        if (!o || i >= o->components().size()) break;
        Component& c = *o->components()[i];
        if (!c.alive()) continue;
        Scene::Invoke(c, hook, [&] { call(c); });
    }
}

void PhysicsWorld::Deliver(const std::vector<Event>& events) {
    for (const Event& e : events) {
        Collider* a = e.a.get();
        Collider* b = e.b.get();
        // A hook run for an earlier event may have destroyed either side; the event is then
        // dropped.
        if (!a || !b) continue;
        if (e.kind == Event::Kind::CollisionEnter) {
            Ref<Collider> ra(a), rb(b);
            Collision seenByA{b, &b->sceneObject(), b->body_->rigidbody, e.contacts};
            Notify(a->sceneObject(), "OnCollisionEnter", [&](Component& c) { c.OnCollisionEnter(seenByA); });
            // The hooks of the first object may have destroyed a collider, so both are checked
            // before the second object is told.
            if (!ra || !rb) continue;
            Collision seenByB{a, &a->sceneObject(), a->body_->rigidbody, e.contacts};
            // The contacts were stored as seen from `a`; this copy is turned round for `b`.
            for (ContactPoint& p : seenByB.contacts) p.normal = -p.normal;
            Notify(b->sceneObject(), "OnCollisionEnter", [&](Component& c) { c.OnCollisionEnter(seenByB); });
            continue;
        }
        // The trigger's own object hears first, then whatever entered it.
        Collider* first = a->actsAsTrigger() ? a : b;
        Collider* second = first == a ? b : a;
        Ref<Collider> rf(first), rs(second);
        bool enter = e.kind == Event::Kind::Enter;
        const char* hook = enter ? "OnTriggerEnter" : "OnTriggerExit";
        Notify(first->sceneObject(), hook, [&](Component& c) {
            // Checked for each component, because the one called before it may have destroyed the
            // other collider.
            if (Collider* other = rs.get()) enter ? c.OnTriggerEnter(*other) : c.OnTriggerExit(*other);
        });
        if (!rf || !rs) continue;
        Notify(second->sceneObject(), hook, [&](Component& c) {
            if (Collider* other = rf.get()) enter ? c.OnTriggerEnter(*other) : c.OnTriggerExit(*other);
        });
    }
}

// ----- queries -----

bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, float maxDistance, RaycastHit& hit,
                           QueryTriggerInteraction triggers) {
    // The hit is cleared first, so a caller never sees old values after a miss or bad input.
    hit = RaycastHit{};
    float length = glm::length(direction);
    // The negated comparisons also refuse NaN. A direction of almost no length cannot be
    // normalized and counts as a miss.
    if (!BulletShapes::Finite(origin) || !BulletShapes::Finite(direction) || !(length > 1e-12f) ||
        !(maxDistance > 0.0f))
        return false;
    Vector3 unit = direction / length;
    // The default distance is infinite, which would give Bullet an endpoint that is not finite, so
    // the ray is capped.
    float reach = std::min(maxDistance, 1e6f);
    SyncAll();
    struct Closest : btCollisionWorld::ClosestRayResultCallback {
        using ClosestRayResultCallback::ClosestRayResultCallback;
        bool withTriggers = true;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            Collider* c = ColliderOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
            return c && (withTriggers || !c->actsAsTrigger());
        }
    };
    // The unit direction keeps distances in world units: direction (0, 0, 5) with maxDistance 10
    // reaches 10 units, not 50.
    btVector3 from = ToBullet(origin), to = ToBullet(origin + unit * reach);
    Closest closest(from, to);
    closest.withTriggers = triggers == QueryTriggerInteraction::Collide;
    // The default ray-versus-convex test is off by millimetres; the GJK one is exact enough.
    closest.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    world_->rayTest(from, to, closest);
    if (!closest.hasHit()) return false;
    Collider* c = ColliderOf(closest.m_collisionObject);
    hit.collider = c;
    hit.sceneObject = &c->sceneObject();
    hit.point = FromBullet(closest.m_hitPointWorld);
    hit.normal = Math::Normalize(FromBullet(closest.m_hitNormalWorld));
    // The fraction is of the capped ray, so 0.25 of a reach of 40 is a distance of 10.
    hit.distance = closest.m_closestHitFraction * reach;
    return true;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(Vector3 center, float radius, QueryTriggerInteraction triggers) {
    std::vector<Collider*> out;
    if (!BulletShapes::Finite(center) || !std::isfinite(radius) || radius < 0.0f) {
        Log::Error("Physics.OverlapSphere: centre " + BulletShapes::Text(center) + " and radius " +
                   Math::FloatText(radius) + " do not make a sphere");
        return out;
    }
    SyncAll();
    // Radius 0 is accepted as a point query; the tiny minimum gives Bullet a real sphere to test.
    float r = std::max(radius, 1e-4f);
    btSphereShape sphere(r);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBullet(center)));
    // Copied out of scratch_, which belongs to the next Candidates call.
    std::vector<Collider*> near = Candidates(center - Vector3(r), center + Vector3(r));
    for (Collider* c : near) {
        if (triggers == QueryTriggerInteraction::Ignore && c->actsAsTrigger()) continue;
        if (Overlaps(probe, *c)) out.push_back(c);
    }
    return out;
}

std::vector<PhysicsWorld::DebugLine> PhysicsWorld::DebugLines() {
    std::vector<DebugLine> lines;
    SyncAll();
    LineCollector draw;
    draw.out = &lines;
    world_->setDebugDrawer(&draw);
    for (Collider* c : colliders_) {
        ColliderBody& b = *c->body_;
        if (!b.inBullet) continue;
        if (dynamic_cast<CharacterController*>(c))
            draw.color = Color(0.2f, 0.8f, 1.0f, 1.0f);
        else if (c->actsAsTrigger())
            draw.color = Color(1.0f, 0.75f, 0.2f, 1.0f);
        else
            draw.color = Color(0.3f, 1.0f, 0.3f, 1.0f);
        world_->debugDrawObject(b.object.getWorldTransform(), b.object.getCollisionShape(),
                                btVector3(draw.color.r, draw.color.g, draw.color.b));
    }
    // The drawer lives on this stack frame, so Bullet must forget it before the return.
    world_->setDebugDrawer(nullptr);
    return lines;
}

void PhysicsWorld::AppendDebugLines(std::vector<DebugLine>& out) {
    std::vector<DebugLine> lines = DebugLines();
    out.insert(out.end(), lines.begin(), lines.end());
}

}  // namespace engine
