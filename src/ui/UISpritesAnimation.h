#pragma once
// A flip-book for a UI image.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include <memory>
#include <vector>

namespace engine {
class Image;
class Texture2D;
}  // namespace engine

/// Shows `sprites` one after another, one pass every `duration` seconds.
class UISpritesAnimation : public engine::Component {
public:
    float duration = 0.0f;  ///< Seconds for one pass through all sprites.

    int index() const { return index_; }

    void OnStart() override;
    void Update() override;
    void Reflect(engine::FieldVisitor& v) override;

private:
    std::vector<std::shared_ptr<engine::Texture2D>> sprites;
    engine::Ref<engine::Image> image;
    int index_ = 0;
    float timer = 0.0f;
};
