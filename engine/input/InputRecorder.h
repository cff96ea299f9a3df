#pragma once
// A run's input written down as an input script while it is played.

#include "engine/core/Math.h"

#include <cstdio>
#include <string>

namespace engine {

/// Writes what the pointer does and which buttons are clicked by path, frame by frame, in the
/// input script format (InputScript): whoever plays, a person in the window, the bot or another
/// script, the file replays the run. Moves are written only while the pointer is held, and once a
/// frame, at the frame's last position. One recorder at a time.
class InputRecorder {
public:
    /// Opens (truncates) `path` and starts listening; `error` names the file when it cannot be
    /// written (the recorder then records nothing).
    InputRecorder(const std::string& path, std::string& error);
    /// Writes what is pending and stops listening.
    ~InputRecorder();
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    /// Writes what is pending to the file.
    void Flush();
    /// Writes the last pending move, closes the file and stops listening; the destructor does it when not called.
    void Finish();
    /// Why the file stopped taking lines ("cannot write the input record to PATH: reason"); empty while it takes them.
    const std::string& failure() const { return failure_; }

private:
    void Pointer(int action, Vector2 position);
    void Click(const std::string& path);
    void WritePendingMove();
    void WriteLine(const std::string& line);
    void Fail();

    std::FILE* file_ = nullptr;
    std::string path_;
    std::string failure_;
    bool held_ = false;
    bool movePending_ = false;
    int moveFrame_ = 0;
    Vector2 movePosition_{0.0f};
};

}  // namespace engine
