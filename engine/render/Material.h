#pragma once
// A shader choice with its named inputs and draw order; shared by renderers or copied per renderer.

#include "engine/core/Asset.h"
#include "engine/render/ShaderParameters.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

/// Shader name, its parameters and the queue that orders drawing.
class Material : public Asset, public ShaderParameters {
public:
    static constexpr int kOpaqueQueue = 2000;       ///< Default queue of opaque shaders.
    static constexpr int kTransparentQueue = 3000;  ///< Default queue of blended shaders.

    /// Draw order: lower queues draw first; blended shaders start at 3000.
    int renderQueue = kOpaqueQueue;

    /// A "Lit" material.
    Material() = default;
    /// Material of shader `shader` ("Lit", "Unlit", "Sprite", "Canvas", "Stars", ...).
    explicit Material(std::string shader);
    /// Copy for a renderer's own instance: same shader, queue and parameters (textures shared).
    Material(const Material& other) = default;
    Material& operator=(const Material& other) = default;

    const std::string& shader() const { return shader_; }  ///< Name of the shader.
    /// Changes the shader and resets renderQueue to that shader's default.
    void SetShader(std::string shader);
    /// 3000 for blended shaders ("Sprite", "Canvas", "Stars", "Line", "Particles" and any name
    /// containing "Transparent"), 2000 otherwise.
    static int DefaultRenderQueue(std::string_view shader);

    using ShaderParameters::SetColor;
    /// Main texture ("_MainTex"), or an empty pointer.
    std::shared_ptr<Texture> mainTexture() const { return GetTexture("_MainTex"); }
    void SetMainTexture(std::shared_ptr<Texture> texture) { SetTexture("_MainTex", std::move(texture)); }
    /// Main colour ("_Color"); white when not set.
    Color color() const { return GetColor("_Color", Color(1.0f)); }
    void SetColor(Color c) { ShaderParameters::SetColor("_Color", c); }

    /// Texture lookup by resource path for FromJson; returns an empty pointer when not found.
    using TextureLoader = std::function<std::shared_ptr<Texture>(const std::string& path)>;

    /// Material from a material file's JSON:
    /// {"shader": "Lit", "renderQueue": 2000, "floats": {"_Glossiness": 0.2}, "ints": {...},
    ///  "colors": {"_Color": [1, 0, 0, 1]}, "vectors": {...}, "textures": {"_MainTex": "Textures/Paper"}}.
    /// Only "shader" is required. On bad data returns nullptr and sets `error` to
    /// "<file>: <JSON path>: <what was expected>".
    static std::shared_ptr<Material> FromJson(const nlohmann::json& json, const std::string& file,
                                              const TextureLoader& loadTexture, std::string& error);

private:
    std::string shader_ = "Lit";
};

}  // namespace engine
