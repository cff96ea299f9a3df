#pragma once
// The OpenGL 3.3 core (and OpenGL ES 3.0 / WebGL 2) backend.

#include "engine/render/RenderBackend.h"

#include <memory>
#include <string>

namespace engine {

/// Draws the frame with OpenGL. Needs a current context (the Window makes one). Meshes and
/// textures are uploaded on first use and again whenever their version() changes; skinned
/// meshes are deformed on the CPU once per frame. The frame is drawn into an off-screen
/// multisampled image, resolved and copied to the window, so the last frame stays readable.
class GLRenderBackend : public RenderBackend {
public:
    /// `shaderDirectory` holds the *.glsl files (the assets root's "Shaders" folder).
    explicit GLRenderBackend(std::string shaderDirectory);
    ~GLRenderBackend() override;

    /// Builds the shaders and GPU resources; false with `error` naming what failed.
    bool Init(std::string& error);

    /// True for GLSL ES 3.00 shaders (browser builds), false for GLSL 3.30 core.
    static bool UsesES();
    /// Shader file names the backend loads (without ".glsl").
    static const std::vector<std::string>& ShaderNames();

    void BeginFrame(int screenWidth, int screenHeight) override;
    void DrawCamera(const CameraPass& pass) override;
    void DrawDebugLines(const CameraPass& pass, const std::vector<DebugLine>& lines) override;
    void DrawUI(const UIDrawList& list) override;
    void EndFrame() override;
    bool ReadFrame(int& width, int& height, std::vector<std::uint8_t>& rgba) override;
    std::string name() const override { return "OpenGL"; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
