#pragma once
// The publisher analytics SDK's two reports. Each one is appended to a local file as one JSON
// line and synced before the call returns, so a report made just before a crash is kept.

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace engine {

/// Game-started and game-finished reports, kept as JSON lines in `<dataDir>/analytics.ndjson`.
class Analytics {
public:
    /// Receives one line of text per problem (file cannot be opened or written).
    using WarningSink = std::function<void(const std::string& message)>;
    /// Told of every report: `event` and its fields (`level`, `completed`, `score`), no wall-clock time.
    using Observer = std::function<void(const nlohmann::json& event)>;

    /// Reports that reach only the observer; no file, no warning.
    Analytics();
    /// Reports appended to `<dataDir>/analytics.ndjson`, creating the folder when missing;
    /// warnings go to `warn`, or to the engine log at error level when `warn` is empty.
    explicit Analytics(const std::filesystem::path& dataDir, WarningSink warn = {});
    ~Analytics();
    Analytics(const Analytics&) = delete;
    Analytics& operator=(const Analytics&) = delete;

    /// Makes reports in `dataDir` the process-wide ones, replacing (and closing) any earlier sink.
    static Analytics& Open(const std::filesystem::path& dataDir, WarningSink warn = {});
    /// The process-wide reports; observer-only until Open is called.
    static Analytics& Instance();
    /// Closes the process-wide file; Instance() then hands out a fresh observer-only one.
    static void Close();

    /// A level has started; `level` is the level number as decimal text.
    void GameStarted(const std::string& level);
    /// A level has ended; `completed` only for a win; `level` names the level and how it ended.
    void GameFinished(bool completed, int score, const std::string& level);

    /// Replaces the warning sink (empty: the engine log).
    void SetWarningSink(WarningSink warn);
    /// Replaces the observer (empty: none).
    void SetObserver(Observer observer);

    /// True while the file is open for appending.
    bool IsRecording() const { return fd_ >= 0; }
    /// The report file (empty for an observer-only instance).
    const std::filesystem::path& FilePath() const { return file_; }

private:
    void Report(const nlohmann::ordered_json& event);
    bool Append(const std::string& line, std::string& why);
    void Warn(const std::string& message) const;

    std::filesystem::path file_;
    int fd_ = -1;
    bool lineOpen_ = false;      // the file does not end in a newline (a torn earlier write)
    bool warnedFailure_ = false; // one warning per run of failed writes
    WarningSink warn_;
    Observer observer_;
};

}  // namespace engine
