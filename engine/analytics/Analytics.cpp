/*
 * Appends game events as one JSON object per line to a file in the data folder, and passes each
 * event to an optional observer. One instance serves the process: Open replaces it, Instance
 * creates a default one on demand and Close destroys it, so references obtained earlier end with
 * it. Both event methods go through Report, which stamps the time and hands the line to Append. A
 * flag for an unfinished last line links the constructor, Report and Append, so a torn line spoils
 * only itself.
 */
#include "engine/analytics/Analytics.h"

#include "engine/core/Log.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <system_error>
#include <utility>

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFileName = "analytics.ndjson";

// Wall-clock time as ISO-8601 UTC with milliseconds, e.g. 2025-03-01T17:04:05.250Z.
std::string UtcNow() {
    using namespace std::chrono;
    // Seconds and milliseconds both come from this single reading, so they belong to the same
    // moment.
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    const size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + n, sizeof text - n, ".%03dZ", static_cast<int>(millis));
    return text;
}

std::unique_ptr<Analytics>& ProcessAnalytics() {
    static std::unique_ptr<Analytics> analytics;
    return analytics;
}

}  // namespace

Analytics::Analytics() = default;

Analytics::Analytics(const std::filesystem::path& dataDir, WarningSink warn)
    : file_(dataDir / kFileName), warn_(std::move(warn)) {
    std::error_code ec;
    // An empty path skips this step, and the file then lands in the working directory. A folder
    // that already exists is no error.
    if (!dataDir.empty()) fs::create_directories(dataDir, ec);
    if (ec) {
        Warn("analytics: cannot create the data folder " + dataDir.string() + " (" + ec.message() +
             "); reports will not be recorded");
        return;
    }
    // Read access only serves to look at the last byte; appending is all that is written.
    fd_ = ::open(file_.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    // A file that may be written but not read still takes reports; only the look at its last byte
    // is lost.
    if (fd_ < 0 && errno == EACCES) fd_ = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        Warn("analytics: cannot open " + file_.string() + " (" + std::strerror(errno) +
             "); reports will not be recorded");
        return;
    }
    struct stat info {};
    // Starts as a newline so that an empty file counts as ending cleanly. A file cut off after a
    // closing brace sets the flag, and the next report then begins on a new line.
    char last = '\n';
    if (::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
        ::pread(fd_, &last, 1, info.st_size - 1) == 1) {
        lineOpen_ = last != '\n';
    }
}

Analytics::~Analytics() {
    if (fd_ >= 0) ::close(fd_);
}

Analytics& Analytics::Open(const std::filesystem::path& dataDir, WarningSink warn) {
    auto& analytics = ProcessAnalytics();
    // The old instance goes first, closing its descriptor before the new one opens its file.
    analytics.reset();
    analytics = std::make_unique<Analytics>(dataDir, std::move(warn));
    return *analytics;
}

Analytics& Analytics::Instance() {
    auto& analytics = ProcessAnalytics();
    if (!analytics) analytics = std::make_unique<Analytics>();
    return *analytics;
}

void Analytics::Close() { ProcessAnalytics().reset(); }

void Analytics::SetWarningSink(WarningSink warn) { warn_ = std::move(warn); }

void Analytics::SetObserver(Observer observer) { observer_ = std::move(observer); }

void Analytics::GameStarted(const std::string& level) {
    // The ordered type writes keys as they were added: event, level, then the time.
    nlohmann::ordered_json event;
    event["event"] = "game_started";
    event["level"] = level;
    Report(event);
}

void Analytics::GameFinished(bool completed, int score, const std::string& level) {
    nlohmann::ordered_json event;
    event["event"] = "game_finished";
    event["completed"] = completed;
    event["score"] = score;
    event["level"] = level;
    Report(event);
}

void Analytics::Report(const nlohmann::ordered_json& event) {
    if (fd_ >= 0) {
        // The time is added to a copy, so the observer gets the event without it.
        nlohmann::ordered_json stamped = event;
        stamped["time"] = UtcNow();
        // Level text is the game's; bytes that are not UTF-8 must not cost the report.
        std::string line = stamped.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        line += '\n';
        if (lineOpen_) line.insert(line.begin(), '\n');
        std::string why;
        if (Append(line, why)) {
            // A success re-arms the warning, so a run of failures is reported once: fail, fail,
            // success, fail gives two warnings.
            warnedFailure_ = false;
        } else if (!warnedFailure_) {
            warnedFailure_ = true;
            Warn("analytics: cannot write to " + file_.string() + " (" + why + "); dropped the " +
                 event["event"].get<std::string>() + " report");
        }
    }
    // Runs after the write and whether or not there is a file or the write succeeded.
    if (observer_) observer_(nlohmann::json(event));
}

bool Analytics::Append(const std::string& line, std::string& why) {
    size_t done = 0;
    while (done < line.size()) {
        // A write may take only part of the line: if 60 of 100 bytes go out, the next pass sends
        // the remaining 40. An interrupted call is simply repeated.
        const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            why = n < 0 ? std::strerror(errno) : "nothing written";
            // A torn line must not swallow the next report.
            if (done > 0) lineOpen_ = true;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // Cleared before the sync, because the whole line with its newline is written even if syncing
    // fails.
    lineOpen_ = false;
    // Files that cannot be synced (a pipe, a device) have nothing more to make durable.
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

void Analytics::Warn(const std::string& message) const {
    if (warn_) {
        warn_(message);
    } else {
        Log::Error(message);
    }
}

}  // namespace engine
