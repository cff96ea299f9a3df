#pragma once
// Serialised fields: each component lists its fields once (Reflect); these operations read them
// from level data, copy them for Instantiate (remapping in-tree references) and print them.
// Only the JSON type's declaration is needed here: the reading and writing of values is compiled
// once, in Field.cpp, so a file that reflects fields does not parse the JSON library.

#include "engine/core/Asset.h"
#include "engine/core/EnumNames.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

#include <nlohmann/json_fwd.hpp>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine {

class SceneObject;
class Component;
class Transform;

/// A load failure; `what()` names the file, the JSON path and what was expected.
class LoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Where loaded data can reach assets and templates (installed by the resource system).
class AssetSource {
public:
    virtual ~AssetSource() = default;
    /// The asset of `type` at `path`, or null (with the reason in `error`).
    virtual std::shared_ptr<Asset> LoadAsset(std::type_index type, const std::string& path, std::string& error) = 0;
    /// The template at `path` (a tree of template objects), or null.
    virtual SceneObject* LoadTemplate(const std::string& path, std::string& error) = 0;
};

/// State of one file being read into fields.
class ReadContext {
public:
    std::string file;                ///< Resource file, for messages.
    std::vector<std::string> path;   ///< JSON path of the value being read.
    AssetSource* assets = nullptr;

    /// In-tree references wait until the whole tree exists.
    struct PendingRef {
        std::string treePath;
        std::string jsonPath;
        SceneObject* base;  // the file's root the path is relative to
        std::function<bool(SceneObject*)> assign;  // false when the object lacks the wanted component
        std::string wanted;
    };
    std::vector<PendingRef> pendingRefs;
    SceneObject* base = nullptr;  ///< Root that in-tree paths start from.

    std::string JsonPath() const;
    [[noreturn]] void Fail(const std::string& expected) const;
};

/// Old-to-new map of one Instantiate.
struct CopyContext {
    std::unordered_map<const Object*, Object*> map;
    Object* Mapped(const Object* from) const {
        auto it = map.find(from);
        return it == map.end() ? nullptr : it->second;
    }
};

/// Type-erased operations on one field type.
class FieldOpsBase {
public:
    virtual ~FieldOpsBase() = default;
    virtual void Read(void* field, const nlohmann::json& value, ReadContext& ctx) const = 0;
    virtual void Copy(void* dst, const void* src, const CopyContext& ctx) const = 0;
    /// Writes the field's value into `out`, replacing what it held.
    virtual void Write(const void* field, nlohmann::json& out) const = 0;
    /// True for references to objects or components (and lists of them): Write gives their tree paths.
    virtual bool IsReference() const { return false; }
};

template <class T, class Enable = void> struct FieldTraits;

namespace detail {
template <class T> struct IsReferenceField : std::false_type {};
template <class T> struct IsReferenceField<Ref<T>> : std::true_type {};
template <class T> struct IsReferenceField<std::vector<Ref<T>>> : std::true_type {};
}  // namespace detail

template <class T>
class FieldOps final : public FieldOpsBase {
public:
    static const FieldOps& Get() {
        static const FieldOps ops;
        return ops;
    }
    void Read(void* f, const nlohmann::json& v, ReadContext& ctx) const override {
        FieldTraits<T>::Read(*static_cast<T*>(f), v, ctx);
    }
    void Copy(void* d, const void* s, const CopyContext& ctx) const override {
        FieldTraits<T>::Copy(*static_cast<T*>(d), *static_cast<const T*>(s), ctx);
    }
    void Write(const void* f, nlohmann::json& out) const override { FieldTraits<T>::Write(*static_cast<const T*>(f), out); }
    bool IsReference() const override { return detail::IsReferenceField<T>::value; }
};

/// Receives each serialised field of an object: `visitor("speed", speed)`.
class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;
    template <class T>
    void operator()(const char* name, T& field) {
        Visit(name, &field, FieldOps<T>::Get());
    }
    virtual void Visit(const char* name, void* field, const FieldOpsBase& ops) = 0;
};

/// The fields of one object, in declaration order.
struct FieldList : FieldVisitor {
    struct Entry {
        const char* name;
        void* field;
        const FieldOpsBase* ops;
    };
    std::vector<Entry> entries;
    void Visit(const char* name, void* field, const FieldOpsBase& ops) override { entries.push_back({name, field, &ops}); }
    const Entry* Find(const std::string& name) const {
        for (auto& e : entries)
            if (name == e.name) return &e;
        return nullptr;
    }
};

/// Reads a JSON object into the listed fields; unknown keys (other than `skipKeys`) are errors.
void ReadFieldList(const FieldList& list, const nlohmann::json& object, ReadContext& ctx,
                   std::initializer_list<const char*> skipKeys = {});
/// Writes the listed fields into `out` as a JSON object.
void WriteFieldList(const FieldList& list, nlohmann::json& out);

/// Reads a JSON object into the fields of anything with Reflect; unknown keys are errors.
template <class T>
void ReadFields(T& target, const nlohmann::json& object, ReadContext& ctx, std::initializer_list<const char*> skipKeys = {}) {
    FieldList list;
    target.Reflect(list);
    ReadFieldList(list, object, ctx, skipKeys);
}
/// Copies every field from `src` to `dst` (same type).
template <class T>
void CopyFields(T& dst, T& src, const CopyContext& ctx) {
    FieldList d, s;
    dst.Reflect(d);
    src.Reflect(s);
    for (std::size_t i = 0; i < d.entries.size() && i < s.entries.size(); ++i)
        d.entries[i].ops->Copy(d.entries[i].field, s.entries[i].field, ctx);
}
/// Writes the fields of anything with Reflect into `out` as a JSON object.
template <class T>
void WriteFields(T& target, nlohmann::json& out) {
    FieldList list;
    target.Reflect(list);
    WriteFieldList(list, out);
}
/// The fields as a JSON object (where the JSON library is included).
template <class T, class Json = nlohmann::json>
Json WriteFields(T& target) {
    Json out;
    WriteFields(target, out);
    return out;
}

// ----- traits -----
// Each FieldTraits<T> reads a value (failing through the context with what was expected), copies it
// for Instantiate and writes it. The JSON work is in the non-template helpers below.

namespace detail {
template <class T, class = void> struct HasReflect : std::false_type {};
template <class T>
struct HasReflect<T, std::void_t<decltype(std::declval<T&>().Reflect(std::declval<FieldVisitor&>()))>> : std::true_type {};

struct PathScope {
    ReadContext& ctx;
    PathScope(ReadContext& c, std::string part) : ctx(c) { ctx.path.push_back(std::move(part)); }
    ~PathScope() { ctx.path.pop_back(); }
};

/// Integers and floating-point numbers of every width (instantiated in Field.cpp for the
/// standard types): out-of-range values fail rather than wrap.
template <class T> void ReadNumber(T& f, const nlohmann::json& v, ReadContext& ctx);
template <class T> void WriteNumber(const T& f, nlohmann::json& out);

/// An enumeration's value: `asInt` when `v` is an integer that fits an int, else `asName` when
/// it is a string; false for anything else.
bool ReadEnumValue(const nlohmann::json& v, int& asInt, const std::string*& asName);
void WriteString(const std::string& text, nlohmann::json& out);
void WriteInt(int value, nlohmann::json& out);
void WriteNull(nlohmann::json& out);
bool IsNull(const nlohmann::json& v);

/// The array's length; fails through `ctx` when `v` is not an array.
std::size_t ReadArraySize(const nlohmann::json& v, ReadContext& ctx);
const nlohmann::json& ArrayElement(const nlohmann::json& v, std::size_t i);
void WriteEmptyArray(nlohmann::json& out);
/// Appends a null element to the array `out` and returns it.
nlohmann::json& AppendElement(nlohmann::json& out);

/// A resource path; null when `v` is null; fails through `ctx` when it is not a string.
const std::string* ReadResourcePath(const nlohmann::json& v, ReadContext& ctx);

/// Reads an object/component reference: {"ref": "a/b"} (in-tree), "Templates/X" (a template), null.
void ReadObjectRef(const nlohmann::json& v, ReadContext& ctx, const std::string& wanted,
                   std::function<bool(SceneObject*)> assign);
std::string RefPathText(const Object* target);
}  // namespace detail

template <>
struct FieldTraits<bool> {
    static void Read(bool& f, const nlohmann::json& v, ReadContext& ctx);
    static void Copy(bool& d, const bool& s, const CopyContext&) { d = s; }
    static void Write(const bool& f, nlohmann::json& out);
};

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static void Read(T& f, const nlohmann::json& v, ReadContext& ctx) { detail::ReadNumber(f, v, ctx); }
    static void Copy(T& d, const T& s, const CopyContext&) { d = s; }
    static void Write(const T& f, nlohmann::json& out) { detail::WriteNumber(f, out); }
};

template <>
struct FieldTraits<std::string> {
    static void Read(std::string& f, const nlohmann::json& v, ReadContext& ctx);
    static void Copy(std::string& d, const std::string& s, const CopyContext&) { d = s; }
    static void Write(const std::string& f, nlohmann::json& out) { detail::WriteString(f, out); }
};

template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static void Read(E& f, const nlohmann::json& v, ReadContext& ctx) {
        int asInt = 0;
        const std::string* asName = nullptr;
        if (detail::ReadEnumValue(v, asInt, asName)) {
            if (!asName) {
                f = static_cast<E>(asInt);
                return;
            }
            if (auto e = EnumFromName<E>(*asName)) {
                f = *e;
                return;
            }
        }
        std::string names;
        for (auto& [value, name] : EnumNames<E>::Get()) names += (names.empty() ? "" : ", ") + std::string(name);
        ctx.Fail("expected one of " + (names.empty() ? std::string("the enumeration's integers") : names));
    }
    static void Copy(E& d, const E& s, const CopyContext&) { d = s; }
    static void Write(const E& f, nlohmann::json& out) {
        std::string n = EnumName(f);
        if (!n.empty())
            detail::WriteString(n, out);
        else
            detail::WriteInt(static_cast<int>(f), out);
    }
};

template <>
struct FieldTraits<Vector2> {
    static void Read(Vector2& f, const nlohmann::json& v, ReadContext& ctx);
    static void Copy(Vector2& d, const Vector2& s, const CopyContext&) { d = s; }
    static void Write(const Vector2& f, nlohmann::json& out);
};
template <>
struct FieldTraits<Vector3> {
    static void Read(Vector3& f, const nlohmann::json& v, ReadContext& ctx);
    static void Copy(Vector3& d, const Vector3& s, const CopyContext&) { d = s; }
    static void Write(const Vector3& f, nlohmann::json& out);
};
template <>
struct FieldTraits<Vector4> {
    static void Read(Vector4& f, const nlohmann::json& v, ReadContext& ctx);
    static void Copy(Vector4& d, const Vector4& s, const CopyContext&) { d = s; }
    static void Write(const Vector4& f, nlohmann::json& out);
};

/// Rotations read as Euler angles [x, y, z] (degrees) or a quaternion [x, y, z, w].
template <>
struct FieldTraits<Quaternion> {
    static void Read(Quaternion& f, const nlohmann::json& v, ReadContext& ctx);
    static void Copy(Quaternion& d, const Quaternion& s, const CopyContext&) { d = s; }
    static void Write(const Quaternion& f, nlohmann::json& out);
};

template <class T>
struct FieldTraits<std::vector<T>> {
    static void Read(std::vector<T>& f, const nlohmann::json& v, ReadContext& ctx) {
        const std::size_t size = detail::ReadArraySize(v, ctx);
        f.clear();
        f.resize(size);
        for (std::size_t i = 0; i < size; ++i) {
            detail::PathScope scope(ctx, std::to_string(i));
            if constexpr (std::is_same_v<T, bool>) {
                bool b = false;
                FieldTraits<bool>::Read(b, detail::ArrayElement(v, i), ctx);
                f[i] = b;
            } else {
                FieldTraits<T>::Read(f[i], detail::ArrayElement(v, i), ctx);
            }
        }
    }
    static void Copy(std::vector<T>& d, const std::vector<T>& s, const CopyContext& ctx) {
        d.clear();
        d.resize(s.size());
        for (std::size_t i = 0; i < s.size(); ++i) {
            if constexpr (std::is_same_v<T, bool>) {
                d[i] = s[i];
            } else {
                FieldTraits<T>::Copy(d[i], s[i], ctx);
            }
        }
    }
    static void Write(const std::vector<T>& f, nlohmann::json& out) {
        detail::WriteEmptyArray(out);
        for (std::size_t i = 0; i < f.size(); ++i) {
            if constexpr (std::is_same_v<T, bool>) {
                FieldTraits<bool>::Write(static_cast<bool>(f[i]), detail::AppendElement(out));
            } else {
                FieldTraits<T>::Write(f[i], detail::AppendElement(out));
            }
        }
    }
};

/// Something a reference field can point at.
template <class T> struct RefTarget;
template <> struct RefTarget<SceneObject> {
    static SceneObject* From(SceneObject* o) { return o; }
};
template <class T> struct RefTarget {
    static T* From(SceneObject* o);  // defined in FieldRefs.h (needs SceneObject and Transform)
};

template <class T>
struct FieldTraits<Ref<T>> {
    static void Read(Ref<T>& f, const nlohmann::json& v, ReadContext& ctx) {
        f.reset();
        detail::ReadObjectRef(v, ctx, TypeLabel(), [&f](SceneObject* o) {
            if (!o) {
                f.reset();
                return true;
            }
            T* t = RefTarget<T>::From(o);
            if (!t) return false;
            f = Ref<T>(t);
            return true;
        });
    }
    static void Copy(Ref<T>& d, const Ref<T>& s, const CopyContext& ctx) {
        if (Object* mapped = ctx.Mapped(s.raw())) {
            d = Ref<T>(static_cast<T*>(mapped));
        } else {
            d = s;
        }
    }
    static void Write(const Ref<T>& f, nlohmann::json& out) { detail::WriteString(detail::RefPathText(f.get()), out); }
    static std::string TypeLabel();
};

/// Asset fields name a resource path; other shared values are reflected records copied deeply.
template <class T>
struct FieldTraits<std::shared_ptr<T>> {
    static void Read(std::shared_ptr<T>& f, const nlohmann::json& v, ReadContext& ctx) {
        if constexpr (std::is_base_of_v<Asset, T>) {
            const std::string* path = detail::ReadResourcePath(v, ctx);
            if (!path) {
                f.reset();
                return;
            }
            if (!ctx.assets) ctx.Fail("no resource system to load \"" + *path + "\"");
            std::string error;
            auto asset = ctx.assets->LoadAsset(typeid(T), *path, error);
            auto typed = std::dynamic_pointer_cast<T>(asset);
            if (!typed) ctx.Fail(error.empty() ? "expected a resource path of the right kind" : error);
            f = typed;
        } else {
            static_assert(detail::HasReflect<T>::value, "shared field type must be an asset or have Reflect");
            if (detail::IsNull(v)) {
                f.reset();
                return;
            }
            if (!f) f = std::make_shared<T>();
            ReadFields(*f, v, ctx);
        }
    }
    static void Copy(std::shared_ptr<T>& d, const std::shared_ptr<T>& s, const CopyContext& ctx) {
        if constexpr (std::is_base_of_v<Asset, T>) {
            d = s;
        } else {
            if (!s) {
                d.reset();
                return;
            }
            d = std::make_shared<T>();
            CopyFields(*d, const_cast<T&>(*s), ctx);
        }
    }
    static void Write(const std::shared_ptr<T>& f, nlohmann::json& out) {
        if (!f) {
            detail::WriteNull(out);
        } else if constexpr (std::is_base_of_v<Asset, T>) {
            detail::WriteString(f->resourcePath.empty() ? f->name : f->resourcePath, out);
        } else {
            WriteFields(*f, out);
        }
    }
};

/// Plain records with their own Reflect, held by value.
template <class T>
struct FieldTraits<T, std::enable_if_t<detail::HasReflect<T>::value && !std::is_base_of_v<Object, T>>> {
    static void Read(T& f, const nlohmann::json& v, ReadContext& ctx) { ReadFields(f, v, ctx); }
    static void Copy(T& d, const T& s, const CopyContext& ctx) { CopyFields(d, const_cast<T&>(s), ctx); }
    static void Write(const T& f, nlohmann::json& out) { WriteFields(const_cast<T&>(f), out); }
};

}  // namespace engine

#include "engine/core/FieldRefs.h"
