#pragma once
// The engine log: information and error lines, fanned out to sinks (stderr, trace, test capture).

#include <functional>
#include <string>
#include <vector>

namespace engine {

enum class LogLevel { Info, Error };

/// Process-wide log with pluggable sinks.
class Log {
public:
    using Sink = std::function<void(LogLevel, const std::string&)>;

    static void Info(const std::string& text);   ///< Diagnostic line at information level.
    static void Error(const std::string& text);  ///< Failure line at error level.
    static void Write(LogLevel level, const std::string& text);

    /// Adds a sink; returns its id for RemoveSink.
    static int AddSink(Sink sink);
    static void RemoveSink(int id);
    /// Turns the built-in stderr sink on or off (on by default).
    static void SetStderr(bool on);
};

/// Collects every log line while it lives; tests read `lines`.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    struct Line {
        LogLevel level;
        std::string text;
    };
    std::vector<Line> lines;

    /// True when some line equals `text` exactly.
    bool Contains(const std::string& text) const;
    /// Number of lines equal to `text`.
    int Count(const std::string& text) const;
    /// True when some line contains `fragment`.
    bool ContainsFragment(const std::string& fragment) const;

private:
    int id_;
};

}  // namespace engine
