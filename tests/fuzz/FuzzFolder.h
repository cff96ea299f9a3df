#pragma once
// The scratch folder of one fuzzing process.

#include <filesystem>

/// A folder under the system's temporary folder named after this process, made on first use
/// and removed at exit, so that parallel fuzzers never share files.
const std::filesystem::path& FuzzFolder();
