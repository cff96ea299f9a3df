#pragma once
// Writes the run's trace to a file, one JSON object a line.

#include <nlohmann/json_fwd.hpp>

#include <cstdio>
#include <string>

namespace engine {

/// Trace sink on a file; installed for the run and removed when destroyed.
class TraceFile {
public:
    /// Opens (truncates) `path`; `error` is set when it cannot be written.
    TraceFile(const std::string& path, std::string& error);
    ~TraceFile();
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;

    void Write(const nlohmann::json& event);
    void Flush();
    /// Why the file stopped taking lines ("cannot write the trace to PATH: reason"); empty while it takes them.
    const std::string& failure() const { return failure_; }

private:
    void Fail();

    std::FILE* file_ = nullptr;
    std::string path_;
    std::string failure_;
    int logSink_ = 0;
};

}  // namespace engine
