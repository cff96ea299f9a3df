#pragma once
// The run's trace: one JSON object per event, stamped with the frame and the game time.

#include <nlohmann/json_fwd.hpp>

#include <functional>

namespace engine {

/// Where trace events go; the app installs a file writer, tests a collector.
class Trace {
public:
    using Sink = std::function<void(const nlohmann::json&)>;

    /// Adds `frame` and `t` to `event` and hands it to the sink (nothing when none is set).
    static void Write(nlohmann::json event);
    static void SetSink(Sink sink);
    static bool enabled();

    // The event shapes every part of the game writes.
    static void State(const std::string& from, const std::string& to);
    static void Store(const std::string& key, int value);
    static void Hud(const std::string& element, bool visible);
    static void Player(const std::string& state);
    static void Section(int gameplayId, const char* kind);  ///< `kind` null after the last section.
};

}  // namespace engine
