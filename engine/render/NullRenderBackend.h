#pragma once
// Backend that draws nothing but keeps what it was asked to draw, so tests can read it.

#include "engine/render/RenderBackend.h"
#include "engine/render/UIDrawList.h"

#include <vector>

namespace engine {

/// Headless backend: records the passes of the last frame (in drawing order) and its UI list.
class NullRenderBackend : public RenderBackend {
public:
    /// Forgets the previous frame's records.
    void BeginFrame(int screenWidth, int screenHeight) override;
    void DrawCamera(const CameraPass& pass) override { passes_.push_back(pass); }
    void DrawDebugLines(const CameraPass& pass, const std::vector<DebugLine>& lines) override { debugLines_ = lines; }
    void DrawUI(const UIDrawList& list) override { ui_ = list; }
    void EndFrame() override { ++frames_; }
    std::string name() const override { return "null"; }

    /// Camera passes of the last frame, in drawing order.
    const std::vector<CameraPass>& passes() const { return passes_; }
    /// UI list of the last frame.
    const UIDrawList& ui() const { return ui_; }
    /// Debug lines of the last frame.
    const std::vector<DebugLine>& debugLines() const { return debugLines_; }
    /// Frames completed so far.
    int frames() const { return frames_; }

private:
    std::vector<CameraPass> passes_;
    std::vector<DebugLine> debugLines_;
    UIDrawList ui_;
    int frames_ = 0;
};

}  // namespace engine
