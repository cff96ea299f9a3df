#pragma once
// A scene component of which one instance is addressed globally.

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"

/// Base of the four manager components; `T` is the deriving class itself.
template <class T>
class Singleton : public engine::Component {
public:
    /// The registered instance, or null.
    static T* Instance() { return instance_.get(); }
    /// True while the registered instance is alive.
    static bool IsInitialized() { return static_cast<bool>(instance_); }

protected:
    void OnCreate() override { SetupSingleton(); }
    void OnDestroy() override {
        if (instance_.raw() == static_cast<T*>(this)) instance_.reset();
    }

private:
    void SetupSingleton() {
        if (instance_) {
            engine::Log::Info("More than one singleton exists in the scene!");
            return;
        }
        instance_ = engine::Ref<T>(static_cast<T*>(this));
    }

    static inline engine::Ref<T> instance_;
};
