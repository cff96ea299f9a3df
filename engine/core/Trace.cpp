/*
 * Builds a JSON object for each kind of game event and passes it to one process-wide sink. The
 * event helpers all go through Write, which stamps the object from Time, so the clock must be up
 * to date before an event is written.
 */
#include "engine/core/Trace.h"

#include "engine/core/Time.h"

#include <nlohmann/json.hpp>

namespace engine {
namespace {
Trace::Sink& TraceSink() {
    static Trace::Sink sink;
    return sink;
}
}  // namespace

void Trace::SetSink(Sink sink) { TraceSink() = std::move(sink); }
bool Trace::enabled() { return static_cast<bool>(TraceSink()); }

void Trace::Write(nlohmann::json event) {
    auto& sink = TraceSink();
    if (!sink) return;
    nlohmann::json stamped = {{"frame", Time::frameCount}, {"t", Time::time}};
    // Keys in `event` win over the stamp: an event that brings its own "t" replaces the clock's
    // value.
    stamped.update(event);
    sink(stamped);
}

void Trace::State(const std::string& from, const std::string& to) {
    Write({{"type", "state"}, {"from", from}, {"to", to}});
}

void Trace::Store(const std::string& key, int value) {
    Write({{"type", "store"}, {"key", key}, {"value", value}});
}

void Trace::Hud(const std::string& element, bool visible) {
    Write({{"type", "hud"}, {"element", element}, {"visible", visible}});
}

void Trace::Player(const std::string& state) { Write({{"type", "player"}, {"state", state}}); }

void Trace::Section(int gameplayId, const char* kind) {
    nlohmann::json e = {{"type", "section"}, {"gameplayId", gameplayId}};
    // The key is written even without a kind, as JSON null, because a string can't be built from a
    // null pointer.
    e["kind"] = kind ? nlohmann::json(kind) : nlohmann::json(nullptr);
    Write(e);
}

}  // namespace engine
