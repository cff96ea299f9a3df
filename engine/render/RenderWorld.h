#pragma once
// The scene's cameras, renderers and lights that are currently enabled on active objects.

#include "engine/core/Scene.h"

#include <vector>

namespace engine {

class Camera;
class Renderer;
class Light;

/// Scene service the render components join in OnEnable and leave in OnDisable, so a frame
/// never searches the hierarchy for what to draw.
class RenderWorld : public Service {
public:
    /// The world of the component's scene, or null for template objects.
    static RenderWorld* Of(const Component& component);

    void Add(Camera& c) { Insert(cameras_, &c); }        ///< From Camera::OnEnable.
    void Remove(Camera& c) { Erase(cameras_, &c); }      ///< From Camera::OnDisable.
    void Add(Renderer& r) { Insert(renderers_, &r); }    ///< From Renderer::OnEnable.
    void Remove(Renderer& r) { Erase(renderers_, &r); }  ///< From Renderer::OnDisable.
    void Add(Light& l) { Insert(lights_, &l); }          ///< From Light::OnEnable.
    void Remove(Light& l) { Erase(lights_, &l); }        ///< From Light::OnDisable.

    /// Enabled cameras, in the order they were enabled.
    const std::vector<Camera*>& cameras() const { return cameras_; }
    /// Enabled renderers, in the order they were enabled.
    const std::vector<Renderer*>& renderers() const { return renderers_; }
    /// Enabled lights, in the order they were enabled.
    const std::vector<Light*>& lights() const { return lights_; }

private:
    template <class T>
    static void Insert(std::vector<T*>& list, T* item) { list.push_back(item); }  // OnEnable runs once per enable
    template <class T>
    static void Erase(std::vector<T*>& list, T* item) {
        // Searched from the back: levels are torn down newest first.
        for (std::size_t i = list.size(); i-- > 0;) {
            if (list[i] == item) {
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
        }
    }

    std::vector<Camera*> cameras_;
    std::vector<Renderer*> renderers_;
    std::vector<Light*> lights_;
};

}  // namespace engine
