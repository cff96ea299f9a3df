#pragma once
// The state graph an Animator runs: bool parameters, states playing clips, conditional transitions.

#include "engine/core/Asset.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class AnimationClip;

/// A named bool the game sets; transitions test it.
struct AnimatorParameter {
    std::string name;           ///< As the game passes it to SetBool.
    bool defaultValue = false;  ///< Value when the animator starts.
};

/// One state of the graph.
struct AnimatorState {
    std::string name;                           ///< As the game passes it to Play.
    std::string clipPath;                       ///< Resource path of the clip ("" for a state without motion).
    std::shared_ptr<AnimationClip> clip;        ///< The clip, loaded with the controller (null without one).
    float speed = 1.0f;                         ///< Playback rate (1 = the clip's own speed).
    std::optional<bool> loop;                   ///< Overrides the clip's own wrap when set.
};

/// One test of a transition: the parameter must have this value.
struct AnimatorCondition {
    int parameter = 0;   ///< Index into the controller's parameters.
    bool value = true;   ///< Value the parameter must have.
};

/// A switch to `to`, taken when every condition holds (from `from`, or from any other state).
struct AnimatorTransition {
    int from = -1;                              ///< Index of the source state; -1 for any state.
    int to = 0;                                 ///< Index of the target state.
    std::vector<AnimatorCondition> conditions;  ///< All must hold; none means always.
    float duration = 0.0f;                      ///< Seconds over which the pose before it fades into the new state; 0: at once.
};

/// Parameters, states and transitions, read from JSON.
class AnimatorController : public Asset {
public:
    /// Loads a clip by resource path; null with `error` set when it cannot.
    using ClipResolver = std::function<std::shared_ptr<AnimationClip>(const std::string& path, std::string& error)>;

    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;  ///< In data order; "any" ones are tried first.
    int defaultState = 0;                          ///< Index of the state the animator starts in.

    /// Reads a controller file; state clips come through `resolve` (none: a state that names a
    /// clip is an error).
    /// On failure returns null and says why (file and JSON path) in `error`.
    static std::shared_ptr<AnimatorController> LoadFromFile(const std::string& file, std::string& error,
                                                            ClipResolver resolve = {});
    /// Same from parsed JSON; `file` only names the source in messages.
    static std::shared_ptr<AnimatorController> FromJson(const nlohmann::json& json, const std::string& file,
                                                        std::string& error, ClipResolver resolve = {});

    /// Index of the parameter or state called `name`, or -1.
    int FindParameter(const std::string& name) const;
    int FindState(const std::string& name) const;
};

}  // namespace engine
