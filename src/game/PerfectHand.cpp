#include "game/PerfectHand.h"

void PerfectHand::Act(const Intent& intent, int) {
    using Kind = Intent::Kind;
    switch (intent.kind) {
        case Kind::Wait: return;
        case Kind::Lift:
            Release();
            pressKind_ = Kind::Wait;
            return;
        case Kind::Page: Release(); return;
        case Kind::Click:
            Release();
            Click(intent.button);
            return;
        default: break;
    }
    // A bent push starts with the finger off for a frame, so that its press is a fresh one (the
    // drag is measured from where the finger went down), and a press held through a bent section
    // is let go before it steers anything else.
    if (intent.kind != pressKind_ && (intent.kind == Kind::Push || pressKind_ == Kind::Push)) {
        pressKind_ = intent.kind;
        Release();
        return;
    }
    pressKind_ = intent.kind;
    if (!down()) {
        Press(Base());
        return;
    }
    MoveTo(Target(intent));
}
