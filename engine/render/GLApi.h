#pragma once
// The OpenGL entry points: OpenGL 3.3 core through GLEW on the desktop, OpenGL ES 3.0 (WebGL 2)
// in the browser. The renderer uses only what both offer.

#include <string>

#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#include <emscripten/html5.h>
#else
#include <GL/glew.h>
#endif

namespace engine::gl {

#if defined(__EMSCRIPTEN__)
inline constexpr bool kES = true;  ///< Shaders get the GLSL ES 3.00 header.
inline bool LoadFunctions(std::string&) { return true; }
/// The canvas's drawing-buffer size for its laid-out size at the device's pixel ratio.
inline bool WantedCanvasSize(int& w, int& h) {
    double cssW = 0.0, cssH = 0.0;
    if (emscripten_get_element_css_size("#canvas", &cssW, &cssH) != EMSCRIPTEN_RESULT_SUCCESS) return false;
    const double ratio = emscripten_get_device_pixel_ratio();
    w = static_cast<int>(cssW * ratio + 0.5);
    h = static_cast<int>(cssH * ratio + 0.5);
    return w > 0 && h > 0;
}
#else
inline constexpr bool kES = false;
inline bool LoadFunctions(std::string& error) {
    glewExperimental = GL_TRUE;
    if (GLenum e = glewInit(); e != GLEW_OK) {
        error = std::string("cannot load the OpenGL functions: ") + reinterpret_cast<const char*>(glewGetErrorString(e));
        return false;
    }
    while (glGetError() != GL_NO_ERROR) {
        // glewInit asks for extensions the old way, which core contexts flag as an error.
    }
    return true;
}
inline bool WantedCanvasSize(int&, int&) { return false; }  ///< Desktop windows size themselves.
#endif

}  // namespace engine::gl
