/*
 * Turns JSON text into a value, or into a one-line error that starts with the file name. The text
 * is parsed normally first. Only when that throws out_of_range is it read a second time, by a SAX
 * handler that tracks keys and array counts so the error can name the path of the number.
 */
#include "engine/core/JsonText.h"

#include <vector>

namespace engine {
namespace {

// Follows the parser through the text and remembers where it is, so that a failure can be
// placed; it builds nothing.
class PathTracker final : public nlohmann::json_sax<nlohmann::json> {
public:
    std::string failurePath = "/";
    std::string failureToken;

    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool string(string_t&) override { return Value(); }
    bool binary(binary_t&) override { return Value(); }
    bool start_object(std::size_t) override {
        // Counts this object in the enclosing array; it has to come before the push, after which
        // back() is the new level.
        Value();
        levels_.push_back({false, {}, 0});
        return true;
    }
    bool key(string_t& k) override {
        // A key arrives before its value, so a failure inside the value finds its name here.
        levels_.back().key = k;
        return true;
    }
    bool end_object() override {
        levels_.pop_back();
        return true;
    }
    bool start_array(std::size_t) override {
        Value();
        levels_.push_back({true, {}, 0});
        return true;
    }
    bool end_array() override {
        levels_.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string& lastToken, const nlohmann::detail::exception&) override {
        // Outer arrays are inside their last element; the innermost one failed on its next.
        std::string path;
        for (std::size_t i = 0; i < levels_.size(); ++i) {
            const Level& level = levels_[i];
            if (level.isArray) {
                const bool innermost = i + 1 == levels_.size();
                // `count` includes the element being read only once that element has been
                // reported, and the failing number never is. In {"a":[1,[2,1e400]]} the arrays
                // hold counts 2 and 1, which gives /a/1/1.
                path += "/" + std::to_string(innermost ? level.count : level.count - 1);
            } else if (!level.key.empty()) {
                path += "/" + level.key;
            }
        }
        failureToken = lastToken;
        failurePath = path.empty() ? "/" : path;
        return false;
    }

private:
    struct Level {
        bool isArray;
        std::string key;
        std::size_t count;  // elements of an array seen so far
    };
    bool Value() {
        if (!levels_.empty() && levels_.back().isArray) ++levels_.back().count;
        return true;
    }
    std::vector<Level> levels_;
};

}  // namespace

bool JsonText::Parse(std::string_view text, const std::string& file, nlohmann::json& out, std::string& error) {
    try {
        // A throw happens before the assignment, so `out` keeps its old value on failure.
        out = nlohmann::json::parse(text);
        return true;
    } catch (const nlohmann::json::parse_error& e) {
        error = file + ": not valid JSON: " + e.what();
    } catch (const nlohmann::json::out_of_range&) {
        // The one out-of-range case of parsing: a number no double holds (1e400).
        PathTracker tracker;
        nlohmann::json::sax_parse(text, &tracker);
        // Longer tokens are cut to 37 characters plus the dots, 40 in all.
        std::string number = tracker.failureToken.size() > 40 ? tracker.failureToken.substr(0, 37) + "..." : tracker.failureToken;
        error = file + ": " + tracker.failurePath + ": the number " + number + " is too large";
    } catch (const nlohmann::json::exception& e) {
        // Base class of the two types above, so this handler must stay last.
        error = file + ": not valid JSON: " + e.what();
    }
    return false;
}

}  // namespace engine
