/*
 * Builds a state graph from JSON and turns the names that refer to states and parameters into list
 * indices. FromJson reads parameters, then states, then the default state and transitions, because
 * the later sections look up names that the earlier ones added. The readers share one ReadContext,
 * whose path scopes locate an error; a failed check throws, and FromJson turns that into an error
 * text and null. Clips come from the caller's resolver, asked once for each state that names one.
 * The stored indices stay right only while the lists keep their order.
 */
#include "engine/anim/AnimatorController.h"

#include "engine/anim/AnimationClip.h"
#include "engine/core/Field.h"
#include "engine/core/JsonText.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace engine {
namespace {

using Json = nlohmann::json;

// The caller must have checked that the value is an object, because key() on an array element
// throws an exception that FromJson does not catch. The message lists the accepted keys, such as
// "expected parameter, value".
void CheckKeys(const Json& v, std::initializer_list<const char*> allowed, ReadContext& ctx) {
    for (auto it = v.begin(); it != v.end(); ++it) {
        bool ok = false;
        std::string list;
        for (const char* a : allowed) {
            ok = ok || it.key() == a;
            list += (list.empty() ? "" : ", ") + std::string(a);
        }
        if (!ok) {
            detail::PathScope scope(ctx, it.key());
            ctx.Fail("unknown key (expected " + list + ")");
        }
    }
}

std::string ReadName(const Json& v, const char* key, ReadContext& ctx) {
    // Opened before the first check, so that even a missing entry is reported under its key.
    detail::PathScope scope(ctx, key);
    if (!v.contains(key)) ctx.Fail("missing");
    if (!v[key].is_string() || v[key].get<std::string>().empty()) ctx.Fail("expected a non-empty name");
    return v[key].get<std::string>();
}

const Json& ReadArray(const Json& json, const char* key, ReadContext& ctx) {
    // The function returns a reference, so the empty result has to outlive the call. Callers can
    // then loop over a missing section as if it were an empty one.
    static const Json empty = Json::array();
    if (!json.contains(key)) return empty;
    if (!json[key].is_array()) {
        // Opened only for the error: callers open their own scope for the key after this returns,
        // and calling this inside that scope would put the key in the path twice.
        detail::PathScope scope(ctx, key);
        ctx.Fail("expected an array");
    }
    return json[key];
}

void ReadParameters(const Json& json, AnimatorController& c, ReadContext& ctx) {
    const Json& list = ReadArray(json, "parameters", ctx);
    detail::PathScope scope(ctx, "parameters");
    for (std::size_t i = 0; i < list.size(); ++i) {
        detail::PathScope item(ctx, std::to_string(i));
        const Json& p = list[i];
        if (!p.is_object()) ctx.Fail("expected {\"name\": ..., \"default\": true or false}");
        CheckKeys(p, {"name", "type", "default"}, ctx);
        AnimatorParameter param;
        param.name = ReadName(p, "name", ctx);
        // The controller being filled doubles as the lookup table. A second entry with the same
        // name could never be reached, since FindParameter returns the first match.
        if (c.FindParameter(param.name) >= 0) ctx.Fail("parameter \"" + param.name + "\" is declared twice");
        if (p.contains("type")) {
            detail::PathScope s(ctx, "type");
            // The comparison is also unequal for values that are not strings, so a number here
            // gets the same message.
            if (p["type"] != "bool") ctx.Fail("expected \"bool\" (the only parameter type)");
        }
        if (p.contains("default")) {
            detail::PathScope s(ctx, "default");
            if (!p["default"].is_boolean()) ctx.Fail("expected true or false");
            param.defaultValue = p["default"].get<bool>();
        }
        c.parameters.push_back(param);
    }
}

void ReadStates(const Json& json, AnimatorController& c, ReadContext& ctx,
                const AnimatorController::ClipResolver& resolve) {
    const Json& list = ReadArray(json, "states", ctx);
    detail::PathScope scope(ctx, "states");
    // A missing list arrives as an empty one, so both cases fail and a loaded controller has at
    // least one state to enter.
    if (list.empty()) ctx.Fail("expected at least one state");
    for (std::size_t i = 0; i < list.size(); ++i) {
        detail::PathScope item(ctx, std::to_string(i));
        const Json& s = list[i];
        if (!s.is_object()) ctx.Fail("expected {\"name\": ..., \"clip\": ...}");
        CheckKeys(s, {"name", "clip", "speed", "loop"}, ctx);
        AnimatorState state;
        state.name = ReadName(s, "name", ctx);
        if (state.name == "any") {
            detail::PathScope n(ctx, "name");
            ctx.Fail("\"any\" names every state in transitions and cannot be a state's name");
        }
        if (c.FindState(state.name) >= 0) ctx.Fail("state \"" + state.name + "\" is declared twice");
        // An explicit null means the same as leaving the key out: the state has no clip.
        if (s.contains("clip") && !s["clip"].is_null()) {
            detail::PathScope p(ctx, "clip");
            if (!s["clip"].is_string()) ctx.Fail("expected a clip resource path");
            state.clipPath = s["clip"].get<std::string>();
            std::string why;
            state.clip = resolve(state.clipPath, why);
            // One clip that fails to load fails the whole controller, so a broken path shows up at
            // load time and not as a state that does not move.
            if (!state.clip) ctx.Fail("clip \"" + state.clipPath + "\" could not be loaded" + (why.empty() ? "" : ": " + why));
        }
        if (s.contains("speed")) {
            detail::PathScope p(ctx, "speed");
            const Json& v = s["speed"];
            if (!v.is_number()) ctx.Fail("expected a number");
            // Checked before the conversion, so a number such as 1e300 is reported instead of
            // being narrowed to a float.
            if (!detail::FitsFloat<float>(v)) ctx.Fail("expected a number, " + v.dump() + " is out of range");
            // Zero and negative speeds are accepted; a negative one makes the state's time run
            // backwards.
            state.speed = v.get<float>();
        }
        if (s.contains("loop")) {
            detail::PathScope p(ctx, "loop");
            if (!s["loop"].is_boolean()) ctx.Fail("expected true or false");
            // Left unset when the key is absent, which lets the clip's own wrap mode decide.
            state.loop = s["loop"].get<bool>();
        }
        c.states.push_back(std::move(state));
    }
}

// All states are read before this is called, so a reference may name any of them. With states
// "idle" and "run", "run" gives 1; "any" gives -1, the value the Animator tests for with from < 0,
// and is accepted only where allowAny is set.
int ReadStateRef(const Json& t, const char* key, const AnimatorController& c, bool allowAny, ReadContext& ctx) {
    std::string name = ReadName(t, key, ctx);
    if (allowAny && name == "any") return -1;
    int index = c.FindState(name);
    if (index < 0) {
        // ReadName closed its own scope on return, so the key is added again for this message.
        detail::PathScope scope(ctx, key);
        ctx.Fail("no state called \"" + name + "\"" + (allowAny ? " (or \"any\")" : ""));
    }
    return index;
}

void ReadTransitions(const Json& json, AnimatorController& c, ReadContext& ctx) {
    const Json& list = ReadArray(json, "transitions", ctx);
    detail::PathScope scope(ctx, "transitions");
    for (std::size_t i = 0; i < list.size(); ++i) {
        detail::PathScope item(ctx, std::to_string(i));
        const Json& t = list[i];
        if (!t.is_object()) ctx.Fail("expected {\"from\": ..., \"to\": ..., \"conditions\": [...]}");
        CheckKeys(t, {"from", "to", "conditions", "duration"}, ctx);
        AnimatorTransition tr;
        tr.from = ReadStateRef(t, "from", c, true, ctx);
        tr.to = ReadStateRef(t, "to", c, false, ctx);
        if (t.contains("duration")) {
            detail::PathScope p(ctx, "duration");
            const Json& d = t["duration"];
            // Zero is valid and means a jump without a fade. The sign is tested as a double and
            // the range before the value is narrowed.
            if (!d.is_number() || !(d.get<double>() >= 0.0) || !detail::FitsFloat<float>(d))
                ctx.Fail("expected a duration of 0 seconds or more");
            tr.duration = d.get<float>();
        }
        // Without conditions the list stays empty and the transition holds whenever its source
        // state is playing.
        const Json& conds = ReadArray(t, "conditions", ctx);
        detail::PathScope cs(ctx, "conditions");
        for (std::size_t k = 0; k < conds.size(); ++k) {
            detail::PathScope ci(ctx, std::to_string(k));
            const Json& cond = conds[k];
            if (!cond.is_object()) ctx.Fail("expected {\"parameter\": ..., \"value\": true or false}");
            CheckKeys(cond, {"parameter", "value"}, ctx);
            AnimatorCondition ac;
            std::string name = ReadName(cond, "parameter", ctx);
            ac.parameter = c.FindParameter(name);
            if (ac.parameter < 0) {
                detail::PathScope p(ctx, "parameter");
                ctx.Fail("no parameter called \"" + name + "\"");
            }
            if (cond.contains("value")) {
                detail::PathScope p(ctx, "value");
                if (!cond["value"].is_boolean()) ctx.Fail("expected true or false");
                ac.value = cond["value"].get<bool>();
            }
            tr.conditions.push_back(ac);
        }
        // Transitions keep the file's order, which decides between several that hold at the same
        // time.
        c.transitions.push_back(std::move(tr));
    }
}

}  // namespace

std::shared_ptr<AnimatorController> AnimatorController::LoadFromFile(const std::string& file, std::string& error,
                                                                     ClipResolver resolve) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file + ": cannot be read";
        return nullptr;
    }
    std::stringstream text;
    text << in.rdbuf();
    Json json;
    if (!JsonText::Parse(text.str(), file, json, error)) return nullptr;
    return FromJson(json, file, error, std::move(resolve));
}

std::shared_ptr<AnimatorController> AnimatorController::FromJson(const Json& json, const std::string& file,
                                                                 std::string& error, ClipResolver resolve) {
    // Calling an empty std::function would throw an exception that is not caught below. This
    // replacement gives a readable reason instead, and a graph whose states name no clips still
    // loads without a resolver.
    if (!resolve) {
        resolve = [](const std::string& path, std::string& why) {
            why = "no clip loader was given";
            return std::shared_ptr<AnimationClip>();
        };
    }
    auto c = std::make_shared<AnimatorController>();
    ReadContext ctx;
    ctx.file = file;
    try {
        if (!json.is_object()) ctx.Fail("expected an object with parameters, states and transitions");
        CheckKeys(json, {"parameters", "states", "defaultState", "transitions"}, ctx);
        ReadParameters(json, *c, ctx);
        ReadStates(json, *c, ctx, resolve);
        if (json.contains("defaultState")) c->defaultState = ReadStateRef(json, "defaultState", *c, false, ctx);
        ReadTransitions(json, *c, ctx);
    } catch (const LoadError& e) {
        error = e.what();
        return nullptr;
    }
    return c;
}

// A linear, case-sensitive search. The readers rely on -1 in two ways: before adding an entry it
// means the name is free, and when resolving a reference it means the name is unknown.
int AnimatorController::FindParameter(const std::string& name) const {
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return static_cast<int>(i);
    return -1;
}

// Knows nothing of "any", which ReadStateRef handles before it searches here.
int AnimatorController::FindState(const std::string& name) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

}  // namespace engine
