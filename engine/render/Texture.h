#pragma once
// Common part of every kind of texture the renderer can sample or draw into.

#include "engine/core/Asset.h"

#include <cstdint>

namespace engine {

/// How texels between samples are blended.
enum class FilterMode { Point, Bilinear };

/// What texture coordinates outside 0..1 read.
enum class TextureWrapMode { Repeat, Clamp };

/// Image the renderer samples; subclasses say where its texels live.
class Texture : public Asset {
public:
    FilterMode filterMode = FilterMode::Bilinear;      ///< Sampling between texels.
    TextureWrapMode wrapMode = TextureWrapMode::Clamp;  ///< Sampling outside 0..1.

    int width() const { return width_; }    ///< Width (pixels).
    int height() const { return height_; }  ///< Height (pixels).

    /// Releases the texel data; the texture stays as an empty, destroyed shell.
    virtual void Destroy();
    bool isDestroyed() const { return destroyed_; }  ///< True after Destroy().

    /// Counter bumped by every change of size or texels (the backend re-uploads on a change).
    std::uint64_t version() const { return version_; }

protected:
    void SetSize(int width, int height);
    void Touch() { ++version_; }

private:
    int width_ = 0;
    int height_ = 0;
    bool destroyed_ = false;
    std::uint64_t version_ = 0;
};

}  // namespace engine
