#pragma once
// Serialised fields: each component lists its fields once (Reflect); these operations read them
// from level data, copy them for Instantiate (remapping in-tree references) and print them.

#include "engine/core/Asset.h"
#include "engine/core/EnumNames.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

#include <nlohmann/json.hpp>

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
    virtual nlohmann::json Write(const void* field) const = 0;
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
    nlohmann::json Write(const void* f) const override { return FieldTraits<T>::Write(*static_cast<const T*>(f)); }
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

/// Reads a JSON object into the fields of anything with Reflect; unknown keys are errors.
template <class T>
void ReadFields(T& target, const nlohmann::json& object, ReadContext& ctx, std::initializer_list<const char*> skipKeys = {});
/// Copies every field from `src` to `dst` (same type).
template <class T>
void CopyFields(T& dst, T& src, const CopyContext& ctx) {
    FieldList d, s;
    dst.Reflect(d);
    src.Reflect(s);
    for (std::size_t i = 0; i < d.entries.size() && i < s.entries.size(); ++i)
        d.entries[i].ops->Copy(d.entries[i].field, s.entries[i].field, ctx);
}
template <class T>
nlohmann::json WriteFields(T& target) {
    FieldList list;
    target.Reflect(list);
    nlohmann::json out = nlohmann::json::object();
    for (auto& e : list.entries) out[e.name] = e.ops->Write(e.field);
    return out;
}

// ----- traits -----

namespace detail {
template <class T, class = void> struct HasReflect : std::false_type {};
template <class T>
struct HasReflect<T, std::void_t<decltype(std::declval<T&>().Reflect(std::declval<FieldVisitor&>()))>> : std::true_type {};

struct PathScope {
    ReadContext& ctx;
    PathScope(ReadContext& c, std::string part) : ctx(c) { ctx.path.push_back(std::move(part)); }
    ~PathScope() { ctx.path.pop_back(); }
};

// Whether the JSON integer `v` has a value of T (a value beyond it would wrap on conversion).
template <class T>
bool FitsInteger(const nlohmann::json& v) {
    if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<T>::max());
    const std::int64_t s = v.get<std::int64_t>();
    if constexpr (std::is_signed_v<T>) {
        return s >= static_cast<std::int64_t>(std::numeric_limits<T>::min()) &&
               s <= static_cast<std::int64_t>(std::numeric_limits<T>::max());
    } else {
        return s >= 0 && static_cast<std::uint64_t>(s) <= static_cast<std::uint64_t>(std::numeric_limits<T>::max());
    }
}

// Whether the JSON number `v` is finite as a T (a double beyond a float has no float value).
template <class T>
bool FitsFloat(const nlohmann::json& v) {
    const double d = v.get<double>();
    return std::isfinite(d) && std::fabs(d) <= static_cast<double>(std::numeric_limits<T>::max());
}
}  // namespace detail

template <>
struct FieldTraits<bool> {
    static void Read(bool& f, const nlohmann::json& v, ReadContext& ctx) {
        if (!v.is_boolean()) ctx.Fail("expected true or false");
        f = v.get<bool>();
    }
    static void Copy(bool& d, const bool& s, const CopyContext&) { d = s; }
    static nlohmann::json Write(const bool& f) { return f; }
};

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static void Read(T& f, const nlohmann::json& v, ReadContext& ctx) {
        if (!v.is_number_integer()) ctx.Fail("expected an integer");
        if (!detail::FitsInteger<T>(v)) ctx.Fail("expected an integer, " + v.dump() + " is out of range");
        f = v.get<T>();
    }
    static void Copy(T& d, const T& s, const CopyContext&) { d = s; }
    static nlohmann::json Write(const T& f) { return f; }
};

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static void Read(T& f, const nlohmann::json& v, ReadContext& ctx) {
        if (!v.is_number()) ctx.Fail("expected a number");
        if (!detail::FitsFloat<T>(v)) ctx.Fail("expected a number, " + v.dump() + " is out of range");
        f = v.get<T>();
    }
    static void Copy(T& d, const T& s, const CopyContext&) { d = s; }
    static nlohmann::json Write(const T& f) { return f; }
};

template <>
struct FieldTraits<std::string> {
    static void Read(std::string& f, const nlohmann::json& v, ReadContext& ctx) {
        if (!v.is_string()) ctx.Fail("expected a string");
        f = v.get<std::string>();
    }
    static void Copy(std::string& d, const std::string& s, const CopyContext&) { d = s; }
    static nlohmann::json Write(const std::string& f) { return f; }
};

template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static void Read(E& f, const nlohmann::json& v, ReadContext& ctx) {
        if (v.is_number_integer() && detail::FitsInteger<int>(v)) {
            f = static_cast<E>(v.get<int>());
            return;
        }
        if (v.is_string()) {
            if (auto e = EnumFromName<E>(v.get<std::string>())) {
                f = *e;
                return;
            }
        }
        std::string names;
        for (auto& [value, name] : EnumNames<E>::Get()) names += (names.empty() ? "" : ", ") + std::string(name);
        ctx.Fail("expected one of " + (names.empty() ? std::string("the enumeration's integers") : names));
    }
    static void Copy(E& d, const E& s, const CopyContext&) { d = s; }
    static nlohmann::json Write(const E& f) {
        std::string n = EnumName(f);
        if (!n.empty()) return n;
        return static_cast<int>(f);
    }
};

template <int N>
struct VectorTraits {
    template <class V>
    static void Read(V& f, const nlohmann::json& v, ReadContext& ctx) {
        if (!v.is_array() || v.size() != N) ctx.Fail("expected an array of " + std::to_string(N) + " numbers");
        for (int i = 0; i < N; ++i) {
            if (!v[i].is_number()) ctx.Fail("expected an array of " + std::to_string(N) + " numbers");
            if (!detail::FitsFloat<float>(v[i])) {
                detail::PathScope element(ctx, std::to_string(i));
                ctx.Fail("expected a number, " + v[i].dump() + " is out of range");
            }
            f[i] = v[i].get<float>();
        }
    }
    template <class V>
    static nlohmann::json Write(const V& f) {
        nlohmann::json a = nlohmann::json::array();
        for (int i = 0; i < N; ++i) a.push_back(f[i]);
        return a;
    }
};

template <>
struct FieldTraits<Vector2> {
    static void Read(Vector2& f, const nlohmann::json& v, ReadContext& ctx) { VectorTraits<2>::Read(f, v, ctx); }
    static void Copy(Vector2& d, const Vector2& s, const CopyContext&) { d = s; }
    static nlohmann::json Write(const Vector2& f) { return VectorTraits<2>::Write(f); }
};
template <>
struct FieldTraits<Vector3> {
    static void Read(Vector3& f, const nlohmann::json& v, ReadContext& ctx) { VectorTraits<3>::Read(f, v, ctx); }
    static void Copy(Vector3& d, const Vector3& s, const CopyContext&) { d = s; }
    static nlohmann::json Write(const Vector3& f) { return VectorTraits<3>::Write(f); }
};
template <>
struct FieldTraits<Vector4> {
    static void Read(Vector4& f, const nlohmann::json& v, ReadContext& ctx) { VectorTraits<4>::Read(f, v, ctx); }
    static void Copy(Vector4& d, const Vector4& s, const CopyContext&) { d = s; }
    static nlohmann::json Write(const Vector4& f) { return VectorTraits<4>::Write(f); }
};

/// Rotations read as Euler angles [x, y, z] (degrees) or a quaternion [x, y, z, w].
template <>
struct FieldTraits<Quaternion> {
    static void Read(Quaternion& f, const nlohmann::json& v, ReadContext& ctx) {
        if (v.is_array() && v.size() == 3) {
            Vector3 e;
            VectorTraits<3>::Read(e, v, ctx);
            f = Math::Euler(e);
            return;
        }
        if (v.is_array() && v.size() == 4) {
            Vector4 q;
            VectorTraits<4>::Read(q, v, ctx);
            f = Quaternion(q.w, q.x, q.y, q.z);
            return;
        }
        ctx.Fail("expected Euler angles [x, y, z] or a quaternion [x, y, z, w]");
    }
    static void Copy(Quaternion& d, const Quaternion& s, const CopyContext&) { d = s; }
    static nlohmann::json Write(const Quaternion& f) { return nlohmann::json::array({f.x, f.y, f.z, f.w}); }
};

template <class T>
struct FieldTraits<std::vector<T>> {
    static void Read(std::vector<T>& f, const nlohmann::json& v, ReadContext& ctx) {
        if (!v.is_array()) ctx.Fail("expected an array");
        f.clear();
        f.resize(v.size());
        for (std::size_t i = 0; i < v.size(); ++i) {
            detail::PathScope scope(ctx, std::to_string(i));
            if constexpr (std::is_same_v<T, bool>) {
                bool b = false;
                FieldTraits<bool>::Read(b, v[i], ctx);
                f[i] = b;
            } else {
                FieldTraits<T>::Read(f[i], v[i], ctx);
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
    static nlohmann::json Write(const std::vector<T>& f) {
        nlohmann::json a = nlohmann::json::array();
        for (std::size_t i = 0; i < f.size(); ++i) {
            if constexpr (std::is_same_v<T, bool>) {
                a.push_back(static_cast<bool>(f[i]));
            } else {
                a.push_back(FieldTraits<T>::Write(f[i]));
            }
        }
        return a;
    }
};

namespace detail {
/// Reads an object/component reference: {"ref": "a/b"} (in-tree), "Templates/X" (a template), null.
void ReadObjectRef(const nlohmann::json& v, ReadContext& ctx, const std::string& wanted,
                   std::function<bool(SceneObject*)> assign);
std::string RefPathText(const Object* target);
}  // namespace detail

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
    static nlohmann::json Write(const Ref<T>& f) { return detail::RefPathText(f.get()); }
    static std::string TypeLabel();
};

/// Asset fields name a resource path; other shared values are reflected records copied deeply.
template <class T>
struct FieldTraits<std::shared_ptr<T>> {
    static void Read(std::shared_ptr<T>& f, const nlohmann::json& v, ReadContext& ctx) {
        if constexpr (std::is_base_of_v<Asset, T>) {
            if (v.is_null()) {
                f.reset();
                return;
            }
            if (!v.is_string()) ctx.Fail("expected a resource path");
            if (!ctx.assets) ctx.Fail("no resource system to load \"" + v.get<std::string>() + "\"");
            std::string error;
            auto asset = ctx.assets->LoadAsset(typeid(T), v.get<std::string>(), error);
            auto typed = std::dynamic_pointer_cast<T>(asset);
            if (!typed) ctx.Fail(error.empty() ? "expected a resource path of the right kind" : error);
            f = typed;
        } else {
            static_assert(detail::HasReflect<T>::value, "shared field type must be an asset or have Reflect");
            if (v.is_null()) {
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
    static nlohmann::json Write(const std::shared_ptr<T>& f) {
        if (!f) return nullptr;
        if constexpr (std::is_base_of_v<Asset, T>) {
            return f->resourcePath.empty() ? nlohmann::json(f->name) : nlohmann::json(f->resourcePath);
        } else {
            return WriteFields(*f);
        }
    }
};

/// Plain records with their own Reflect, held by value.
template <class T>
struct FieldTraits<T, std::enable_if_t<detail::HasReflect<T>::value && !std::is_base_of_v<Object, T>>> {
    static void Read(T& f, const nlohmann::json& v, ReadContext& ctx) { ReadFields(f, v, ctx); }
    static void Copy(T& d, const T& s, const CopyContext& ctx) { CopyFields(d, const_cast<T&>(s), ctx); }
    static nlohmann::json Write(const T& f) { return WriteFields(const_cast<T&>(f)); }
};

template <class T>
void ReadFields(T& target, const nlohmann::json& object, ReadContext& ctx, std::initializer_list<const char*> skipKeys) {
    if (!object.is_object()) ctx.Fail("expected an object");
    FieldList list;
    target.Reflect(list);
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool skip = false;
        for (const char* k : skipKeys)
            if (it.key() == k) skip = true;
        if (skip) continue;
        detail::PathScope scope(ctx, it.key());
        const FieldList::Entry* e = list.Find(it.key());
        if (!e) ctx.Fail("unknown field");
        e->ops->Read(e->field, it.value(), ctx);
    }
}

}  // namespace engine

#include "engine/core/FieldRefs.h"
