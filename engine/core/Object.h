#pragma once
// Common base of scene objects and components: identity and the liveness token that Refs test.

#include <memory>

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
    Object() : life_(std::make_shared<detail::Liveness>()) {}
    virtual ~Object() { life_->alive = false; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    /// False once the object has been destroyed (at the end of the frame of its Destroy).
    bool alive() const { return life_->alive; }
    /// True between Destroy and the end of the frame.
    bool destroyPending() const { return destroyPending_; }
    const std::shared_ptr<detail::Liveness>& liveness() const { return life_; }

protected:
    std::shared_ptr<detail::Liveness> life_;
    bool destroyPending_ = false;

    friend class Scene;
};

}  // namespace engine
