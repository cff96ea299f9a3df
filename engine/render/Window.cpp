#include "engine/render/Window.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/DebugOverlay.h"
#include "engine/render/GLRenderBackend.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"

#include "engine/render/GLApi.h"
#include <SDL.h>
#include <stb_image_write.h>

#include <algorithm>
#include <vector>

namespace engine {

Window::~Window() { Close(); }

bool Window::Open(const Options& options, std::string& error) {
    if (window_) return true;
    if (options.assetsRoot.empty()) {
        error = "the window needs the assets folder, for its shaders";
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot start the video system: ") + SDL_GetError();
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gl::kES ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, gl::kES ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // the frame is drawn off-screen; the window only shows it

    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               std::max(options.width, 1), std::max(options.height, 1),
                               // A page's canvas is sized by its layout (UpdateScreenSize), not by SDL.
                               gl::kES ? SDL_WINDOW_OPENGL
                                       : SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        error = std::string("cannot create an OpenGL 3.3 core context: ") + SDL_GetError();
        Close();
        return false;
    }
    SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
    if (!gl::LoadFunctions(error)) {
        Close();
        return false;
    }
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
    UpdateScreenSize();

    auto backend = std::make_unique<GLRenderBackend>(options.assetsRoot + "/Shaders");
    if (!backend->Init(error)) {
        backend.reset();
        Close();
        return false;
    }
    RenderSystem::SetBackend(std::move(backend));
    Log::Info(std::string("OpenGL ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) + " on " +
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return true;
}

void Window::Close() {
    if (context_) {
        SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
        RenderSystem::SetBackend(nullptr);  // its GL objects go while the context still exists
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
        context_ = nullptr;
    }
    if (window_) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
}

void Window::UpdateScreenSize() {
    int w = 0, h = 0;
    // In a page the canvas follows its layout at the device's pixel ratio; SDL's window size is
    // kept equal to the canvas's pixels so that mouse positions come in the same pixels.
    if (gl::WantedCanvasSize(w, h)) {
        int current = 0, currentH = 0;
        SDL_GetWindowSize(window_, &current, &currentH);
        if (current != w || currentH != h) SDL_SetWindowSize(window_, w, h);
    }
    SDL_GL_GetDrawableSize(window_, &w, &h);
    if (w > 0 && h > 0) {
        Screen::width = w;
        Screen::height = h;
    }
}

bool Window::PollEvents(const std::function<void(const SDL_Event&)>& onEvent) {
    bool running = true;
    if (gl::kES) UpdateScreenSize();  // a page sends no resize event for a layout change
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) running = false;
        if (e.type == SDL_WINDOWEVENT &&
            (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED))
            UpdateScreenSize();
        if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F1 && !e.key.repeat) DebugOverlay::Toggle();
        if (onEvent) onEvent(e);
    }
    return running;
}

void Window::Swap() {
    if (window_) SDL_GL_SwapWindow(window_);
}

float Window::PaceFrame() {
    const std::uint64_t freq = SDL_GetPerformanceFrequency();
    std::uint64_t now = SDL_GetPerformanceCounter();
    // A page never waits inside a frame: its animation callback does the pacing.
    if (!gl::kES && lastFrame_ != 0 && Application::targetFrameRate > 0) {
        const std::uint64_t due = lastFrame_ + freq / static_cast<std::uint64_t>(Application::targetFrameRate);
        while (now < due) {
            const std::uint64_t ms = (due - now) * 1000 / freq;
            // Sleep most of the wait; the last millisecond is too coarse for the OS timer.
            if (ms > 1) SDL_Delay(static_cast<Uint32>(ms - 1));
            now = SDL_GetPerformanceCounter();
        }
    }
    const float dt = lastFrame_ == 0 ? 0.0f : static_cast<float>(now - lastFrame_) / static_cast<float>(freq);
    lastFrame_ = now;
    return dt;
}

bool Window::SaveScreenshot(const std::string& path, std::string& error) const {
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    if (!RenderSystem::backend().ReadFrame(w, h, rgba)) {
        error = path + ": no frame has been drawn to save";
        return false;
    }
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;  // the image is what the screen shows: opaque
    if (!stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4)) {
        error = path + ": cannot write the screenshot";
        return false;
    }
    return true;
}

}  // namespace engine
