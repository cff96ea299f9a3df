/*
 * Parses text with one JSON object a line into a list of actions, then feeds them to Input and a
 * clicker by frame. Load checks and reads the file and hands the text to Parse, which runs
 * ReadLine on each non-blank line. Two values carry over between lines: lastFrame keeps frames in
 * order, and heldSince pairs downs with ups. The helpers report a bad line by throwing LineError,
 * which Parse turns into the error text, so no partial script is returned. Apply then walks the
 * list once through next_.
 */
#include "engine/input/InputScript.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace engine {

namespace {

// Caught in Parse, which adds the file name and line number that `what` leaves out.
struct LineError {
    std::string what;
};

std::string Describe(const nlohmann::json& v) {
    std::string text = v.dump();
    return text.size() > 40 ? text.substr(0, 37) + "..." : text;
}

Vector2 ReadPosition(const nlohmann::json& o) {
    for (const char* key : {"x", "y"}) {
        if (!o.contains(key)) throw LineError{std::string("\"") + key + "\" is missing"};
        if (!o[key].is_number())
            throw LineError{std::string("\"") + key + "\" must be a number, not " + Describe(o[key])};
        const double v = o[key].get<double>();
        // Checked as a double before narrowing to float; the negated form also refuses a NaN.
        if (!(std::fabs(v) <= 1e9))
            throw LineError{std::string("\"") + key + "\" must be between -1e9 and 1e9 px, not " + Describe(o[key])};
    }
    return Vector2(o["x"].get<float>(), o["y"].get<float>());
}

// Calls `read(line, number)` for each line of `text` that is not blank, numbered from 1; stops
// at the first call that returns false and returns false then.
template <class Read>
bool EachLine(std::string_view text, Read read) {
    int number = 0;
    for (std::size_t start = 0;;) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        ++number;
        if (line.find_first_not_of(" \t\r") != std::string_view::npos && !read(line, number)) return false;
        if (end == text.size()) return true;
        start = end + 1;
    }
}

// "frame": a whole number from 0 to 1000000000, not before the previous line's `lastFrame`.
int ReadFrame(const nlohmann::json& o, int lastFrame) {
    if (!o.contains("frame")) throw LineError{"\"frame\" is missing"};
    const auto& f = o["frame"];
    // 12.0 is refused as well, since the parser stores it as a floating-point number.
    if (!f.is_number_integer()) throw LineError{"\"frame\" must be a whole number, not " + Describe(f)};
    // The range is tested in the stored 64-bit type before narrowing: 4294967301 cast to a 32-bit
    // int would come out as 5 and pass.
    if (f.is_number_unsigned() ? f.get<std::uint64_t>() > 1000000000u
                               : (f.get<std::int64_t>() < 0 || f.get<std::int64_t>() > 1000000000))
        throw LineError{"\"frame\" must be between 0 and 1000000000, not " + Describe(f)};
    const int frame = f.get<int>();
    // Equal frames pass, so several actions can share one frame.
    if (frame < lastFrame)
        throw LineError{"frame " + std::to_string(frame) + " comes after frame " + std::to_string(lastFrame) +
                        "; frames must not go back"};
    return frame;
}

// Reads what `action` does into `a`. `heldSince` is the line of the down that holds the finger
// (0 while it is up): a down needs it up, a move or an up needs it down. Returns the keys the
// action takes besides "frame" and "action".
std::vector<const char*> ReadAction(const nlohmann::json& o, const std::string& action, InputScript::Action& a, int& heldSince) {
    using Kind = InputScript::Kind;
    if (action == "down") {
        if (heldSince) throw LineError{"\"down\" while the finger is already down (since line " + std::to_string(heldSince) + ")"};
        a.kind = Kind::Down;
        // Line numbers start at 1, so 0 is free to mean the finger is up; ReadLine must set a.line
        // before calling here.
        heldSince = a.line;
    } else if (action == "move") {
        if (!heldSince) throw LineError{"\"move\" without a finger down"};
        a.kind = Kind::Move;
    } else if (action == "up") {
        if (!heldSince) throw LineError{"\"up\" without a finger down"};
        a.kind = Kind::Up;
        heldSince = 0;
    } else if (action == "click") {
        // A click neither checks nor changes heldSince, so it may come while the finger is held.
        a.kind = Kind::Click;
        if (!o.contains("target")) throw LineError{"\"target\" is missing (the path of a button)"};
        if (!o["target"].is_string() || o["target"].get<std::string>().empty())
            throw LineError{"\"target\" must be the path of a button, not " + Describe(o["target"])};
        a.target = o["target"].get<std::string>();
        return {"target"};
    } else {
        throw LineError{"unknown action \"" + action + "\" (expected down, move, up or click)"};
    }
    // An up may leave the position out to lift the finger where it is.
    if (a.kind != Kind::Up || o.contains("x") || o.contains("y")) {
        // An up with only x or only y fails here, as ReadPosition needs both.
        a.position = ReadPosition(o);
        a.hasPosition = true;
    }
    return {"x", "y"};
}

// One line: a JSON object with "frame", "action" and the keys that action takes, nothing else.
InputScript::Action ReadLine(std::string_view line, int number, int lastFrame, int& heldSince) {
    // With exceptions turned off, bad JSON comes back as a discarded value instead of throwing
    // past the catch in Parse, which takes LineError alone.
    const nlohmann::json o = nlohmann::json::parse(line, nullptr, false);
    if (o.is_discarded()) throw LineError{"not valid JSON"};
    if (!o.is_object()) throw LineError{"expected a JSON object, not " + Describe(o)};
    InputScript::Action a;
    a.line = number;
    a.frame = ReadFrame(o, lastFrame);
    if (!o.contains("action")) throw LineError{"\"action\" is missing"};
    if (!o["action"].is_string()) throw LineError{"\"action\" must be a string, not " + Describe(o["action"])};
    const std::string action = o["action"].get<std::string>();
    std::vector<const char*> allowed = ReadAction(o, action, a, heldSince);
    allowed.insert(allowed.end(), {"frame", "action"});
    // A key that belongs to another action is an error too, such as "target" on a move or "x" on a
    // click.
    for (auto it = o.begin(); it != o.end(); ++it) {
        const bool known = std::any_of(allowed.begin(), allowed.end(), [&](const char* k) { return it.key() == k; });
        if (!known) throw LineError{"unknown key \"" + it.key() + "\" for \"" + action + "\""};
    }
    return a;
}

}  // namespace

std::unique_ptr<InputScript> InputScript::Load(const std::string& path, std::string& error) {
    // A device or a pipe (/dev/zero) would be read for ever; only files of a known size are scripts.
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
        error = path + ": cannot be read";
        return nullptr;
    }
    if (!std::filesystem::is_regular_file(status)) {
        error = path + ": not a regular file";
        return nullptr;
    }
    const auto tooLarge = [&] {
        error = path + ": larger than the " + std::to_string(kMaxBytes / (1024 * 1024)) + " MiB an input script may hold";
        return nullptr;
    };
    const auto size = std::filesystem::file_size(path, ec);
    // When the size cannot be had, the bounded read below still enforces the limit.
    if (!ec && size > kMaxBytes) return tooLarge();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return nullptr;
    }
    // Read at most one byte past the limit, in case the file grows while it is read.
    std::string text(kMaxBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer sets eofbit and failbit, which is normal here; badbit marks a
    // real read error.
    if (in.bad()) {
        error = path + ": cannot be read";
        return nullptr;
    }
    // gcount is what was really read, so a count of kMaxBytes + 1 means the file is over the
    // limit.
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxBytes) return tooLarge();
    return Parse(text, path, error);
}

// Text without a non-blank line gives a script with no actions, finished from the start. One that
// ends with the finger down is accepted.
std::unique_ptr<InputScript> InputScript::Parse(std::string_view text, const std::string& file, std::string& error) {
    auto script = std::make_unique<InputScript>();
    int lastFrame = 0;
    int heldSince = 0;
    const bool read = EachLine(text, [&](std::string_view line, int number) {
        try {
            Action a = ReadLine(line, number, lastFrame, heldSince);
            lastFrame = a.frame;
            script->actions_.push_back(std::move(a));
            return true;
        } catch (const LineError& e) {
            error = file + ":" + std::to_string(number) + ": " + e.what;
            return false;
        }
    });
    if (!read) return nullptr;
    return script;
}

// Frames are in order, so the loop can stop at the first later one. With actions at frames 3, 3
// and 5, Apply(4) feeds the first two and leaves next_ at 2; Apply(5) feeds the third.
void InputScript::Apply(int frame) {
    while (next_ < actions_.size() && actions_[next_].frame <= frame) {
        // next_ moves on before the action runs, so a click that cannot be made is logged once and
        // not tried again.
        const Action& a = actions_[next_++];
        switch (a.kind) {
            case Kind::Down:
                Input::PointerDown(a.position);
                break;
            case Kind::Move:
                Input::PointerMove(a.position);
                break;
            case Kind::Up:
                Input::PointerUp(a.hasPosition ? a.position : Input::pointerPosition());
                break;
            case Kind::Click: {
                Scene* scene = scene_ ? scene_ : Scene::current();
                if (!scene) {
                    Log::Error("input script line " + std::to_string(a.line) + ": click \"" + a.target + "\" without a scene");
                    break;
                }
                if (!clicker_) {
                    Log::Error("input script line " + std::to_string(a.line) + ": click \"" + a.target + "\" with nothing to click it");
                    break;
                }
                clicker_(*scene, a.target);
                break;
            }
        }
    }
}

}  // namespace engine
