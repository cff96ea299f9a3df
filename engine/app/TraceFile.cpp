/*
 * Opens a file and installs itself as the trace sink, so each traced event becomes one line of
 * JSON. Log messages are turned into events of type "log" and take the same path through Trace to
 * Write. After the first failed write or flush the reason is kept and later events are dropped.
 */
#include "engine/app/TraceFile.h"

#include "engine/app/Platform.h"
#include "engine/core/Log.h"
#include "engine/core/Trace.h"

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

namespace engine {

TraceFile::TraceFile(const std::string& path, std::string& error) : path_(path) {
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) {
        error = "cannot write the trace to " + path + ": " + std::strerror(errno);
        return;
    }
    Trace::SetSink([this](const nlohmann::json& e) { Write(e); });
    logSink_ = Log::AddSink([](LogLevel level, const std::string& text) {
        Trace::Write({{"type", "log"}, {"level", level == LogLevel::Error ? "error" : "info"}, {"text", text}});
    });
}

// The log sink goes first, since it feeds the trace sink. After a failed open neither was
// installed, and both tests skip.
TraceFile::~TraceFile() {
    if (logSink_) Log::RemoveSink(logSink_);
    if (file_) {
        Trace::SetSink(nullptr);
        std::fclose(file_);
    }
}

void TraceFile::Write(const nlohmann::json& event) {
    if (!file_ || !failure_.empty()) return;
    // Invalid UTF-8 is replaced, because dump would otherwise throw on it.
    std::string line = event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    Platform::TraceLine(line);
    line += '\n';
    if (std::fwrite(line.data(), 1, line.size(), file_) != line.size()) Fail();
}

void TraceFile::Flush() {
    if (file_ && failure_.empty() && std::fflush(file_) != 0) Fail();
}

void TraceFile::Fail() {
    failure_ = "cannot write the trace to " + path_ + ": " + std::strerror(errno);
}

}  // namespace engine
