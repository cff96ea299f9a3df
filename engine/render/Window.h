#pragma once
// The desktop window: SDL2 with an OpenGL 3.3 core context, events, frame pacing, screenshots.

#include <cstdint>
#include <functional>
#include <string>

struct SDL_Window;
union SDL_Event;

namespace engine {

/// One game window. Opening it makes the OpenGL backend the renderer's backend; closing it
/// puts the null backend back. The Screen size follows the window's drawable size.
class Window {
public:
    /// How the window is opened.
    struct Options {
        std::string title = "Contort";  ///< Title bar text.
        int width = 720;                ///< Initial width (px); portrait by default.
        int height = 1280;              ///< Initial height (px).
        std::string assetsRoot;         ///< Folder holding Shaders/*.glsl (required).
        bool vsync = false;             ///< Wait for the display's refresh on Swap (pacing is done by PaceFrame).
    };

    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Opens the window and its context and sets up the OpenGL backend; false with `error` saying why.
    bool Open(const Options& options, std::string& error);
    /// Closes the window (also done by the destructor).
    void Close();
    bool isOpen() const { return window_ != nullptr; }  ///< Between a successful Open and Close.

    /// Handles pending events (resizes, F1 for the debug overlay) and passes each to `onEvent`.
    /// Returns false once the window was asked to close.
    bool PollEvents(const std::function<void(const SDL_Event&)>& onEvent = {});
    /// Shows the frame drawn since the last Swap.
    void Swap();
    /// Waits until 1 / Application::targetFrameRate has passed since the last call (no wait for a
    /// rate of 0 or less) and returns the seconds since the last call (0 on the first).
    float PaceFrame();
    /// Writes the last completed frame as a PNG; false with `error` naming the file when it cannot.
    bool SaveScreenshot(const std::string& path, std::string& error) const;

    SDL_Window* handle() const { return window_; }  ///< The SDL window, for input and audio set-up.

private:
    void UpdateScreenSize();

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    std::uint64_t lastFrame_ = 0;
};

}  // namespace engine
