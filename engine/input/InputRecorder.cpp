/*
 * Turns pointer and click callbacks from Input into JSON lines in a file the constructor opens.
 * Down, up and click are written at once, while a move is parked in movePending_, moveFrame_ and
 * movePosition_ until a move in a later frame, another recorded event or Finish writes it. The
 * first failed write sets failure_, and later lines are dropped.
 */
#include "engine/input/InputRecorder.h"

#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>

namespace engine {

namespace {

// Coordinates as the shortest text that reads back as the same float, so a replay lands exactly.
nlohmann::ordered_json Coordinate(float value) { return nlohmann::ordered_json::parse(Math::FloatText(value)); }

}  // namespace

InputRecorder::InputRecorder(const std::string& path, std::string& error) : path_(path) {
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) {
        error = "cannot write the input record to " + path + ": " + std::strerror(errno);
        return;
    }
    // Both callbacks capture this, so they must be cleared before the object goes; Finish does
    // that.
    Input::SetPointerObserver([this](Input::PointerAction action, Vector2 position) {
        Pointer(static_cast<int>(action), position);
    });
    Input::SetPathClickObserver([this](const std::string& path) { Click(path); });
}

InputRecorder::~InputRecorder() { Finish(); }

// A second call, or one after a failed open, returns at once and leaves the observers alone.
void InputRecorder::Finish() {
    if (!file_) return;
    Input::SetPointerObserver(nullptr);
    Input::SetPathClickObserver(nullptr);
    WritePendingMove();
    Flush();
    if (std::fclose(file_) != 0 && failure_.empty()) Fail();
    file_ = nullptr;
}

void InputRecorder::Flush() {
    if (file_ && failure_.empty() && std::fflush(file_) != 0) Fail();
}

// Reads errno, so call it right after the failed call, before anything else can change it.
void InputRecorder::Fail() {
    failure_ = "cannot write the input record to " + path_ + ": " + std::strerror(errno);
}

void InputRecorder::Pointer(int action, Vector2 position) {
    const int frame = Time::frameCount;
    switch (static_cast<Input::PointerAction>(action)) {
        case Input::PointerAction::Down:
            WritePendingMove();
            held_ = true;
            WriteLine(nlohmann::ordered_json{{"frame", frame}, {"action", "down"}, {"x", Coordinate(position.x)},
                                     {"y", Coordinate(position.y)}}
                          .dump());
            break;
        case Input::PointerAction::Move:
            if (!held_) return;  // hovering does nothing in the game
            // Moves in frame 7 to (10, 10) and then (12, 11) leave one line, at (12, 11), written
            // when frame 8 moves.
            if (movePending_ && moveFrame_ != frame) WritePendingMove();
            movePending_ = true;
            moveFrame_ = frame;
            movePosition_ = position;
            break;
        case Input::PointerAction::Up:
            // InputScript rejects an up without a down, so one whose down was not recorded is left
            // out.
            if (!held_) return;
            WritePendingMove();
            held_ = false;
            WriteLine(nlohmann::ordered_json{{"frame", frame}, {"action", "up"}, {"x", Coordinate(position.x)},
                                     {"y", Coordinate(position.y)}}
                          .dump());
            break;
    }
}

void InputRecorder::Click(const std::string& path) {
    // The parked move may be from an earlier frame, and InputScript refuses frames that go back.
    WritePendingMove();
    WriteLine(nlohmann::ordered_json{{"frame", Time::frameCount}, {"action", "click"}, {"target", path}}.dump());
}

void InputRecorder::WritePendingMove() {
    if (!movePending_) return;
    movePending_ = false;
    WriteLine(nlohmann::ordered_json{{"frame", moveFrame_}, {"action", "move"}, {"x", Coordinate(movePosition_.x)},
                             {"y", Coordinate(movePosition_.y)}}
                  .dump());
}

void InputRecorder::WriteLine(const std::string& line) {
    if (!failure_.empty()) return;
    if (std::fputs(line.c_str(), file_) == EOF || std::fputc('\n', file_) == EOF) Fail();
}

}  // namespace engine
