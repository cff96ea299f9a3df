#include "game/HumanHand.h"

#include <algorithm>
#include <cmath>

HumanHand::HumanHand(Finger& finger, Pace pace, std::uint32_t seed) : HumanHand(finger, pace, seed, Spread{}) {}

HumanHand::HumanHand(Finger& finger, Pace pace, std::uint32_t seed, Spread spread)
    : Hand(finger), pace_(pace), spread_(spread), random_(0x9E3779B97F4A7C15ull ^ seed) {
    pace_.reaction = std::max(0, pace_.reaction);
    pace_.decide = std::max(1, pace_.decide);
    pace_.press = std::max(1, pace_.press);
    spread_.reaction = std::clamp(spread_.reaction, 0.0f, 1.0f);
    spread_.seeing = std::max(0, spread_.seeing);
    spread_.timing = std::max(0, spread_.timing);
    spread_.slipFrames = std::max(2, spread_.slipFrames);
    // The person first: who plays does not depend on what happens in the game.
    reaction_ = pace_.reaction;
    if (spread_.reaction > 0.0f && reaction_ > 0)
        reaction_ = std::max(
            0, static_cast<int>(std::lround(static_cast<float>(reaction_) * (1.0f + Next() * spread_.reaction))));
}

int HumanHand::FramesOf(int ms) {
    // Integer arithmetic, so 100 ms is exactly 3 frames and 70 ms rounds up to 3.
    return ms <= 0 ? 0 : (ms * 30 + 999) / 1000;
}

float HumanHand::Next() {
    // splitmix64: the same person and moments for a seed on every machine and library.
    std::uint64_t z = (random_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<float>(static_cast<double>(z >> 11) / 9007199254740992.0) * 2.0f - 1.0f;
}

int HumanHand::Between(int lo, int hi) {
    // No draw when there is no choice, so a hand without spread plays as it always has.
    if (hi <= lo) return lo;
    const int span = hi - lo + 1;
    return lo + std::min(span - 1, static_cast<int>((Next() + 1.0f) * 0.5f * static_cast<float>(span)));
}

bool HumanHand::Chance(float p) { return p > 0.0f && (Next() + 1.0f) * 0.5f < p; }

Intent HumanHand::Seen(int ago) const {
    const int size = static_cast<int>(sights_.size());
    return ago >= 0 && ago < size ? sights_[static_cast<std::size_t>(size - 1 - ago)] : Intent{};
}

engine::Vector2 HumanHand::Aim(engine::Vector2 target) {
    float dx = Next() * kAimError;
    float dy = Next() * kAimError;
    return target + engine::Vector2(std::round(dx), std::round(dy));
}

engine::Vector2 HumanHand::Drag(engine::Vector2 target) {
    // A drag by feel: too far or not far enough, and a little askew.
    const engine::Vector2 offset = target - Base();
    if (spread_.drag <= 0.0f || offset == engine::Vector2(0.0f)) return target;
    const float length = 1.0f + Next() * spread_.drag;
    const float askew = Next() * spread_.drag;
    return Base() + length * offset + askew * engine::Vector2(-offset.y, offset.x);
}

int HumanHand::CommittedSide(Intent::Kind kind) const {
    // Frames lastFrame_ + 1 ... + reaction decide, on the decision schedule, on intents already
    // seen, and the finger follows the decisions as fast as its holds let it, change by change
    // as Step() makes them: from a lifted finger it takes a press and then a drag before the
    // play leans either way. A person knows what their finger is doing and how long it has yet
    // to hold. The moments' jitter and slips still to come are not foreseen.
    int sum = 0;
    Intent plan = plan_;
    int next = nextDecision_;
    bool isDown = down();
    bool serves = isDown && pressKind_ == kind;
    int held = serves ? (aimedAt_.x > Base().x ? 1 : aimedAt_.x < Base().x ? -1 : 0) : 0;
    int change = nextChange_;
    for (int j = 1; j <= reaction_; ++j) {
        const int frame = lastFrame_ + j;
        if (frame >= next) {
            plan = Seen(reaction_ - j);
            next = frame + pace_.decide;
        }
        if (frame >= change && plan.kind == kind) {
            const bool changed = [&] {
                if (isDown && !serves) {
                    isDown = false;  // lifted off a press made for something else
                    held = 0;
                    return true;
                }
                if (plan.side == 0 && kind == Intent::Kind::Steer) {
                    if (!isDown) return false;
                    isDown = serves = false;  // going straight on: the finger comes off
                    held = 0;
                    return true;
                }
                if (!isDown) {
                    isDown = serves = true;  // down at the press point: no lean yet
                    held = 0;
                    return true;
                }
                if (plan.side == held) return false;
                held = plan.side;
                return true;
            }();
            if (changed) change = frame + pace_.press;
        }
        sum += held;
    }
    return sum;
}

void HumanHand::Act(const Intent& intent, int frame) {
    lastFrame_ = frame;
    sights_.push_back(intent);
    while (static_cast<int>(sights_.size()) > reaction_ + spread_.seeing + 1) sights_.pop_front();
    const Intent sight = Seen(reaction_);
    // A tap the policy meant is a single frame's wish; a person who saw it does not forget it
    // just because it fell between two decisions.
    if (sight.kind == Intent::Kind::Click) pendingClick_ = sight;
    if (frame >= nextDecision_) {
        if (Chance(spread_.slip)) {
            // Looking elsewhere for a moment: the decision comes late, on what is seen by then.
            nextDecision_ = frame + Between(2, spread_.slipFrames);
        } else {
            const int ago = std::max(0, reaction_ + Between(-spread_.seeing, spread_.seeing));
            plan_ = pendingClick_ ? *pendingClick_ : Seen(ago);
            pendingClick_.reset();
            nextDecision_ = frame + pace_.decide;
        }
    }
    if (frame < nextChange_) return;
    if (!Step()) return;
    nextChange_ = frame + pace_.press + Between(0, spread_.timing);
    // Now and then a change is held too long, and the next one comes late.
    if (Chance(spread_.slip)) nextChange_ += Between(2, spread_.slipFrames);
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
            // The page's button ends that play: the next starts with a touch of its own, even if
            // it begins by going straight on.
            pressKind_ = Kind::Wait;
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
    MoveTo(Aim(Drag(target)));
    return true;
}
