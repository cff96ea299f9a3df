#include "game/HumanHand.h"

#include <algorithm>
#include <cmath>

HumanHand::HumanHand(Finger& finger, Pace pace, std::uint32_t seed)
    : Hand(finger), pace_(pace), random_(0x9E3779B97F4A7C15ull ^ seed) {
    pace_.reaction = std::max(0, pace_.reaction);
    pace_.decide = std::max(1, pace_.decide);
    pace_.press = std::max(1, pace_.press);
}

int HumanHand::FramesOf(int ms) {
    // Integer arithmetic, so 100 ms is exactly 3 frames and 70 ms rounds up to 3.
    return ms <= 0 ? 0 : (ms * 30 + 999) / 1000;
}

engine::Vector2 HumanHand::Aim(engine::Vector2 target) {
    // splitmix64: the same errors for a seed on every machine and library.
    auto next = [this] {
        std::uint64_t z = (random_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return static_cast<float>(static_cast<double>(z >> 11) / 9007199254740992.0) * 2.0f - 1.0f;
    };
    float dx = next() * kAimError;
    float dy = next() * kAimError;
    return target + engine::Vector2(std::round(dx), std::round(dy));
}

int HumanHand::CommittedSide(Intent::Kind kind) const {
    // Frames lastFrame_ + 1 ... + reaction see the intents held in sights_ after the oldest, and
    // decide on them on the decision schedule.
    int sum = 0;
    Intent plan = plan_;
    int next = nextDecision_;
    for (int j = 1; j <= pace_.reaction && j < static_cast<int>(sights_.size()); ++j) {
        const int frame = lastFrame_ + j;
        if (frame >= next) {
            plan = sights_[static_cast<std::size_t>(j)];
            next = frame + pace_.decide;
        }
        if (plan.kind == kind) sum += plan.side;
    }
    return sum;
}

void HumanHand::Act(const Intent& intent, int frame) {
    lastFrame_ = frame;
    sights_.push_back(intent);
    if (static_cast<int>(sights_.size()) > pace_.reaction + 1) sights_.pop_front();
    const Intent sight = static_cast<int>(sights_.size()) == pace_.reaction + 1 ? sights_.front() : Intent{};
    // A tap the policy meant is a single frame's wish; a person who saw it does not forget it
    // just because it fell between two decisions.
    if (sight.kind == Intent::Kind::Click) pendingClick_ = sight;
    if (frame >= nextDecision_) {
        plan_ = pendingClick_ ? *pendingClick_ : sight;
        pendingClick_.reset();
        nextDecision_ = frame + pace_.decide;
    }
    if (frame < nextChange_) return;
    if (Step()) nextChange_ = frame + pace_.press;
}

bool HumanHand::Step() {
    using Kind = Intent::Kind;
    switch (plan_.kind) {
        case Kind::Wait: return false;
        case Kind::Lift:
        case Kind::Page:
            if (plan_.kind == Kind::Lift) pressKind_ = Kind::Wait;
            if (!down()) return false;
            Release();
            return true;
        case Kind::Click:
            if (down()) {
                Release();
                return true;
            }
            Click(plan_.button);
            plan_.kind = Kind::Page;
            return true;
        default: break;
    }
    // Going straight on, or standing, is done with the finger off (a finger held still at the
    // press point never is, and the joystick turns the least offset into a full swerve), once a
    // first touch has started the play.
    const bool still = (plan_.kind == Kind::Steer && plan_.side == 0) ||
                       (plan_.kind == Kind::Walk && plan_.direction == engine::Vector2(0.0f));
    if (down() && plan_.kind != pressKind_) {
        Release();
        return true;
    }
    if (!down()) {
        if (still && pressKind_ == plan_.kind) return false;
        pressKind_ = plan_.kind;
        aimedAt_ = Base();
        Press(Aim(aimedAt_));
        return true;
    }
    if (still) {
        Release();
        return true;
    }
    engine::Vector2 target = Target(plan_);
    if (target == aimedAt_) return false;
    aimedAt_ = target;
    MoveTo(Aim(target));
    return true;
}
