#pragma once
// Weak handle to a scene object or component: false once its target is destroyed.

#include "engine/core/Object.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace engine {

/// Raised when code reaches through a Ref whose target is gone (or was never set).
class MissingReferenceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A handle that never dangles: test it (`if (ref)`) before use across frames.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : ptr_(target) {
        if (target) life_ = target->liveness();
    }
    Ref(T& target) : Ref(&target) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : ptr_(other.raw()), life_(other.token()) {}

    explicit operator bool() const { return ptr_ && life_ && life_->alive; }
    /// The target, or null when it is gone.
    T* get() const { return *this ? ptr_ : nullptr; }
    T* operator->() const { return &Deref(); }
    T& operator*() const { return Deref(); }

    /// Two refs are equal when they name the same live target; dead refs equal null.
    template <class U>
    bool operator==(const Ref<U>& other) const { return get() == other.get(); }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator==(const T* other) const { return get() == other; }

    /// The stored pointer even when the target is gone (identity only; never dereference).
    T* raw() const { return ptr_; }
    const std::shared_ptr<detail::Liveness>& token() const { return life_; }

    void reset() {
        ptr_ = nullptr;
        life_.reset();
    }

private:
    T& Deref() const {
        if (!*this) throw MissingReferenceError(ptr_ ? "a destroyed object was used" : "an unset reference was used");
        return *ptr_;
    }

    T* ptr_ = nullptr;
    std::shared_ptr<detail::Liveness> life_;
};

/// Ref of a derived type, or an empty one when the target is of another type or gone.
template <class To, class From>
Ref<To> RefCast(const Ref<From>& from) {
    if (!from) return {};
    return Ref<To>(dynamic_cast<To*>(from.get()));
}

}  // namespace engine
