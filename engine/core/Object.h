#pragma once
// Common base of scene objects and components: identity and the liveness token that Refs test.

#include "engine/core/ObjectPool.h"

#include <cstddef>
#include <memory>
#include <new>

namespace engine {

namespace detail {
/// Shared between an object and every Ref to it; cleared when the object is destroyed.
struct Liveness {
    bool alive = true;
};
}  // namespace detail

/// Anything a Ref can point at.
class Object {
public:
    Object() = default;
    virtual ~Object() {
        if (life_) life_->alive = false;
    }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    /// False once the object has been destroyed (at the end of the frame of its Destroy).
    bool alive() const { return alive_; }
    /// True between Destroy and the end of the frame.
    bool destroyPending() const { return destroyPending_; }
    /// The token Refs share. Made by the first Ref to the object (most objects never get one), so
    /// take Refs on the thread that runs the scene.
    const std::shared_ptr<detail::Liveness>& liveness() const {
        if (!life_) {
            life_ = std::allocate_shared<detail::Liveness>(detail::PoolAllocator<detail::Liveness>());
            life_->alive = alive_;
        }
        return life_;
    }
    /// Whether some Ref has been taken to the object (it then has a token).
    bool hasLiveness() const { return life_ != nullptr; }

    // Objects come and go by the thousand with a level: they live in the small-block pool.
    // Deleting through the virtual destructor passes the real type's size.
    static void* operator new(std::size_t size) { return detail::PoolAllocate(size); }
    static void operator delete(void* block, std::size_t size) noexcept { detail::PoolFree(block, size); }
    static void* operator new(std::size_t size, std::align_val_t align) { return ::operator new(size, align); }
    static void operator delete(void* block, std::size_t, std::align_val_t align) noexcept {
        ::operator delete(block, align);
    }

protected:
    /// Ends the object's life for every Ref to it (its storage is freed later).
    void MarkDead() {
        alive_ = false;
        if (life_) life_->alive = false;
    }

    mutable std::shared_ptr<detail::Liveness> life_;  // null until a Ref is taken
    bool alive_ = true;  // the token's flag kept beside the object: the scene's sweeps test it
    bool destroyPending_ = false;

    friend class Scene;
};

}  // namespace engine
