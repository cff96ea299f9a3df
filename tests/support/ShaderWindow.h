#pragma once
// Window options for the tests that open the window backend: the game's own shaders.

#include "engine/assets/Resources.h"
#include "engine/render/Window.h"

inline engine::Window::Options ShaderWindow() {
    engine::Window::Options options;
    options.assetsRoot = engine::Resources::DefaultRoot();
    return options;
}
