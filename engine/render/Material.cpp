/*
 * Builds materials from JSON data and picks the draw queue that goes with a shader name. FromJson
 * checks the top-level keys, constructs the material from its shader, then applies the name, the
 * queue and the five parameter groups in turn. The shader has to come first because setting it
 * resets the queue, which would undo an explicit value. The first problem stops the work: the
 * error text is filled in, an empty pointer is returned and the half-built material is dropped.
 */
#include "engine/render/Material.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace engine {

Material::Material(std::string shader) { SetShader(std::move(shader)); }

// Overwrites a queue set by hand, so a custom renderQueue has to be assigned after this call.
void Material::SetShader(std::string shader) {
    shader_ = std::move(shader);
    renderQueue = DefaultRenderQueue(shader_);
}

// Names in the list must match exactly, case included, while "Transparent" may stand anywhere in
// the name: "Sprite" and "GlassTransparent" give 3000, "Sprites" gives 2000.
int Material::DefaultRenderQueue(std::string_view shader) {
    static constexpr std::array<std::string_view, 5> kBlended = {"Sprite", "Canvas", "Stars", "Line",
                                                                 "Particles"};
    for (std::string_view s : kBlended) {
        if (shader == s) return kTransparentQueue;
    }
    return shader.find("Transparent") != std::string_view::npos ? kTransparentQueue : kOpaqueQueue;
}

namespace {

// One step of a JSON pointer ("~" and "/" escaped as the pointer syntax requires).
std::string PointerStep(const std::string& key) {
    // Escaping one character at a time keeps an added "~" from being escaped again: key "a/b~c"
    // becomes "/a~1b~0c".
    std::string out = "/";
    for (char c : key) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

bool IsInt32(const nlohmann::json& j) {
    // Unsigned values are tested first, because a huge one could pass after the signed read below:
    // 18446744073709551615 would come out as -1.
    if (j.is_number_unsigned()) return j.get<std::uint64_t>() <= 2147483647u;
    if (!j.is_number_integer()) return false;
    const auto v = j.get<std::int64_t>();
    return v >= -2147483647 - 1 && v <= 2147483647;
}

// A number a float holds: beyond it a parameter would reach the shader as infinity.
bool IsFloat(const nlohmann::json& j) {
    if (!j.is_number()) return false;
    const double d = j.get<double>();
    // 1e39 is a finite double but lies above the largest float, about 3.4e38, so it is refused.
    return std::isfinite(d) && std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max());
}

// Returns an empty string on success, otherwise what was expected. `out` may be partly written by
// then, so callers must not use it after a failure.
std::string ReadFour(const nlohmann::json& j, Vector4& out) {
    if (!j.is_array() || j.size() != 4) return "expected an array of 4 numbers";
    for (std::size_t i = 0; i < 4; ++i) {
        if (!j[i].is_number()) return "expected an array of 4 numbers";
        if (!IsFloat(j[i])) return "expected an array of 4 numbers, " + j[i].dump() + " is out of range";
        out[static_cast<int>(i)] = j[i].get<float>();
    }
    return {};
}

}  // namespace

std::shared_ptr<Material> Material::FromJson(const nlohmann::json& json, const std::string& file,
                                             const TextureLoader& loadTexture, std::string& error) {
    // Returns the empty pointer so that a check can report and leave in one statement. An empty
    // path means the document root and is shown as "/".
    auto fail = [&](const std::string& path, const std::string& what) {
        error = file + ": " + (path.empty() ? std::string("/") : path) + ": " + what;
        return std::shared_ptr<Material>();
    };
    if (!json.is_object()) return fail("", "expected an object");
    static constexpr std::array<std::string_view, 8> kKeys = {
        "name", "shader", "renderQueue", "floats", "ints", "colors", "vectors", "textures"};
    // A misspelt group name is reported here; the lookups further down would just treat it as
    // absent.
    for (const auto& [key, value] : json.items()) {
        bool known = false;
        for (std::string_view k : kKeys) known |= key == k;
        if (!known) return fail(PointerStep(key), "unknown key (expected one of name, shader, renderQueue, floats, ints, colors, vectors, textures)");
    }

    auto shader = json.find("shader");
    if (shader == json.end()) return fail("/shader", "missing (expected a shader name)");
    if (!shader->is_string() || shader->get_ref<const std::string&>().empty()) {
        return fail("/shader", "expected a shader name");
    }
    auto material = std::make_shared<Material>(shader->get<std::string>());
    if (auto it = json.find("name"); it != json.end()) {
        if (!it->is_string()) return fail("/name", "expected a string");
        material->name = it->get<std::string>();
    }
    if (auto it = json.find("renderQueue"); it != json.end()) {
        // A queue written as 2000.0 is parsed as floating point and refused.
        if (!it->is_number_integer()) return fail("/renderQueue", "expected an integer");
        if (!IsInt32(*it)) return fail("/renderQueue", "expected an integer, " + it->dump() + " is out of range");
        material->renderQueue = it->get<int>();
    }

    // Each group is an object of parameter name -> value of the group's kind.
    auto group = [&](const char* key, auto&& read) -> bool {
        // An absent group counts as success. `read` stores one value and returns an empty string,
        // or returns the error text. The pointer from `fail` is dropped because `error` is already
        // set; the callers turn false into nullptr.
        auto it = json.find(key);
        if (it == json.end()) return true;
        const std::string base = std::string("/") + key;
        if (!it->is_object()) {
            fail(base, "expected an object of parameter names");
            return false;
        }
        for (const auto& [name, value] : it->items()) {
            std::string what = read(name, value);
            if (!what.empty()) {
                fail(base + PointerStep(name), what);
                return false;
            }
        }
        return true;
    };

    Material& m = *material;
    if (!group("floats", [&](const std::string& n, const nlohmann::json& v) -> std::string {
            if (!v.is_number()) return "expected a number";
            if (!IsFloat(v)) return "expected a number, " + v.dump() + " is out of range";
            m.SetFloat(n, v.get<float>());
            return {};
        }))
        return nullptr;
    if (!group("ints", [&](const std::string& n, const nlohmann::json& v) -> std::string {
            if (!v.is_number_integer()) return "expected a 32-bit integer";
            if (!IsInt32(v)) return "expected a 32-bit integer, " + v.dump() + " is out of range";
            m.SetInt(n, v.get<int>());
            return {};
        }))
        return nullptr;
    if (!group("colors", [&](const std::string& n, const nlohmann::json& v) -> std::string {
            Vector4 c;
            if (std::string what = ReadFour(v, c); !what.empty()) return what;
            m.ShaderParameters::SetColor(n, c);
            return {};
        }))
        return nullptr;
    if (!group("vectors", [&](const std::string& n, const nlohmann::json& v) -> std::string {
            Vector4 c;
            if (std::string what = ReadFour(v, c); !what.empty()) return what;
            m.SetVector(n, c);
            return {};
        }))
        return nullptr;
    if (!group("textures", [&](const std::string& n, const nlohmann::json& v) -> std::string {
            // JSON null stores an empty texture under the name. A path that cannot be loaded is
            // different: it fails the whole material.
            if (v.is_null()) {
                m.SetTexture(n, nullptr);
                return {};
            }
            if (!v.is_string()) return "expected a texture resource path";
            const std::string& path = v.get_ref<const std::string&>();
            // Calling an empty std::function would throw, so without a loader each path is
            // reported as not found.
            std::shared_ptr<Texture> tex = loadTexture ? loadTexture(path) : nullptr;
            if (!tex) return "texture \"" + path + "\" not found";
            m.SetTexture(n, std::move(tex));
            return {};
        }))
        return nullptr;
    return material;
}

}  // namespace engine
