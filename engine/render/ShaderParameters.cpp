/*
 * Stores shader inputs in a flat vector searched linearly by name and kind together. Reads go
 * through Find and fall back when nothing matches, while writes go through Slot, which finds or
 * appends the entry and raises the version. A reader can therefore compare versions to notice a
 * change without comparing values.
 */
#include "engine/render/ShaderParameters.h"

#include <algorithm>

namespace engine {

const ShaderParameter* ShaderParameters::Find(std::string_view name, ShaderParameterKind kind) const {
    for (const auto& p : parameters_) {
        if (p.kind == kind && p.name == name) return &p;
    }
    return nullptr;
}

// Counts as a change even if the caller then stores the same value. The returned reference must be
// used at once, since a later call that appends may reallocate the vector.
ShaderParameter& ShaderParameters::Slot(std::string_view name, ShaderParameterKind kind) {
    ++version_;
    for (auto& p : parameters_) {
        if (p.kind == kind && p.name == name) return p;
    }
    ShaderParameter& p = parameters_.emplace_back();
    p.name = std::string(name);
    p.kind = kind;
    return p;
}

void ShaderParameters::SetFloat(std::string_view name, float value) {
    Slot(name, ShaderParameterKind::Float).value = Vector4(value, 0.0f, 0.0f, 0.0f);
}

// A parameter of the same name but another kind does not count: after SetInt("x", 3),
// GetFloat("x", 1) still gives 1.
float ShaderParameters::GetFloat(std::string_view name, float fallback) const {
    const ShaderParameter* p = Find(name, ShaderParameterKind::Float);
    return p ? p->value.x : fallback;
}

bool ShaderParameters::HasFloat(std::string_view name) const {
    return Find(name, ShaderParameterKind::Float) != nullptr;
}

void ShaderParameters::SetInt(std::string_view name, int value) {
    Slot(name, ShaderParameterKind::Int).intValue = value;
}

int ShaderParameters::GetInt(std::string_view name, int fallback) const {
    const ShaderParameter* p = Find(name, ShaderParameterKind::Int);
    return p ? p->intValue : fallback;
}

bool ShaderParameters::HasInt(std::string_view name) const {
    return Find(name, ShaderParameterKind::Int) != nullptr;
}

void ShaderParameters::SetColor(std::string_view name, Color value) {
    Slot(name, ShaderParameterKind::Color).value = value;
}

// Colours and vectors share the `value` field but not the kind, so one set with SetVector is not
// found here.
Color ShaderParameters::GetColor(std::string_view name, Color fallback) const {
    const ShaderParameter* p = Find(name, ShaderParameterKind::Color);
    return p ? p->value : fallback;
}

bool ShaderParameters::HasColor(std::string_view name) const {
    return Find(name, ShaderParameterKind::Color) != nullptr;
}

void ShaderParameters::SetVector(std::string_view name, Vector4 value) {
    Slot(name, ShaderParameterKind::Vector).value = value;
}

Vector4 ShaderParameters::GetVector(std::string_view name, Vector4 fallback) const {
    const ShaderParameter* p = Find(name, ShaderParameterKind::Vector);
    return p ? p->value : fallback;
}

bool ShaderParameters::HasVector(std::string_view name) const {
    return Find(name, ShaderParameterKind::Vector) != nullptr;
}

void ShaderParameters::SetTexture(std::string_view name, std::shared_ptr<Texture> texture) {
    Slot(name, ShaderParameterKind::Texture).texture = std::move(texture);
}

std::shared_ptr<Texture> ShaderParameters::GetTexture(std::string_view name) const {
    const ShaderParameter* p = Find(name, ShaderParameterKind::Texture);
    return p ? p->texture : nullptr;
}

// True for a name set to an empty pointer too, which GetTexture alone cannot tell from an unset
// one.
bool ShaderParameters::HasTexture(std::string_view name) const {
    return Find(name, ShaderParameterKind::Texture) != nullptr;
}

bool ShaderParameters::Remove(std::string_view name, ShaderParameterKind kind) {
    auto it = std::find_if(parameters_.begin(), parameters_.end(), [&](const ShaderParameter& p) {
        return p.kind == kind && p.name == name;
    });
    if (it == parameters_.end()) return false;
    // Erasing keeps the remaining entries in the order they were first set.
    parameters_.erase(it);
    ++version_;
    return true;
}

void ShaderParameters::Clear() {
    // Clearing an empty list is no change, so the version stays.
    if (parameters_.empty()) return;
    parameters_.clear();
    ++version_;
}

// Merges rather than replaces: floats a=1, b=2 overridden with float b=5 and int a=3 give a=1, b=5
// and a separate int a=3. The version rises by one for each parameter of `other`.
void ShaderParameters::OverrideWith(const ShaderParameters& other) {
    for (const auto& p : other.parameters_) {
        ShaderParameter& mine = Slot(p.name, p.kind);
        mine.value = p.value;
        mine.intValue = p.intValue;
        mine.texture = p.texture;
    }
}

}  // namespace engine
