#pragma once
// Named shader inputs shared by materials and per-renderer override blocks.

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// Kind of a named shader input; a name may exist once per kind.
enum class ShaderParameterKind { Float, Int, Color, Vector, Texture };

/// One named shader input.
struct ShaderParameter {
    std::string name;                  ///< As the shader calls it, e.g. "_MainTex".
    ShaderParameterKind kind = ShaderParameterKind::Float;
    Vector4 value{0.0f};               ///< Float (in x), colour or vector.
    int intValue = 0;                  ///< Int parameters.
    std::shared_ptr<Texture> texture;  ///< Texture parameters; may be empty.
};

/// Small flat list of named shader inputs (float, int, colour, vector, texture).
class ShaderParameters {
public:
    void SetFloat(std::string_view name, float value);
    /// Value of float `name`, or `fallback` when it is not set.
    float GetFloat(std::string_view name, float fallback = 0.0f) const;
    bool HasFloat(std::string_view name) const;

    void SetInt(std::string_view name, int value);
    int GetInt(std::string_view name, int fallback = 0) const;
    bool HasInt(std::string_view name) const;

    void SetColor(std::string_view name, Color value);
    Color GetColor(std::string_view name, Color fallback = Color(0.0f)) const;
    bool HasColor(std::string_view name) const;

    void SetVector(std::string_view name, Vector4 value);
    Vector4 GetVector(std::string_view name, Vector4 fallback = Vector4(0.0f)) const;
    bool HasVector(std::string_view name) const;

    /// Sets texture `name`; an empty pointer keeps the name set, with no texture.
    void SetTexture(std::string_view name, std::shared_ptr<Texture> texture);
    /// Texture `name`, or an empty pointer when unset or set to none.
    std::shared_ptr<Texture> GetTexture(std::string_view name) const;
    bool HasTexture(std::string_view name) const;

    /// Removes parameter `name` of `kind`; false when there was none.
    bool Remove(std::string_view name, ShaderParameterKind kind);
    /// Removes every parameter.
    void Clear();
    bool isEmpty() const { return parameters_.empty(); }  ///< True when nothing is set.

    /// Every parameter in the order first set (what the backend uploads).
    const std::vector<ShaderParameter>& parameters() const { return parameters_; }
    /// Copies every parameter of `other` over this one's of the same name and kind.
    void OverrideWith(const ShaderParameters& other);

    /// Counter bumped by every change.
    std::uint64_t parametersVersion() const { return version_; }

private:
    const ShaderParameter* Find(std::string_view name, ShaderParameterKind kind) const;
    ShaderParameter& Slot(std::string_view name, ShaderParameterKind kind);

    std::vector<ShaderParameter> parameters_;
    std::uint64_t version_ = 0;
};

}  // namespace engine
