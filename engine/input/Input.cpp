/*
 * Turns mouse, touch and SDL events into one list of fingers and derives the frame's touches and
 * primary pointer from it. Down, Move and Lift update fingers and pointer as events arrive, and
 * EndFeed turns the fingers into the snapshot that touchCount and GetTouch read. Pointer state is
 * read directly and doesn't wait for EndFeed. BeginFrame must run before the events, because it
 * clears the previous frame's marks. Everything shares one State behind S() without locking, so
 * feeding and reading belong on one thread.
 */
#include "engine/input/Input.h"

#include <SDL.h>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace engine {

namespace {

// The mouse's key among the platform's finger ids; SDL never hands out this one.
constexpr std::int64_t kMouseId = std::numeric_limits<std::int64_t>::min();

// Outlives its lift: Lift sets `lifted`, EndFeed shows the last phase and sets `reported`, and the
// next BeginFrame removes it.
struct Finger {
    int fingerId = 0;
    // The platform's id or kMouseId. Two entries can share it when a finger goes down again before
    // its lifted entry is removed.
    std::int64_t source = 0;
    Vector2 position{0.0f};
    Vector2 framePosition{0.0f};  // where it was at the end of the last frame
    bool began = false;           // went down in this frame
    bool lifted = false;          // up or cancel received (it no longer takes events)
    bool canceled = false;
    bool reported = false;        // its Ended/Canceled phase has been shown; dropped next frame
};

struct State {
    std::vector<Finger> fingers;  // in the order they went down
    std::vector<Touch> touches;   // this frame's snapshot, made by EndFeed
    int pointerFinger = -1;       // fingerId of the primary pointer, -1 when none is down
    bool pointerHeld = false;
    bool pointerDown = false;
    bool pointerUp = false;
    Vector2 pointerPosition{0.0f};
};

State& S() {
    static State state;
    return state;
}

// Skips lifted fingers, so a second tap from the same source starts a new finger and the first
// keeps its own ending.
Finger* Live(std::int64_t source) {
    for (auto& f : S().fingers)
        if (f.source == source && !f.lifted) return &f;
    return nullptr;
}

// Gives the lowest id not in the list, counting lifted fingers that are still there. With 0 and 2
// in use it gives 1, and an id is free again only once its finger's last phase has been shown.
int FreeFingerId() {
    for (int id = 0;; ++id) {
        bool used = std::any_of(S().fingers.begin(), S().fingers.end(), [id](const Finger& f) { return f.fingerId == id; });
        if (!used) return id;
    }
}

void Down(std::int64_t source, Vector2 p) {
    State& s = S();
    if (Finger* f = Live(source)) {
        // A second down without an up (a lost event): the finger simply is here now.
        f->position = p;
        if (f->fingerId == s.pointerFinger) s.pointerPosition = p;
        return;
    }
    Finger f;
    f.fingerId = FreeFingerId();
    f.source = source;
    f.position = f.framePosition = p;
    f.began = true;
    s.fingers.push_back(f);
    // Only a finger that goes down while there is no pointer takes the role. One already held
    // isn't promoted when the pointer lifts.
    if (s.pointerFinger < 0) {
        s.pointerFinger = f.fingerId;
        s.pointerHeld = true;
        s.pointerDown = true;
        s.pointerPosition = p;
    }
}

void Move(std::int64_t source, Vector2 p) {
    State& s = S();
    Finger* f = Live(source);
    if (!f) {
        // Hovering mouse: only the pointer position follows it, and only while no finger is the pointer.
        if (source == kMouseId && s.pointerFinger < 0) s.pointerPosition = p;
        return;
    }
    f->position = p;
    if (f->fingerId == s.pointerFinger) s.pointerPosition = p;
}

// `p` is null for a cancel, which brings no position; the finger then ends where it last was.
void Lift(std::int64_t source, const Vector2* p, bool cancel) {
    State& s = S();
    Finger* f = Live(source);
    if (!f) return;
    if (p) f->position = *p;
    f->lifted = true;
    f->canceled = cancel;
    if (f->fingerId == s.pointerFinger) {
        s.pointerFinger = -1;
        s.pointerHeld = false;
        // `pointerDown` is left alone, so a press and release within one frame reports both.
        s.pointerUp = true;
        s.pointerPosition = f->position;
    }
}

}  // namespace

int Input::touchCount() { return static_cast<int>(S().touches.size()); }

Touch Input::GetTouch(int index) {
    // Reads the snapshot, so events fed after EndFeed show up here only after the next one.
    const auto& t = S().touches;
    if (index < 0 || index >= static_cast<int>(t.size())) return Touch{};
    return t[static_cast<std::size_t>(index)];
}

bool Input::GetPointerButton(int button) { return button == 0 && S().pointerHeld; }
bool Input::GetPointerButtonDown(int button) { return button == 0 && S().pointerDown; }
bool Input::GetPointerButtonUp(int button) { return button == 0 && S().pointerUp; }
Vector2 Input::pointerPosition() { return S().pointerPosition; }

void Input::BeginFrame() {
    State& s = S();
    // Goes by `reported`, not `lifted`: a finger that went down and up in the last frame has shown
    // only Began and must stay for its ending.
    std::erase_if(s.fingers, [](const Finger& f) { return f.reported; });
    for (auto& f : s.fingers) {
        // Makes the next delta cover one frame. A finger that moved from x = 100 to 130 starts
        // again from 130, so without new events it becomes Stationary with no delta.
        f.framePosition = f.position;
        f.began = false;
    }
    s.pointerDown = false;
    s.pointerUp = false;
}

void Input::EndFeed() {
    State& s = S();
    s.touches.clear();
    for (auto& f : s.fingers) {
        Touch t;
        t.fingerId = f.fingerId;
        t.position = f.position;
        if (f.began) {
            // Lifted in its first frame too: Began now, Ended next frame.
            t.phase = TouchPhase::Began;
        } else {
            t.deltaPosition = f.position - f.framePosition;
            if (f.lifted) {
                t.phase = f.canceled ? TouchPhase::Canceled : TouchPhase::Ended;
                // Set only when the last phase really goes into the snapshot. A tap within frame 1
                // shows Began there, Ended in frame 2, and is dropped at the start of frame 3.
                f.reported = true;
            } else {
                t.phase = f.position != f.framePosition ? TouchPhase::Moved : TouchPhase::Stationary;
            }
        }
        s.touches.push_back(t);
    }
}

namespace {
// Kept outside State, so Reset, which replaces the whole State, doesn't clear it.
std::function<void(Input::PointerAction, Vector2)>& PointerObserver() {
    static std::function<void(Input::PointerAction, Vector2)> observer;
    return observer;
}
}  // namespace

void Input::SetPointerObserver(std::function<void(PointerAction, Vector2)> observer) {
    PointerObserver() = std::move(observer);
}

namespace {
std::function<void(const std::string&)>& PathClickObserver() {
    static std::function<void(const std::string&)> observer;
    return observer;
}
}  // namespace

void Input::SetPathClickObserver(std::function<void(const std::string& path)> observer) {
    PathClickObserver() = std::move(observer);
}

void Input::ReportPathClick(const std::string& path) {
    // Calling an empty std::function throws, so the observer is tested first; the Pointer* calls
    // do the same.
    if (PathClickObserver()) PathClickObserver()(path);
}

void Input::PointerDown(Vector2 position) {
    // The observer runs before the state changes, so pointer state it reads is from before this
    // event. Touch* calls and CancelAll don't reach it.
    if (PointerObserver()) PointerObserver()(PointerAction::Down, position);
    Down(kMouseId, position);
}
void Input::PointerMove(Vector2 position) {
    if (PointerObserver()) PointerObserver()(PointerAction::Move, position);
    Move(kMouseId, position);
}
void Input::PointerUp(Vector2 position) {
    if (PointerObserver()) PointerObserver()(PointerAction::Up, position);
    Lift(kMouseId, &position, false);
}

void Input::TouchDown(std::int64_t id, Vector2 position) { Down(id, position); }
void Input::TouchMove(std::int64_t id, Vector2 position) { Move(id, position); }
void Input::TouchUp(std::int64_t id, Vector2 position) { Lift(id, &position, false); }
void Input::TouchCancel(std::int64_t id) { Lift(id, nullptr, true); }

// Covers the mouse's finger too. A real up event that arrives later finds no live finger and is
// ignored, so nothing ends twice.
void Input::CancelAll() {
    std::vector<std::int64_t> held;
    for (auto& f : S().fingers)
        if (!f.lifted) held.push_back(f.source);
    for (auto id : held) Lift(id, nullptr, true);
}

void Input::FeedSdlEvent(const SDL_Event& e, int screenWidth, int screenHeight) {
    const auto w = static_cast<float>(screenWidth);
    const auto h = static_cast<float>(screenHeight);
    // Both converters flip y, as SDL counts from the top and the game from the bottom. On a 1280 x
    // 720 screen, mouse y = 700 becomes 20, and a touch at (0.25, 0.25) becomes (320, 540).
    auto mouse = [h](int x, int y) { return Vector2(static_cast<float>(x), h - static_cast<float>(y)); };
    auto finger = [w, h](float x, float y) { return Vector2(x * w, (1.0f - y) * h); };
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                PointerDown(mouse(e.button.x, e.button.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                PointerUp(mouse(e.button.x, e.button.y));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID) PointerMove(mouse(e.motion.x, e.motion.y));
            break;
        case SDL_FINGERDOWN:
            if (e.tfinger.touchId != SDL_MOUSE_TOUCHID) TouchDown(e.tfinger.fingerId, finger(e.tfinger.x, e.tfinger.y));
            break;
        case SDL_FINGERMOTION:
            if (e.tfinger.touchId != SDL_MOUSE_TOUCHID) TouchMove(e.tfinger.fingerId, finger(e.tfinger.x, e.tfinger.y));
            break;
        case SDL_FINGERUP:
            if (e.tfinger.touchId != SDL_MOUSE_TOUCHID) TouchUp(e.tfinger.fingerId, finger(e.tfinger.x, e.tfinger.y));
            break;
        case SDL_WINDOWEVENT:
            // The matching up events may never reach a window without focus, which would leave
            // fingers held.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) CancelAll();
            break;
        default:
            break;
    }
}

void Input::Reset() { S() = State{}; }

}  // namespace engine
