#include "game/Hand.h"

namespace {
// Far enough from the press point to read as a clear drag, well inside the joystick's reach.
constexpr float kSteerReach = 60.0f;
constexpr float kPushReach = 40.0f;
constexpr float kWalkReach = 60.0f;
}  // namespace

engine::Vector2 Hand::Target(const Intent& intent) {
    switch (intent.kind) {
        case Intent::Kind::Steer: return Base() + engine::Vector2(kSteerReach * static_cast<float>(intent.side), 0.0f);
        case Intent::Kind::Push: return Base() + engine::Vector2(kPushReach * static_cast<float>(intent.side), 0.0f);
        case Intent::Kind::Walk: return Base() + kWalkReach * intent.direction;
        default: return Base();
    }
}

void Hand::Press(engine::Vector2 position) {
    finger_.Down(position);
    down_ = true;
    at_ = position;
}

void Hand::MoveTo(engine::Vector2 position) {
    if (!down_ || position == at_) return;
    finger_.Move(position);
    at_ = position;
}

void Hand::Release() {
    if (down_) finger_.Up(at_);
    down_ = false;
}
