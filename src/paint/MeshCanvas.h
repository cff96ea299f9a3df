#pragma once
// A paint canvas: drives the named parameters of its mesh renderer's material.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <memory>

namespace engine {
class Material;
class Texture2D;
}  // namespace engine

/// On an object with a mesh renderer; every operation works on that renderer's own material.
class MeshCanvas : public engine::Component {
public:
    engine::Color _paperColor{0.0f};                   ///< Last paper colour set.
    bool _isNormal = false;                            ///< Last value given to SetIsNormal (true once enabled).
    bool _isMainCanvas = false;                        ///< Flag for callers; no effect on drawing.
    bool _isStencil = false;                           ///< Last value given to SetIsStencil.
    std::shared_ptr<engine::Material> _canvasMaterial;  ///< Material captured when first enabled, or given to SetMaterial.

    /// The canvas material.
    std::shared_ptr<engine::Material> GetMaterial() const { return _canvasMaterial; }
    /// Makes `material` the canvas material and the renderer's material.
    void SetMaterial(std::shared_ptr<engine::Material> material);

    /// Draw order of the material (render queue number).
    void SetRenderQueue(int queue);
    bool IsNormal() const { return _isNormal; }  ///< Painting over the paper (true) or tinted by it.
    /// Stores the switch and writes "_IsNormal" (1 or 0).
    void SetIsNormal(bool isNormal);
    bool IsStencil() const { return _isStencil; }  ///< Hard alpha cut-out.
    /// Stores the switch and writes "_IsStencil" (1 or 0).
    void SetIsStencil(bool isStencil);
    /// Mask mode passed to the shader as "_IsMask".
    void SetMask(int mask);
    /// Colour the mask tints with.
    void SetMaskColor(engine::Color color);
    /// Texture whose alpha is the mask.
    void SetMaskTex(std::shared_ptr<engine::Texture2D> texture);
    bool IsMainCanvas() const { return _isMainCanvas; }  ///< Flag for callers only.
    void SetIsMainCanvas(bool isMainCanvas) { _isMainCanvas = isMainCanvas; }  ///< Changes nothing else.
    /// The painting, or null when none is set or the material holds another kind of texture (logged).
    std::shared_ptr<engine::Texture2D> MainTexture();
    /// Writes "_MainTex".
    void SetMainTexture(std::shared_ptr<engine::Texture2D> texture);
    engine::Color PaperColor() const { return _paperColor; }  ///< Paper colour; alpha is the opacity.
    /// Stores the paper colour and writes "_Color".
    void SetPaperColor(engine::Color color);
    /// Keeps the paper's colour and changes its opacity (0..1).
    void SetOpacity(float opacity);

    /// Gives the object a mesh collider unless it already has one.
    void AddMeshCollider();
    /// Destroys the object's mesh collider (at the end of the frame).
    void DestroyMeshCollider();

    void OnStart() override;
    void Reflect(engine::FieldVisitor& v) override;

private:
    // The renderer's current own material, fetched anew each time; null (logged) without one.
    std::shared_ptr<engine::Material> CurrentMaterial();
};
