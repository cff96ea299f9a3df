#pragma once
// An aim-and-release section interface, with its empty implementation.

#include "engine/core/Math.h"

/// Aim-and-release play.
class IGameplay {
public:
    virtual ~IGameplay() = default;
    virtual void Reset() = 0;
    virtual void Restore() = 0;
    virtual bool IsValid() = 0;
    virtual void OnAim(engine::Color color) = 0;
    virtual void OnRelease(engine::Color color) = 0;
};

/// The empty implementation.
class Erase3DGameplay : public IGameplay {
public:
    void Reset() override {}
    void Restore() override {}
    bool IsValid() override { return true; }
    void OnAim(engine::Color) override {}
    void OnRelease(engine::Color) override {}
};
