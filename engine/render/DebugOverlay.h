#pragma once
// F1 overlay: frame time, a line of game information and world-space debug lines.

#include "engine/render/DebugLine.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {

struct UIDrawList;

/// Developer overlay drawn over the UI while shown. The game fills the text hook (current state,
/// section); the scene's physics world, when it has one, adds its collision shapes to the lines.
class DebugOverlay {
public:
    using InfoSource = std::function<std::string()>;
    using LineSource = std::function<void(std::vector<DebugLine>& out)>;

    static bool visible() { return visible_; }   ///< Shown this frame.
    static void SetVisible(bool shown) { visible_ = shown; }  ///< Shows or hides it.
    static void Toggle() { visible_ = !visible_; }            ///< F1 in the window.

    /// Text shown under the frame time (may contain newlines); empty function for none.
    static void SetInfo(InfoSource info) { info_ = std::move(info); }
    /// More lines drawn through the main camera (beyond the physics shapes); empty function for none.
    static void SetLineSource(LineSource source) { lines_ = std::move(source); }

    /// The current lines from the line hook.
    static std::vector<DebugLine> CollectLines();
    /// Adds the overlay's panel and text (frame time in ms, then the info text) to `list`,
    /// at the top-left of a screen of the list's size.
    static void AppendText(UIDrawList& list, float frameMilliseconds);
    /// `text` with its lines broken at spaces so that none is wider than `width` font units
    /// (a single longer word keeps its own line).
    static std::string Wrap(const std::string& text, float width);

private:
    static inline bool visible_ = false;
    static inline InfoSource info_;
    static inline LineSource lines_;
};

}  // namespace engine
