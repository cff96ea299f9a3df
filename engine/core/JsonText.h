#pragma once
// Level data text to JSON, with failures that say where in the file they are.

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace engine {

/// Parses the JSON text of data files. Numbers beyond a double and broken syntax both become
/// one line naming the file and, for numbers, the JSON path of the value.
class JsonText {
public:
    /// Parses `text` into `out`; false with `error` = "FILE: what" or "FILE: /json/path: what".
    static bool Parse(std::string_view text, const std::string& file, nlohmann::json& out, std::string& error);
};

}  // namespace engine
