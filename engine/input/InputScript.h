#pragma once
// A recorded or hand-written run's input: one JSON object a line, replayed frame by frame.

#include "engine/core/Math.h"
#include "engine/input/InputSource.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Scene;

/// Input script file: `{"frame": 12, "action": "down", "x": 360, "y": 300}` a line, with actions
/// `down`, `move`, `up` (one finger, held from down to up; x, y in px, origin bottom-left; `up`
/// may leave them out to lift where the finger is) and
/// `{"frame": 90, "action": "click", "target": "HUD/TryAgainPage/Retry"}` (a UI button by path).
/// Frames count from 0 (Time::frameCount) and never go back; blank lines are allowed.
class InputScript : public InputSource {
public:
    /// What a line does: finger down, move, up, or a button click by path.
    enum class Kind { Down, Move, Up, Click };

    /// One line of the script.
    struct Action {
        int frame = 0;             ///< Frame it is applied in (Time::frameCount).
        Kind kind = Kind::Down;
        Vector2 position{0.0f};    ///< Finger position (px); for Up only when `hasPosition`.
        bool hasPosition = false;
        std::string target;        ///< Button path, for Click.
        int line = 0;              ///< 1-based line in the file.
    };

    /// Largest script file read (bytes): hours of play recorded frame by frame fit well within it.
    static constexpr std::size_t kMaxBytes = 16u * 1024u * 1024u;

    /// Reads a script file (a regular file of at most kMaxBytes); null with `error` =
    /// "FILE:LINE: what" (or "FILE: what") on a bad file.
    static std::unique_ptr<InputScript> Load(const std::string& path, std::string& error);
    /// Same for text already in memory; `file` names it in errors.
    static std::unique_ptr<InputScript> Parse(std::string_view text, const std::string& file, std::string& error);

    /// Clicks the control at `path` of `scene` ("HUD/TryAgainPage/Retry"); false when none is there.
    using Clicker = std::function<bool(Scene& scene, const std::string& path)>;

    /// Feeds every action due up to and including `frame` into Input, clicks through the clicker.
    void Apply(int frame) override;
    /// Scene whose buttons clicks reach; the current scene when not set.
    void SetScene(Scene* scene) { scene_ = scene; }
    /// Who performs the clicks: the UI system, which the app wires in. Without one, each click
    /// is logged as an error and skipped.
    void SetClicker(Clicker clicker) { clicker_ = std::move(clicker); }

    /// Every line's action, in file order.
    const std::vector<Action>& actions() const { return actions_; }
    /// Every action has been applied.
    bool finished() const { return next_ >= actions_.size(); }

private:
    std::vector<Action> actions_;
    std::size_t next_ = 0;
    Scene* scene_ = nullptr;
    Clicker clicker_;
};

}  // namespace engine
