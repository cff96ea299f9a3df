#pragma once
// Level data text to JSON, with failures that say where in the file they are.

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

namespace engine {

/// Parses the JSON text of data files. Numbers beyond a double and broken syntax both become
/// one line naming the file and, for numbers, the JSON path of the value.
class JsonText {
public:
    /// Parses `text` into `out`; false with `error` = "FILE: what" or "FILE: /json/path: what".
    static bool Parse(std::string_view text, const std::string& file, nlohmann::json& out, std::string& error);
};

namespace detail {

/// Whether the JSON integer `v` has a value of T (a value beyond it would wrap on conversion).
template <class T>
bool FitsInteger(const nlohmann::json& v) {
    if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<T>::max());
    const std::int64_t s = v.get<std::int64_t>();
    if constexpr (std::is_signed_v<T>) {
        return s >= static_cast<std::int64_t>(std::numeric_limits<T>::min()) &&
               s <= static_cast<std::int64_t>(std::numeric_limits<T>::max());
    } else {
        return s >= 0 && static_cast<std::uint64_t>(s) <= static_cast<std::uint64_t>(std::numeric_limits<T>::max());
    }
}

/// Whether the JSON number `v` is finite as a T (a double beyond a float has no float value).
template <class T>
bool FitsFloat(const nlohmann::json& v) {
    const double d = v.get<double>();
    return std::isfinite(d) && std::fabs(d) <= static_cast<double>(std::numeric_limits<T>::max());
}

}  // namespace detail
}  // namespace engine
