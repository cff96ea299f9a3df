/*
 * Does the JSON work behind the field traits. ReadFieldList walks an object's keys, finds the
 * matching field and calls its type-erased Read, which ends in one of the helpers here; writing
 * takes the same route in the other direction. ReadContext travels along and holds the path of the
 * current value, which PathScope pushes and pops. Checks end in Fail(), which throws, so code
 * after a check can count on it having passed. References into the tree are only queued here, to
 * be resolved once the tree exists.
 */
#include "engine/core/Field.h"

#include "engine/core/JsonText.h"
#include "engine/core/SceneObject.h"

#include <nlohmann/json.hpp>

namespace engine {

// Path parts "items", "2", "speed" give "/items/2/speed"; an empty path gives "/".
std::string ReadContext::JsonPath() const {
    std::string out;
    for (auto& p : path) out += "/" + p;
    return out.empty() ? "/" : out;
}

void ReadContext::Fail(const std::string& expected) const {
    throw LoadError(file + ": " + JsonPath() + ": " + expected);
}

namespace detail {
namespace {

template <int N, class V>
void ReadFloats(V& f, const nlohmann::json& v, ReadContext& ctx) {
    if (!v.is_array() || v.size() != N) ctx.Fail("expected an array of " + std::to_string(N) + " numbers");
    for (int i = 0; i < N; ++i) {
        if (!v[i].is_number()) ctx.Fail("expected an array of " + std::to_string(N) + " numbers");
        if (!FitsFloat<float>(v[i])) {
            // Adds the index to the path so the message points at the bad element. Elements before
            // it have already been stored in `f`.
            PathScope element(ctx, std::to_string(i));
            ctx.Fail("expected a number, " + v[i].dump() + " is out of range");
        }
        f[i] = v[i].get<float>();
    }
}

template <int N, class V>
void WriteFloats(const V& f, nlohmann::json& out) {
    out = nlohmann::json::array();
    for (int i = 0; i < N; ++i) out.push_back(f[i]);
}

}  // namespace

template <class T>
void ReadNumber(T& f, const nlohmann::json& v, ReadContext& ctx) {
    if constexpr (std::is_integral_v<T>) {
        // A number written as 3.0 is a float to the JSON library and fails here, whereas the
        // floating-point branch accepts a plain 3.
        if (!v.is_number_integer()) ctx.Fail("expected an integer");
        if (!FitsInteger<T>(v)) ctx.Fail("expected an integer, " + v.dump() + " is out of range");
    } else {
        if (!v.is_number()) ctx.Fail("expected a number");
        if (!FitsFloat<T>(v)) ctx.Fail("expected a number, " + v.dump() + " is out of range");
    }
    f = v.get<T>();
}

template <class T>
void WriteNumber(const T& f, nlohmann::json& out) {
    out = f;
}

// The template bodies exist only in this file, so a number type used as a field must be listed
// below or linking fails.
#define CONTORT_FIELD_NUMBER(T)                                                  \
    template void ReadNumber<T>(T&, const nlohmann::json&, ReadContext&); \
    template void WriteNumber<T>(const T&, nlohmann::json&)
CONTORT_FIELD_NUMBER(char);
CONTORT_FIELD_NUMBER(signed char);
CONTORT_FIELD_NUMBER(unsigned char);
CONTORT_FIELD_NUMBER(short);
CONTORT_FIELD_NUMBER(unsigned short);
CONTORT_FIELD_NUMBER(int);
CONTORT_FIELD_NUMBER(unsigned);
CONTORT_FIELD_NUMBER(long);
CONTORT_FIELD_NUMBER(unsigned long);
CONTORT_FIELD_NUMBER(long long);
CONTORT_FIELD_NUMBER(unsigned long long);
CONTORT_FIELD_NUMBER(float);
CONTORT_FIELD_NUMBER(double);
#undef CONTORT_FIELD_NUMBER

bool ReadEnumValue(const nlohmann::json& v, int& asInt, const std::string*& asName) {
    asName = nullptr;
    // An integer too large for int falls through to false, and the enum reader then fails with the
    // list of names.
    if (v.is_number_integer() && FitsInteger<int>(v)) {
        asInt = v.get<int>();
        return true;
    }
    if (v.is_string()) {
        // Points into `v` rather than copying, so the name is valid only as long as the JSON value
        // lives.
        asName = v.get_ptr<const std::string*>();
        return true;
    }
    return false;
}

void WriteString(const std::string& text, nlohmann::json& out) { out = text; }
void WriteInt(int value, nlohmann::json& out) { out = value; }
void WriteNull(nlohmann::json& out) { out = nullptr; }
bool IsNull(const nlohmann::json& v) { return v.is_null(); }

std::size_t ReadArraySize(const nlohmann::json& v, ReadContext& ctx) {
    if (!v.is_array()) ctx.Fail("expected an array");
    return v.size();
}

const nlohmann::json& ArrayElement(const nlohmann::json& v, std::size_t i) { return v[i]; }
void WriteEmptyArray(nlohmann::json& out) { out = nlohmann::json::array(); }

nlohmann::json& AppendElement(nlohmann::json& out) {
    out.push_back(nullptr);
    // Fill the returned element before appending another: growing the array can move its elements
    // and leave this reference dangling.
    return out.back();
}

const std::string* ReadResourcePath(const nlohmann::json& v, ReadContext& ctx) {
    if (v.is_null()) return nullptr;
    if (!v.is_string()) ctx.Fail("expected a resource path");
    return v.get_ptr<const std::string*>();
}

// Handles three forms: null clears the field, {"ref": ...} is queued, and a string loads a
// template at once. `assign` returns false when the object lacks the wanted component.
void ReadObjectRef(const nlohmann::json& v, ReadContext& ctx, const std::string& wanted,
                   std::function<bool(SceneObject*)> assign) {
    if (v.is_null()) {
        assign(nullptr);
        return;
    }
    if (v.is_object() && v.size() == 1 && v.contains("ref") && v["ref"].is_string()) {
        if (!ctx.base) ctx.Fail("an in-tree reference is not allowed here");
        // The JSON path is saved as text because ctx.path will have changed by the time the
        // reference is resolved. `assign` from a Ref field captures that field by address, so the
        // field must not move until then; the vector reader resizes before reading its elements
        // for the same reason to hold.
        ctx.pendingRefs.push_back({v["ref"].get<std::string>(), ctx.JsonPath(), ctx.base, std::move(assign), wanted});
        return;
    }
    if (v.is_string()) {
        if (!ctx.assets) ctx.Fail("no resource system to load template \"" + v.get<std::string>() + "\"");
        std::string error;
        SceneObject* tmpl = ctx.assets->LoadTemplate(v.get<std::string>(), error);
        if (!tmpl) ctx.Fail(error.empty() ? "no template at \"" + v.get<std::string>() + "\"" : error);
        if (!assign(tmpl)) ctx.Fail("template \"" + v.get<std::string>() + "\" has no " + wanted);
        return;
    }
    ctx.Fail("expected {\"ref\": \"path/in/tree\"}, a template path or null");
}

std::string RefPathText(const Object* target) {
    if (!target) return "null";
    if (auto* o = dynamic_cast<const SceneObject*>(target)) return o->Path();
    // The type name is added because several components can share one object's path.
    if (auto* c = dynamic_cast<const Component*>(target)) return c->sceneObject().Path() + ":" + c->typeName();
    return "?";
}

}  // namespace detail

void FieldTraits<bool>::Read(bool& f, const nlohmann::json& v, ReadContext& ctx) {
    if (!v.is_boolean()) ctx.Fail("expected true or false");
    f = v.get<bool>();
}
void FieldTraits<bool>::Write(const bool& f, nlohmann::json& out) { out = f; }

void FieldTraits<std::string>::Read(std::string& f, const nlohmann::json& v, ReadContext& ctx) {
    if (!v.is_string()) ctx.Fail("expected a string");
    f = v.get<std::string>();
}

void FieldTraits<Vector2>::Read(Vector2& f, const nlohmann::json& v, ReadContext& ctx) { detail::ReadFloats<2>(f, v, ctx); }
void FieldTraits<Vector2>::Write(const Vector2& f, nlohmann::json& out) { detail::WriteFloats<2>(f, out); }
void FieldTraits<Vector3>::Read(Vector3& f, const nlohmann::json& v, ReadContext& ctx) { detail::ReadFloats<3>(f, v, ctx); }
void FieldTraits<Vector3>::Write(const Vector3& f, nlohmann::json& out) { detail::WriteFloats<3>(f, out); }
void FieldTraits<Vector4>::Read(Vector4& f, const nlohmann::json& v, ReadContext& ctx) { detail::ReadFloats<4>(f, v, ctx); }
void FieldTraits<Vector4>::Write(const Vector4& f, nlohmann::json& out) { detail::WriteFloats<4>(f, out); }

// The array's length picks the form: three numbers are Euler angles, four are a quaternion.
void FieldTraits<Quaternion>::Read(Quaternion& f, const nlohmann::json& v, ReadContext& ctx) {
    if (v.is_array() && v.size() == 3) {
        Vector3 e;
        detail::ReadFloats<3>(e, v, ctx);
        f = Math::Euler(e);
        return;
    }
    if (v.is_array() && v.size() == 4) {
        Vector4 q;
        detail::ReadFloats<4>(q, v, ctx);
        // JSON keeps w last but the constructor takes it first: [0, 0, 0, 1] becomes w = 1, the
        // identity.
        f = Quaternion(q.w, q.x, q.y, q.z);
        return;
    }
    ctx.Fail("expected Euler angles [x, y, z] or a quaternion [x, y, z, w]");
}
void FieldTraits<Quaternion>::Write(const Quaternion& f, nlohmann::json& out) {
    // Written as four numbers, so reading it back takes the quaternion branch with no Euler
    // conversion.
    out = nlohmann::json::array({f.x, f.y, f.z, f.w});
}

void ReadFieldList(const FieldList& list, const nlohmann::json& object, ReadContext& ctx,
                   std::initializer_list<const char*> skipKeys) {
    if (!object.is_object()) ctx.Fail("expected an object");
    // The loop follows the keys in the JSON, not the field list, so a field missing from the data
    // keeps the value it had.
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool skip = false;
        for (const char* k : skipKeys)
            if (it.key() == k) skip = true;
        if (skip) continue;
        // Opened before the lookup so that an unknown key appears in the error's path.
        detail::PathScope scope(ctx, it.key());
        const FieldList::Entry* e = list.Find(it.key());
        if (!e) ctx.Fail("unknown field");
        e->ops->Read(e->field, it.value(), ctx);
    }
}

void WriteFieldList(const FieldList& list, nlohmann::json& out) {
    out = nlohmann::json::object();
    // Indexing with a new name inserts a null member, which the field's Write then replaces.
    for (auto& e : list.entries) e.ops->Write(e.field, out[e.name]);
}

}  // namespace engine
