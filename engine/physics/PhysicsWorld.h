#pragma once
// The scene's collision world: keeps every active collider in a broadphase, reports triggers
// and contacts after each physics step, and answers ray and overlap queries.

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collision.h"
#include "engine/physics/RaycastHit.h"
#include "engine/render/DebugLine.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class btCollisionWorld;
class btCollisionObject;
class btConvexShape;
class btDbvtBroadphase;
class btCollisionDispatcher;
class btDefaultCollisionConfiguration;
class btOverlappingPairCache;

namespace engine {

class Collider;
class CharacterController;

/// Collision service of one scene (`scene.Get<PhysicsWorld>()`).
///
/// Contact rules: a trigger reports OnTriggerEnter once when it begins to overlap a collider,
/// and OnTriggerExit when they part, provided at least one side moves (a CharacterController,
/// or a collider on an object with a Rigidbody or under one). Two solid colliders of which at
/// least one has a Rigidbody report OnCollisionEnter when they begin to touch. Reports go to
/// every component of both objects. A collider that is disabled or deactivated ends its pairs
/// with OnTriggerExit at the next check, unless it is back and still overlapping by then; a
/// destroyed collider ends them silently.
///
/// Pairs are checked at each Step and, for a controller, along the path of each of its moves,
/// so a fast runner enters (and leaves) even a thin trigger it passes through in one move.
/// Colliders follow their transforms and fields: all are brought up to date before each Step,
/// controller move and query.
class PhysicsWorld : public Service, public DebugLineSource {
public:
    /// One line of the shape outlines drawn by the debug overlay: solid shapes green, triggers
    /// amber, controllers cyan.
    using DebugLine = engine::DebugLine;

    PhysicsWorld();
    ~PhysicsWorld() override;

    Vector3 gravity{0.0f, -9.81f, 0.0f};  ///< Acceleration SimpleMove adds (units/s²).
    /// False makes steps and controller moves test every shape; only for measuring the broadphase.
    bool useBroadphase = true;

    /// One physics step's collision detection and its trigger and contact reports; the frame
    /// loop calls it right after Scene::RunFixedUpdate.
    void Step();

    /// Closest collider along the ray within `maxDistance` (units); false when none.
    bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, RaycastHit& hit,
                 QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);
    /// Colliders overlapping the sphere (world units), in the order they were first added.
    std::vector<Collider*> OverlapSphere(Vector3 center, float radius,
                                         QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);
    /// Outlines of every shape taking part.
    std::vector<DebugLine> DebugLines();
    /// The same outlines, for the overlay.
    void AppendDebugLines(std::vector<DebugLine>& out) override;
    /// Number of colliders taking part.
    int colliderCount() const;

    void TransformsChanged(const std::vector<Transform*>& changed) override;

private:
    friend class Collider;
    friend class CharacterController;
    friend class Rigidbody;

    using PairKey = std::pair<std::uint64_t, std::uint64_t>;
    struct Pair {
        Ref<Collider> a, b;
        bool trigger = true;
    };
    struct Event {
        enum class Kind { Enter, Exit, CollisionEnter } kind = Kind::Enter;
        Ref<Collider> a, b;
        std::vector<ContactPoint> contacts;  // as seen from a
    };
    /// A pair found touching by Step: `a` is the one added first.
    struct Contact {
        Ref<Collider> a, b;
        bool trigger = true;
        std::vector<ContactPoint> contacts;  // as seen from a
    };
    using Contacts = std::map<PairKey, Contact>;
    /// One straight piece of a controller's path: capsule centre from, to (world units).
    using PathSegment = std::pair<Vector3, Vector3>;

    void Add(Collider& collider);
    void Remove(Collider& collider);
    /// Brings one collider's shape and placement up to date with the scene.
    void Sync(Collider& collider);
    /// Sync after the collider's own transform was set (a controller's move).
    void Follow(Collider& collider);
    /// Brings every collider up to date (before each step, controller move and query): those
    /// whose placement changed, those built from outside data, and all after a shape field edit.
    void SyncAll();
    void Unmark(Collider& collider);
    void RefreshOwners();
    void RefreshOwner(Collider& collider);
    void Fail(Collider& collider, const std::string& error);
    /// Colliders whose boxes meet the box (every collider without the broadphase), in the
    /// order they were first added.
    const std::vector<Collider*>& Candidates(Vector3 min, Vector3 max);
    /// True when `probe` (placed where it should be tested) overlaps or touches `other`.
    bool Overlaps(btCollisionObject& probe, Collider& other, std::vector<ContactPoint>* contacts = nullptr);
    void ControllerTriggers(CharacterController& controller, const std::vector<PathSegment>& path,
                            const std::vector<Collider*>& triggers, std::vector<Event>& events);
    using OpenPairs = std::vector<std::pair<PairKey, Pair>>;
    /// The pairs `controller` has open, to put back with RestorePairs when its move is made again.
    OpenPairs PairsOf(const CharacterController& controller) const;
    /// Makes the open pairs of `controller` those of `saved` again.
    void RestorePairs(const CharacterController& controller, const OpenPairs& saved);
    /// Closes the controller's open pairs with colliders not in `stay` (with an Exit); returns
    /// every collider it had a pair with.
    std::vector<Collider*> CloseLeftPairs(CharacterController& controller, const std::vector<Collider*>& stay,
                                          std::vector<Event>& events);
    /// How far along `path` (segment index plus fraction) `capsule` first touches `trigger`, or
    /// -1; `probe` is a collision object of that shape to place.
    float FirstTouchAlong(btCollisionObject& probe, const btConvexShape& capsule, const std::vector<PathSegment>& path,
                          Collider& trigger);
    void Deliver(const std::vector<Event>& events);
    /// Every reported pair of a collider on a rigidbody (or its children) that touches now.
    Contacts FindContacts();
    /// Adds `mover` and `other` to `found` when the pair is reported and they touch: either is a
    /// trigger, or neither is a controller and one has a rigidbody.
    void AddContact(Collider& mover, bool moverIsController, Collider& other, Contacts& found);
    /// Closes the open pairs `found` no longer holds (or holds as the other kind), with an Exit for triggers.
    void ReportEnded(const Contacts& found, std::vector<Event>& events);
    /// Opens the pairs of `found` not yet open, with an Enter or CollisionEnter (taking their contacts).
    void ReportStarted(Contacts& found, std::vector<Event>& events);
    /// Calls `call` on every component of `object`, each through Scene::Invoke.
    static void Notify(SceneObject& object, const char* hook, const std::function<void(Component&)>& call);
    static PairKey KeyOf(const Collider& a, const Collider& b);

    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btOverlappingPairCache> pairCache_;
    std::unique_ptr<btDbvtBroadphase> broadphase_;
    std::unique_ptr<btCollisionWorld> world_;

    std::vector<Collider*> colliders_;  // registered, in order of first registration
    std::vector<Collider*> moved_;      // registered colliders whose placement changed
    std::vector<Collider*> outside_;    // registered colliders built from outside data
    std::vector<Collider*> work_;
    Scene* scene_ = nullptr;
    std::uint64_t shapeEditsSeen_ = 0;
    std::vector<Collider*> scratch_;
    std::map<PairKey, Pair> pairs_;
    std::uint64_t nextSerial_ = 1;
    bool ownersDirty_ = false;
};

}  // namespace engine
