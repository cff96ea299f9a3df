#include "engine/render/GltfLoader.h"

// The glTF reader is compiled here, once. Images are decoded by Texture2D (stb_image) after the
// file is read, so the reader only hands their bytes over; model files are never written.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>

#include <nlohmann/json.hpp>

#include "engine/anim/AnimationClip.h"
#include "engine/core/JsonText.h"
#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtc/type_ptr.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <type_traits>

namespace fs = std::filesystem;

namespace engine {

std::string GltfModel::NodePath(int node) const {
    std::string path;
    std::size_t steps = 0;
    for (int n = node; n >= 0; n = nodes[static_cast<std::size_t>(n)].parent) {
        if (n >= static_cast<int>(nodes.size()) || ++steps > nodes.size()) return "";
        const GltfNode& g = nodes[static_cast<std::size_t>(n)];
        path = path.empty() ? g.name : g.name + "/" + path;
        if (g.parent < 0 && std::find(roots.begin(), roots.end(), n) == roots.end()) return "";
    }
    return path;
}

namespace {

using tinygltf::Accessor;
using tinygltf::Model;

// Mirror across x: the file is right-handed, the engine left-handed.
const Matrix4x4 kMirror = glm::scale(Matrix4x4(1.0f), Vector3(-1.0f, 1.0f, 1.0f));

constexpr std::size_t kMaxElements = std::size_t{1} << 26;  // far beyond any game model

std::string Index(const char* list, std::size_t i) { return std::string(list) + "[" + std::to_string(i) + "]"; }

const char* TypeName(int type) {
    switch (type) {
        case TINYGLTF_TYPE_SCALAR: return "SCALAR";
        case TINYGLTF_TYPE_VEC2: return "VEC2";
        case TINYGLTF_TYPE_VEC3: return "VEC3";
        case TINYGLTF_TYPE_VEC4: return "VEC4";
        case TINYGLTF_TYPE_MAT4: return "MAT4";
        default: return "another type";
    }
}

// The bytes of one buffer of the file. A .glb's binary chunk is read by the loader itself, so the
// glTF reader's copy of buffer 0 may be a stand-in; the bytes are looked up here.
struct BufferBytes {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
};
using Buffers = std::vector<BufferBytes>;

// An accessor's elements where they lie in their buffer (checked to stay inside it), read
// straight from there into the engine's types: no copy of the values on the way.
class AccessorView {
public:
    const unsigned char* first = nullptr;  // null: no buffer view, every value is zero
    std::size_t stride = 0;
    std::size_t count = 0;
    int components = 0;
    int componentType = 0;
    bool normalized = false;

    /// Every component as float into `out` (count × components values), integers normalised to
    /// 0..1 or -1..1 when the accessor says so.
    bool ReadFloats(float* out, std::string& problem) const;
    /// Unsigned integer components (indices, joints) as they are stored.
    bool ReadUInts(std::uint32_t* out, std::string& problem) const;
    /// Triangle corners as they are stored (32-bit ones straight into the ints they become).
    bool ReadIndices(std::vector<int>& out, std::string& problem) const;
    /// A float attribute as vectors of `T` (holding exactly the accessor's components), each
    /// passed through `adjust` (the mirroring into engine space).
    template <class T, class Adjust>
    bool ReadVectors(std::vector<T>& out, std::string& problem, Adjust adjust) const;
    /// A float attribute as vectors of `T` taken into engine space: component `flip` becomes
    /// `offset` minus itself; `lo` and `hi`, when given, get the box of 3-vectors, and `units`
    /// whether every one is of unit length.
    template <class T>
    bool ReadMirrored(std::vector<T>& out, std::string& problem, int flip, float offset, Vector3* lo = nullptr,
                      Vector3* hi = nullptr, bool* units = nullptr) const;

private:
    // The elements as `Stored` values converted to `T`, in one pass.
    template <class Stored, class T>
    void AssignTo(std::vector<T>& out) const;
};

// Finds `count` tightly packed elements of `elementSize` bytes at `offset` in buffer view `view`,
// checked to stay inside the view and its buffer (sums and products checked before they form).
bool PackedRange(const Model& model, const Buffers& buffers, int view, int offset, std::size_t elementSize, std::size_t count,
                 const unsigned char*& first, std::string& problem) {
    if (view < 0 || view >= static_cast<int>(model.bufferViews.size())) {
        problem = "buffer view " + std::to_string(view) + " does not exist";
        return false;
    }
    const tinygltf::BufferView& v = model.bufferViews[static_cast<std::size_t>(view)];
    if (v.buffer < 0 || v.buffer >= static_cast<int>(buffers.size())) {
        problem = "buffer " + std::to_string(v.buffer) + " does not exist";
        return false;
    }
    const BufferBytes& data = buffers[static_cast<std::size_t>(v.buffer)];
    if (offset < 0 || v.byteOffset > data.size || v.byteLength > data.size - v.byteOffset ||
        static_cast<std::size_t>(offset) > v.byteLength ||
        count > (v.byteLength - static_cast<std::size_t>(offset)) / elementSize) {
        problem = "reads past the end of its buffer view or buffer";
        return false;
    }
    first = data.data + v.byteOffset + static_cast<std::size_t>(offset);
    return true;
}

// Validates accessor `index` as `type` (SCALAR, VEC3, ...). Sums and products are checked before
// they are formed, so offsets near the top of the size range cannot wrap round into the buffer.
// A sparse accessor's base values are located here; Reader::Locate lays its replacements over them.
bool LocateBase(const Model& model, const Buffers& buffers, int index, int type, AccessorView& out, std::string& problem) {
    if (index < 0 || index >= static_cast<int>(model.accessors.size())) {
        problem = "accessor " + std::to_string(index) + " does not exist";
        return false;
    }
    const Accessor& acc = model.accessors[static_cast<std::size_t>(index)];
    const std::string where = "accessor " + std::to_string(index) + ": ";
    if (acc.type != type) {
        problem = where + "expected " + TypeName(type) + ", found " + TypeName(acc.type);
        return false;
    }
    const int components = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(acc.type));
    const int componentSize = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(acc.componentType));
    if (components <= 0 || componentSize <= 0) {
        problem = where + "unknown component type " + std::to_string(acc.componentType);
        return false;
    }
    if (acc.count > kMaxElements) {
        problem = where + "count " + std::to_string(acc.count) + " is implausibly large";
        return false;
    }
    out = AccessorView{};
    out.count = acc.count;
    out.components = components;
    out.componentType = acc.componentType;
    out.normalized = acc.normalized;
    if (acc.count == 0 || acc.bufferView < 0) return true;
    if (acc.bufferView >= static_cast<int>(model.bufferViews.size())) {
        problem = where + "buffer view " + std::to_string(acc.bufferView) + " does not exist";
        return false;
    }
    const tinygltf::BufferView& view = model.bufferViews[static_cast<std::size_t>(acc.bufferView)];
    if (view.buffer < 0 || view.buffer >= static_cast<int>(buffers.size())) {
        problem = where + "buffer " + std::to_string(view.buffer) + " does not exist";
        return false;
    }
    const BufferBytes& data = buffers[static_cast<std::size_t>(view.buffer)];
    const std::size_t elementSize = static_cast<std::size_t>(components) * static_cast<std::size_t>(componentSize);
    const std::size_t stride = view.byteStride ? view.byteStride : elementSize;
    const auto outside = [&] {
        problem = where + "reads past the end of its buffer view or buffer";
        return false;
    };
    if (view.byteOffset > data.size || view.byteLength > data.size - view.byteOffset) return outside();
    if (acc.byteOffset > view.byteLength || stride < elementSize) return outside();
    const std::size_t room = view.byteLength - acc.byteOffset;
    if (room < elementSize || (acc.count - 1) > (room - elementSize) / stride) return outside();
    out.first = data.data + view.byteOffset + acc.byteOffset;
    out.stride = stride;
    return true;
}

// Four floats or four 32-bit words in one vector register: the per-value passes over a model's
// vertices below run four values at a time, which the compiler does not do for a plain loop at
// this optimisation level.
using Floats4 = float __attribute__((vector_size(16)));
using Words4 = std::uint32_t __attribute__((vector_size(16)));

// The pass of MirrorInPlace (below), with its unit-length test compiled in or left out.
template <bool kUnits>
bool MirrorPass(float* values, std::size_t count, std::size_t width, std::size_t flip, float offset, Vector3* lo, Vector3* hi,
                bool* units) {
    const Words4 exponent = {0x7f800000u, 0x7f800000u, 0x7f800000u, 0x7f800000u};
    constexpr float kMax = std::numeric_limits<float>::max();
    Floats4 scale[3], add[3], least[3], most[3];
    for (std::size_t k = 0; k < 3; ++k)
        for (std::size_t j = 0; j < 4; ++j) {
            const bool flipped = (4 * k + j) % width == flip;
            scale[k][j] = flipped ? -1.0f : 1.0f;
            add[k][j] = flipped ? offset : 0.0f;
            least[k][j] = kMax;
            most[k][j] = -kMax;
        }
    Words4 bad = {0, 0, 0, 0};
    // The three registers' state in locals of their own, so that it stays in registers.
    Floats4 s0 = scale[0], s1 = scale[1], s2 = scale[2], a0 = add[0], a1 = add[1], a2 = add[2];
    Floats4 l0 = least[0], l1 = least[1], l2 = least[2], m0 = most[0], m1 = most[1], m2 = most[2];
    const auto step = [&](float* at, Floats4 s, Floats4 a, Floats4& l, Floats4& m) -> Floats4 {
        Floats4 v;
        std::memcpy(&v, at, sizeof v);
        Words4 bits;
        std::memcpy(&bits, &v, sizeof bits);
        bad |= reinterpret_cast<Words4>((bits & exponent) == exponent);
        v = v * s + a;
        l = l < v ? l : v;
        m = m > v ? m : v;
        std::memcpy(at, &v, sizeof v);
        return v;
    };
    const Floats4 one = {1, 1, 1, 1}, tolerance = {1e-4f, 1e-4f, 1e-4f, 1e-4f};
    Words4 off = {0, 0, 0, 0};
    std::size_t i = 0;
    for (; i + 12 <= count; i += 12) {
        const Floats4 v0 = step(values + i, s0, a0, l0, m0);
        const Floats4 v1 = step(values + i + 4, s1, a1, l1, m1);
        const Floats4 v2 = step(values + i + 8, s2, a2, l2, m2);
        if constexpr (kUnits) {
            // Squares regrouped by component (x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3 y3 z3), then one
            // squared length per lane. Each shuffle takes its first two lanes from one register
            // and its last two from another, the form the processor's two-register shuffle has.
            const Floats4 q0 = v0 * v0, q1 = v1 * v1, q2 = v2 * v2;
            const Floats4 x = __builtin_shufflevector(q0, __builtin_shufflevector(q1, q2, 2, 2, 5, 5), 0, 3, 4, 6);
            const Floats4 y = __builtin_shufflevector(__builtin_shufflevector(q0, q1, 1, 1, 4, 4),
                                                      __builtin_shufflevector(q1, q2, 3, 3, 6, 6), 0, 2, 4, 6);
            const Floats4 z = __builtin_shufflevector(__builtin_shufflevector(q0, q1, 2, 2, 5, 5), q2, 0, 2, 4, 7);
            const Floats4 d = x + y + z - one;
            off |= reinterpret_cast<Words4>(d > tolerance) | reinterpret_cast<Words4>(d < -tolerance);
        }
    }
    const std::size_t blocks = i;
    least[0] = l0, least[1] = l1, least[2] = l2, most[0] = m0, most[1] = m1, most[2] = m2;
    std::uint32_t any = bad[0] | bad[1] | bad[2] | bad[3];
    float boxLo[4] = {kMax, kMax, kMax, kMax}, boxHi[4] = {-kMax, -kMax, -kMax, -kMax};
    for (std::size_t k = 0; k < 3; ++k)
        for (std::size_t j = 0; j < 4; ++j) {
            const std::size_t c = (4 * k + j) % width;
            boxLo[c] = std::min(boxLo[c], least[k][j]);
            boxHi[c] = std::max(boxHi[c], most[k][j]);
        }
    for (; i < count; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, values + i, 4);
        any |= static_cast<std::uint32_t>((bits & 0x7f800000u) == 0x7f800000u);
        const std::size_t c = i % width;
        if (c == flip) values[i] = offset - values[i];
        boxLo[c] = std::min(boxLo[c], values[i]);
        boxHi[c] = std::max(boxHi[c], values[i]);
    }
    if constexpr (kUnits) {
        bool all = (off[0] | off[1] | off[2] | off[3]) == 0;
        for (std::size_t v = blocks; v + 3 <= count; v += 3) {
            const float len2 = values[v] * values[v] + values[v + 1] * values[v + 1] + values[v + 2] * values[v + 2];
            all &= std::abs(len2 - 1.0f) <= 1e-4f;
        }
        *units = all;
    }
    if (lo && hi && width == 3) {
        *lo = Vector3(boxLo[0], boxLo[1], boxLo[2]);
        *hi = Vector3(boxHi[0], boxHi[1], boxHi[2]);
    }
    return any == 0;
}

// Takes `count` floats at `values`, read as vectors of `width` (2 to 4) components, into engine
// space in place: component `flip` of each becomes `offset` minus itself (x mirrored, v counted
// from the bottom). On the same pass it tests every value for NaN and infinity (the floats whose
// exponent bits are all set; no early exit) and, for three components, finds the box of the
// results in `lo` and `hi`. Twelve floats (three registers, a whole number of vectors of any
// width) go at a time: in register k, lane j holds component (4k + j) mod width.
// With `units` given (three components only), it says whether every result is of unit length
// (within 1e-4 in its square), found on the same pass.
bool MirrorInPlace(float* values, std::size_t count, std::size_t width, std::size_t flip, float offset, Vector3* lo = nullptr,
                   Vector3* hi = nullptr, bool* units = nullptr) {
    return units ? MirrorPass<true>(values, count, width, flip, offset, lo, hi, units)
                 : MirrorPass<false>(values, count, width, flip, offset, lo, hi, units);
}

// Copies `count` (a multiple of 3) unsigned 32-bit indices from `from` into `to` with the second
// and third corners of every triangle swapped (the mirror into engine space turns triangles
// round), and returns the largest index: one pass, four triangles (three registers) at a time.
// Kept out of line: inlined into the triangle reader its registers spill to the stack.
__attribute__((noinline)) std::uint32_t CopyTurned(const unsigned char* from, std::size_t count, int* to) {
    Words4 m0 = {0, 0, 0, 0}, m1 = m0, m2 = m0;  // one maximum per register, so they run side by side
    std::size_t i = 0;
    for (; i + 12 <= count; i += 12) {
        Words4 r0, r1, r2;  // a0 b0 c0 a1 | b1 c1 a2 b2 | c2 a3 b3 c3
        std::memcpy(&r0, from + 4 * i, sizeof r0);
        std::memcpy(&r1, from + 4 * i + 16, sizeof r1);
        std::memcpy(&r2, from + 4 * i + 32, sizeof r2);
        m0 = m0 > r0 ? m0 : r0;
        m1 = m1 > r1 ? m1 : r1;
        m2 = m2 > r2 ? m2 : r2;
        // Each shuffle takes its first two lanes from one register and its last two from
        // another, the form the processor's two-register shuffle has.
        const Words4 t0 = __builtin_shufflevector(r0, r0, 0, 2, 1, 3);  // a0 c0 b0 a1
        const Words4 u = __builtin_shufflevector(r1, r2, 2, 2, 4, 4);   // a2 a2 c2 c2
        const Words4 t1 = __builtin_shufflevector(r1, u, 1, 0, 4, 6);   // c1 b1 a2 c2
        const Words4 w = __builtin_shufflevector(r1, r2, 3, 3, 5, 5);   // b2 b2 a3 a3
        const Words4 t2 = __builtin_shufflevector(w, r2, 0, 2, 7, 6);   // b2 a3 c3 b3
        std::memcpy(to + i, &t0, sizeof t0);
        std::memcpy(to + i + 4, &t1, sizeof t1);
        std::memcpy(to + i + 8, &t2, sizeof t2);
    }
    m0 = m0 > m1 ? m0 : m1;
    m0 = m0 > m2 ? m0 : m2;
    std::uint32_t largest = std::max(std::max(m0[0], m0[1]), std::max(m0[2], m0[3]));
    for (; i < count; i += 3) {
        std::uint32_t t[3];
        std::memcpy(t, from + 4 * i, sizeof t);
        largest = std::max({largest, t[0], t[1], t[2]});
        to[i] = static_cast<int>(t[0]);
        to[i + 1] = static_cast<int>(t[2]);
        to[i + 2] = static_cast<int>(t[1]);
    }
    return largest;
}

// A triangle strip's or fan's corners as a list of triangles, each turned round (second and
// third corners swapped) by the mirror into engine space.
std::vector<int> TurnedList(int mode, const std::vector<int>& corners) {
    const std::size_t m = corners.size();
    std::vector<int> tris;
    tris.reserve(m > 2 ? (m - 2) * 3 : 0);
    auto emit = [&](int a, int b, int c) {
        tris.push_back(a);
        tris.push_back(c);
        tris.push_back(b);
    };
    if (mode == TINYGLTF_MODE_TRIANGLE_STRIP) {
        for (std::size_t i = 0; i + 2 < m; ++i) {
            if (i % 2 == 0) emit(corners[i], corners[i + 1], corners[i + 2]);
            else emit(corners[i + 1], corners[i], corners[i + 2]);
        }
    } else {
        for (std::size_t i = 1; i + 1 < m; ++i) emit(corners[0], corners[i], corners[i + 1]);
    }
    return tris;
}

bool AccessorView::ReadFloats(float* out, std::string& problem) const {
    const std::size_t n = static_cast<std::size_t>(components);
    if (!first) {
        std::fill(out, out + count * n, 0.0f);
        return true;
    }
    const auto each = [&](auto convert, std::size_t size) {
        for (std::size_t i = 0; i < count; ++i) {
            const unsigned char* e = first + stride * i;
            for (std::size_t c = 0; c < n; ++c) out[i * n + c] = convert(e + c * size);
        }
    };
    const bool norm = normalized;
    switch (componentType) {
        case TINYGLTF_COMPONENT_TYPE_FLOAT:
            if (stride == n * 4) {
                std::memcpy(out, first, count * n * 4);
            } else {
                for (std::size_t i = 0; i < count; ++i) std::memcpy(out + i * n, first + stride * i, n * 4);
            }
            for (std::size_t i = 0; i < count * n; ++i) {
                if (!std::isfinite(out[i])) {
                    problem = "holds a value that is not a finite number";
                    return false;
                }
            }
            return true;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            each([norm](const unsigned char* p) { return norm ? *p / 255.0f : static_cast<float>(*p); }, 1);
            return true;
        case TINYGLTF_COMPONENT_TYPE_BYTE:
            each([norm](const unsigned char* p) {
                const auto s = static_cast<signed char>(*p);
                return norm ? std::max(s / 127.0f, -1.0f) : static_cast<float>(s);
            }, 1);
            return true;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
            each([norm](const unsigned char* p) {
                std::uint16_t u;
                std::memcpy(&u, p, 2);
                return norm ? u / 65535.0f : static_cast<float>(u);
            }, 2);
            return true;
        case TINYGLTF_COMPONENT_TYPE_SHORT:
            each([norm](const unsigned char* p) {
                std::int16_t s;
                std::memcpy(&s, p, 2);
                return norm ? std::max(s / 32767.0f, -1.0f) : static_cast<float>(s);
            }, 2);
            return true;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
            each([](const unsigned char* p) {
                std::uint32_t u;
                std::memcpy(&u, p, 4);
                return static_cast<float>(u);
            }, 4);
            return true;
        default:
            problem = "unsupported component type " + std::to_string(componentType);
            return false;
    }
}

// Steps through a range's elements as `Stored` values (each element's bytes exactly as `Stored`
// lays them out), so a vector is built straight from the buffer in one pass: no zero-filling
// first, no per-element size checks, any stride, no alignment needed.
template <class Stored>
class ElementIterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Stored;
    using difference_type = std::ptrdiff_t;
    using pointer = const Stored*;
    using reference = Stored;

    ElementIterator(const unsigned char* at, std::size_t stride) : at_(at), stride_(static_cast<difference_type>(stride)) {}
    Stored operator*() const {
        Stored v;
        std::memcpy(&v, at_, sizeof v);
        return v;
    }
    Stored operator[](difference_type n) const { return *(*this + n); }
    ElementIterator& operator++() {
        at_ += stride_;
        return *this;
    }
    ElementIterator operator++(int) {
        ElementIterator old = *this;
        ++*this;
        return old;
    }
    ElementIterator& operator--() {
        at_ -= stride_;
        return *this;
    }
    ElementIterator& operator+=(difference_type n) {
        at_ += n * stride_;
        return *this;
    }
    ElementIterator operator+(difference_type n) const { return ElementIterator(*this) += n; }
    difference_type operator-(const ElementIterator& o) const { return (at_ - o.at_) / stride_; }
    bool operator==(const ElementIterator& o) const { return at_ == o.at_; }
    bool operator!=(const ElementIterator& o) const { return at_ != o.at_; }
    bool operator<(const ElementIterator& o) const { return at_ < o.at_; }

private:
    const unsigned char* at_;
    difference_type stride_;
};

template <class Stored, class T>
void AccessorView::AssignTo(std::vector<T>& out) const {
    if constexpr (sizeof(Stored) == sizeof(T) && std::is_trivially_copyable_v<T>) {
        // Tightly packed and aligned (the usual case): one block copy.
        if (stride == sizeof(T) && reinterpret_cast<std::uintptr_t>(first) % alignof(T) == 0) {
            const T* from = reinterpret_cast<const T*>(first);
            out.assign(from, from + count);
            return;
        }
    }
    const ElementIterator<Stored> from(first, stride);
    out.assign(from, from + static_cast<std::ptrdiff_t>(count));
}

// Float data is taken as it lies, anything else goes through ReadFloats.
template <class T, class Adjust>
bool AccessorView::ReadVectors(std::vector<T>& out, std::string& problem, Adjust adjust) const {
    constexpr std::size_t width = sizeof(T) / sizeof(float);
    if (static_cast<std::size_t>(components) != width) {
        problem = "holds " + std::to_string(components) + " components, not " + std::to_string(width);
        return false;
    }
    if (!first || componentType != TINYGLTF_COMPONENT_TYPE_FLOAT) {
        out.resize(count);
        if (!ReadFloats(reinterpret_cast<float*>(out.data()), problem)) return false;
        for (T& v : out) adjust(v);
        return true;
    }
    AssignTo<T>(out);
    // Flipping component `width` flips none: the pass only tests the values.
    if (!MirrorInPlace(reinterpret_cast<float*>(out.data()), out.size() * width, width, width, 0.0f)) {
        problem = "holds a value that is not a finite number";
        return false;
    }
    for (T& v : out) adjust(v);
    return true;
}

// Float data is taken as it lies and mirrored in place on the pass that tests it.
template <class T>
bool AccessorView::ReadMirrored(std::vector<T>& out, std::string& problem, int flip, float offset, Vector3* lo, Vector3* hi,
                                bool* units) const {
    constexpr std::size_t width = sizeof(T) / sizeof(float);
    const auto c = static_cast<typename T::length_type>(flip);
    if (!first || componentType != TINYGLTF_COMPONENT_TYPE_FLOAT ||
        static_cast<std::size_t>(components) != width) {
        if (!ReadVectors(out, problem, [&](T& v) { v[c] = offset - v[c]; })) return false;
        if (units) *units = false;  // the caller checks every vector
        if constexpr (width == 3) {
            if (lo && hi && !out.empty()) {
                *lo = *hi = out[0];
                for (const T& v : out) {
                    *lo = glm::min(*lo, v);
                    *hi = glm::max(*hi, v);
                }
            }
        }
        return true;
    }
    AssignTo<T>(out);
    if (!MirrorInPlace(reinterpret_cast<float*>(out.data()), out.size() * width, width, static_cast<std::size_t>(flip), offset, lo, hi,
                       width == 3 ? units : nullptr)) {
        problem = "holds a value that is not a finite number";
        return false;
    }
    return true;
}

bool AccessorView::ReadIndices(std::vector<int>& out, std::string& problem) const {
    if (!first) {
        out.assign(count, 0);
    } else {
        switch (componentType) {
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: AssignTo<std::uint8_t>(out); break;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: AssignTo<std::uint16_t>(out); break;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: AssignTo<int>(out); break;
            default:
                problem = "expected unsigned integers, found component type " + std::to_string(componentType);
                return false;
        }
    }
    return true;
}

bool AccessorView::ReadUInts(std::uint32_t* out, std::string& problem) const {
    const std::size_t n = static_cast<std::size_t>(components);
    if (!first) {
        std::fill(out, out + count * n, 0u);
        return true;
    }
    const auto each = [&](auto convert, std::size_t size) {
        for (std::size_t i = 0; i < count; ++i) {
            const unsigned char* e = first + stride * i;
            for (std::size_t c = 0; c < n; ++c) out[i * n + c] = convert(e + c * size);
        }
    };
    switch (componentType) {
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: each([](const unsigned char* p) { return std::uint32_t{*p}; }, 1); return true;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
            each([](const unsigned char* p) {
                std::uint16_t u;
                std::memcpy(&u, p, 2);
                return std::uint32_t{u};
            }, 2);
            return true;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
            if (stride == n * 4) {
                std::memcpy(out, first, count * n * 4);
            } else {
                each([](const unsigned char* p) {
                    std::uint32_t u;
                    std::memcpy(&u, p, 4);
                    return u;
                }, 4);
            }
            return true;
        default:
            problem = "expected unsigned integers, found component type " + std::to_string(componentType);
            return false;
    }
}

Quaternion FileRotation(double x, double y, double z, double w) {
    // Mirroring x turns rotations about y and z the other way round.
    const Quaternion q(static_cast<float>(w), static_cast<float>(x), static_cast<float>(-y), static_cast<float>(-z));
    const float len = glm::length(q);
    return len > 0.0f && std::isfinite(len) ? q / len : Math::Identity();
}

Matrix4x4 NodeMatrix(const tinygltf::Node& node) {
    if (node.matrix.size() == 16) {
        Matrix4x4 m;
        for (int i = 0; i < 16; ++i) glm::value_ptr(m)[i] = static_cast<float>(node.matrix[static_cast<std::size_t>(i)]);
        return m;
    }
    Vector3 t(0.0f), s(1.0f);
    Quaternion r = Math::Identity();
    if (node.translation.size() == 3) t = Vector3(node.translation[0], node.translation[1], node.translation[2]);
    if (node.scale.size() == 3) s = Vector3(node.scale[0], node.scale[1], node.scale[2]);
    if (node.rotation.size() == 4) {
        r = glm::normalize(Quaternion(static_cast<float>(node.rotation[3]), static_cast<float>(node.rotation[0]),
                                      static_cast<float>(node.rotation[1]), static_cast<float>(node.rotation[2])));
    }
    return glm::translate(Matrix4x4(1.0f), t) * glm::mat4_cast(r) * glm::scale(Matrix4x4(1.0f), s);
}

// Undoes the URI escapes (%2E and the like) of a relative resource name.
std::string Decode(const std::string& uri) {
    std::string out;
    for (std::size_t i = 0; i < uri.size(); ++i) {
        if (uri[i] == '%' && i + 2 < uri.size() && std::isxdigit(static_cast<unsigned char>(uri[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(uri[i + 2]))) {
            out += static_cast<char>(std::stoi(uri.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += uri[i];
        }
    }
    return out;
}

// Mesh data of one primitive, already mirrored into engine space.
struct PrimitiveData {
    std::shared_ptr<Mesh> mesh;
    Bounds bounds;  // of the positions
    bool hasTangents = false;
};

class Reader {
public:
    /// `chunk`, when given, holds the bytes of buffer 0 in place of the reader's copy.
    Reader(const Model& model, std::string file, std::string baseDir, std::string root, const BufferBytes* chunk = nullptr)
        : model_(model), file_(std::move(file)), baseDir_(std::move(baseDir)), root_(std::move(root)) {
        for (const tinygltf::Buffer& b : model.buffers) buffers_.push_back({b.data.data(), b.data.size()});
        if (chunk && !buffers_.empty()) buffers_[0] = *chunk;
    }

    std::string error;

    bool Fail(const std::string& where, const std::string& what) {
        error = file_ + ": " + where + ": " + what;
        return false;
    }
    void Warn(const std::string& where, const std::string& what) { warnings_.push_back(file_ + ": " + where + ": " + what); }

    // Locates accessor `index` as `type`. A sparse accessor is made dense once: its base values
    // (or zeros) with the listed elements replaced, every part bounds-checked like a dense one.
    bool Locate(int index, int type, AccessorView& out, std::string& problem) {
        if (!LocateBase(model_, buffers_, index, type, out, problem)) return false;
        const Accessor& acc = model_.accessors[static_cast<std::size_t>(index)];
        if (!acc.sparse.isSparse) return true;
        auto [slot, fresh] = dense_.try_emplace(index);
        std::vector<unsigned char>& dense = slot->second;
        const std::size_t elementSize = static_cast<std::size_t>(out.components) *
                                        static_cast<std::size_t>(tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(out.componentType)));
        if (fresh) {
            const std::string where = "accessor " + std::to_string(index) + ": sparse: ";
            const auto fail = [&](const std::string& what) {
                dense_.erase(index);
                problem = where + what;
                return false;
            };
            const int count = acc.sparse.count;
            if (count < 1 || static_cast<std::size_t>(count) > out.count) {
                return fail("count " + std::to_string(count) + " is not between 1 and the accessor's " + std::to_string(out.count));
            }
            const int indexType = acc.sparse.indices.componentType;
            const int indexSize = indexType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE    ? 1
                                  : indexType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ? 2
                                  : indexType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT   ? 4
                                                                                        : 0;
            if (!indexSize) return fail("indices: expected unsigned integers, found component type " + std::to_string(indexType));
            const unsigned char* indices = nullptr;
            const unsigned char* values = nullptr;
            std::string part;
            const std::size_t n = static_cast<std::size_t>(count);
            if (!PackedRange(model_, buffers_, acc.sparse.indices.bufferView, acc.sparse.indices.byteOffset, static_cast<std::size_t>(indexSize), n,
                             indices, part)) {
                return fail("indices: " + part);
            }
            if (!PackedRange(model_, buffers_, acc.sparse.values.bufferView, acc.sparse.values.byteOffset, elementSize, n, values, part)) {
                return fail("values: " + part);
            }
            dense.assign(out.count * elementSize, 0);
            if (out.first) {
                for (std::size_t i = 0; i < out.count; ++i) std::memcpy(&dense[i * elementSize], out.first + out.stride * i, elementSize);
            }
            std::uint32_t previous = 0;
            for (std::size_t k = 0; k < n; ++k) {
                std::uint32_t at = 0;
                if (indexSize == 1) {
                    at = indices[k];
                } else if (indexSize == 2) {
                    std::uint16_t u;
                    std::memcpy(&u, indices + 2 * k, 2);
                    at = u;
                } else {
                    std::memcpy(&at, indices + 4 * k, 4);
                }
                if (at >= out.count) {
                    return fail("index " + std::to_string(at) + " is outside the accessor's " + std::to_string(out.count) + " elements");
                }
                if (k > 0 && at <= previous) return fail("indices must increase");
                previous = at;
                std::memcpy(&dense[at * elementSize], values + k * elementSize, elementSize);
            }
        }
        out.first = dense.data();
        out.stride = elementSize;
        return true;
    }

    bool ReadModel(GltfModel& out) {
        out.warnings.clear();
        if (!ReadNodes(out)) return false;
        if (!ReadMaterials(out)) return false;
        if (model_.meshes.empty() && model_.animations.empty()) return Fail("meshes", "the file has no meshes");
        if (!ReadMeshes(out)) return false;
        if (!ReadAnimations(out)) return false;
        WarnUnused();
        out.warnings = std::move(warnings_);
        return true;
    }

private:
    // ----- nodes -----

    bool ReadNodes(GltfModel& out) {
        const std::size_t count = model_.nodes.size();
        out.nodes.assign(count, GltfNode{});
        parentOf_.assign(count, -1);
        for (std::size_t i = 0; i < count; ++i) {
            for (int child : model_.nodes[i].children) {
                if (child < 0 || static_cast<std::size_t>(child) >= count) {
                    return Fail(Index("nodes", i) + ".children", "node " + std::to_string(child) + " does not exist");
                }
                if (parentOf_[static_cast<std::size_t>(child)] >= 0 || static_cast<std::size_t>(child) == i) {
                    return Fail(Index("nodes", static_cast<std::size_t>(child)), "has more than one parent");
                }
                parentOf_[static_cast<std::size_t>(child)] = static_cast<int>(i);
            }
        }
        for (std::size_t i = 0; i < count; ++i) {
            std::size_t steps = 0;
            for (int up = parentOf_[i]; up >= 0; up = parentOf_[static_cast<std::size_t>(up)]) {
                if (++steps > count) return Fail("nodes", "the node hierarchy has a cycle");
            }
        }
        for (std::size_t i = 0; i < count; ++i) {
            const tinygltf::Node& src = model_.nodes[i];
            GltfNode& node = out.nodes[i];
            node.name = src.name.empty() ? "Node" + std::to_string(i) : src.name;
            node.parent = parentOf_[i];
            node.children = src.children;
            if (src.mesh >= static_cast<int>(model_.meshes.size())) {
                return Fail(Index("nodes", i) + ".mesh", "mesh " + std::to_string(src.mesh) + " does not exist");
            }
            node.mesh = src.mesh;
            if (src.skin >= static_cast<int>(model_.skins.size())) {
                return Fail(Index("nodes", i) + ".skin", "skin " + std::to_string(src.skin) + " does not exist");
            }
            if (!Pose(src, node.localPosition, node.localRotation, node.localScale)) {
                return Fail(Index("nodes", i), "transform cannot be split into position, rotation and scale");
            }
            if (src.camera >= 0) Warn(Index("nodes", i) + " (" + node.name + ")", "its camera is not used");
        }
        const int scene = model_.defaultScene >= 0 ? model_.defaultScene : (model_.scenes.empty() ? -1 : 0);
        if (scene >= static_cast<int>(model_.scenes.size())) {
            return Fail("scene", "scene " + std::to_string(scene) + " does not exist");
        }
        if (scene >= 0) {
            for (int n : model_.scenes[static_cast<std::size_t>(scene)].nodes) {
                if (n < 0 || static_cast<std::size_t>(n) >= count) {
                    return Fail(Index("scenes", static_cast<std::size_t>(scene)) + ".nodes",
                                "node " + std::to_string(n) + " does not exist");
                }
                if (parentOf_[static_cast<std::size_t>(n)] >= 0) {
                    return Fail(Index("scenes", static_cast<std::size_t>(scene)) + ".nodes",
                                "node " + std::to_string(n) + " is not a root node");
                }
                if (std::find(out.roots.begin(), out.roots.end(), n) == out.roots.end()) out.roots.push_back(n);
            }
            for (std::size_t s = 0; s < model_.scenes.size(); ++s) {
                if (static_cast<int>(s) != scene) Warn(Index("scenes", s), "only the default scene is used");
            }
        } else {
            for (std::size_t i = 0; i < count; ++i)
                if (parentOf_[i] < 0) out.roots.push_back(static_cast<int>(i));
        }
        inScene_.assign(count, false);
        std::vector<int> stack(out.roots.begin(), out.roots.end());
        while (!stack.empty()) {
            const int n = stack.back();
            stack.pop_back();
            inScene_[static_cast<std::size_t>(n)] = true;
            for (int c : model_.nodes[static_cast<std::size_t>(n)].children) stack.push_back(c);
        }
        return true;
    }

    bool Pose(const tinygltf::Node& src, Vector3& position, Quaternion& rotation, Vector3& scale) {
        if (src.matrix.size() == 16) {
            const Matrix4x4 mirrored = kMirror * NodeMatrix(src) * kMirror;
            glm::vec3 skew;
            glm::vec4 perspective;
            if (!glm::decompose(mirrored, scale, rotation, position, skew, perspective)) return false;
            rotation = glm::normalize(rotation);
            return true;
        }
        if (src.translation.size() == 3) position = Vector3(-src.translation[0], src.translation[1], src.translation[2]);
        if (src.rotation.size() == 4) rotation = FileRotation(src.rotation[0], src.rotation[1], src.rotation[2], src.rotation[3]);
        if (src.scale.size() == 3) scale = Vector3(src.scale[0], src.scale[1], src.scale[2]);
        return std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z) &&
               std::isfinite(scale.x) && std::isfinite(scale.y) && std::isfinite(scale.z);
    }

    // ----- materials and textures -----

    // Resolves a relative resource name of the file against its folder, refusing anything that
    // lands outside the asset root.
    bool Resource(const std::string& where, const std::string& uri, std::string& file) {
        const std::string decoded = Decode(uri);
        const fs::path relative(decoded);
        if (decoded.empty() || relative.is_absolute() || decoded.find(':') != std::string::npos) {
            return Fail(where, "\"" + uri + "\" must be a path relative to the model's folder");
        }
        const fs::path full = (fs::path(baseDir_) / relative).lexically_normal();
        if (!Inside(full, root_)) return Fail(where, "\"" + uri + "\" lies outside the asset folder");
        file = full.string();
        return true;
    }

public:
    // True when `path` lies in `root` once both are made absolute and lexically normal, and no
    // symbolic link inside the root leads out of it.
    static bool Inside(const fs::path& path, const std::string& root) {
        std::error_code ec;
        const fs::path base = fs::weakly_canonical(fs::absolute(root, ec), ec);
        const fs::path target = fs::weakly_canonical(fs::absolute(path, ec), ec);
        if (ec) return false;
        auto b = base.begin(), t = target.begin();
        for (; b != base.end(); ++b, ++t) {
            if (b->empty() && std::next(b) == base.end()) break;  // a trailing separator
            if (t == target.end() || *b != *t) return false;
        }
        return true;
    }

private:
    bool ImageBytes(std::size_t index, std::vector<std::uint8_t>& bytes) {
        const tinygltf::Image& image = model_.images[index];
        const std::string where = Index("images", index);
        if (image.bufferView >= 0) {
            if (image.bufferView >= static_cast<int>(model_.bufferViews.size())) {
                return Fail(where, "buffer view " + std::to_string(image.bufferView) + " does not exist");
            }
            const tinygltf::BufferView& view = model_.bufferViews[static_cast<std::size_t>(image.bufferView)];
            if (view.buffer < 0 || view.buffer >= static_cast<int>(buffers_.size())) {
                return Fail(where, "buffer " + std::to_string(view.buffer) + " does not exist");
            }
            const BufferBytes& data = buffers_[static_cast<std::size_t>(view.buffer)];
            if (view.byteOffset > data.size || view.byteLength > data.size - view.byteOffset) {
                return Fail(where, "reads past the end of its buffer view or buffer");
            }
            bytes.assign(data.data + view.byteOffset, data.data + view.byteOffset + view.byteLength);
            return true;
        }
        if (!image.image.empty()) {  // a data URI, decoded by the reader
            bytes.assign(image.image.begin(), image.image.end());
            return true;
        }
        std::string file;
        if (!Resource(where + ".uri", image.uri, file)) return false;
        std::ifstream in(file, std::ios::binary);
        if (!in) return Fail(where + ".uri", "\"" + image.uri + "\" cannot be read");
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return true;
    }

    bool TextureOf(int index, const std::string& where, std::shared_ptr<Texture2D>& out) {
        if (index < 0 || index >= static_cast<int>(model_.textures.size())) {
            return Fail(where, "texture " + std::to_string(index) + " does not exist");
        }
        const tinygltf::Texture& tex = model_.textures[static_cast<std::size_t>(index)];
        if (tex.source < 0 || tex.source >= static_cast<int>(model_.images.size())) {
            return Fail(Index("textures", static_cast<std::size_t>(index)), "image " + std::to_string(tex.source) + " does not exist");
        }
        auto& decoded = images_[tex.source];
        if (!decoded) {
            std::vector<std::uint8_t> bytes;
            if (!ImageBytes(static_cast<std::size_t>(tex.source), bytes)) return false;
            auto texture = std::make_shared<Texture2D>();
            std::string problem;
            const std::string what = file_ + ": " + Index("images", static_cast<std::size_t>(tex.source));
            if (!texture->LoadImage(bytes, what, problem)) {
                error = problem;
                return false;
            }
            const tinygltf::Image& image = model_.images[static_cast<std::size_t>(tex.source)];
            texture->name = image.name.empty() ? "Image" + std::to_string(tex.source) : image.name;
            decoded = texture;
        }
        out = decoded;
        if (tex.sampler >= 0 && tex.sampler < static_cast<int>(model_.samplers.size())) {
            // One texture object per image: the first sampler that uses it decides.
            const tinygltf::Sampler& s = model_.samplers[static_cast<std::size_t>(tex.sampler)];
            if (s.magFilter == TINYGLTF_TEXTURE_FILTER_NEAREST) out->filterMode = FilterMode::Point;
            out->wrapMode = s.wrapS == TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE ? TextureWrapMode::Clamp : TextureWrapMode::Repeat;
        } else {
            out->wrapMode = TextureWrapMode::Repeat;
        }
        return true;
    }

    bool ReadMaterials(GltfModel& out) {
        for (std::size_t i = 0; i < model_.materials.size(); ++i) {
            const tinygltf::Material& src = model_.materials[i];
            const std::string where = Index("materials", i);
            auto m = std::make_shared<Material>("Lit");
            m->name = src.name.empty() ? "Material" + std::to_string(i) : src.name;
            const auto& f = src.pbrMetallicRoughness.baseColorFactor;
            if (f.size() == 4) m->SetColor(Color(f[0], f[1], f[2], f[3]));
            if (src.emissiveFactor.size() == 3 && (src.emissiveFactor[0] > 0 || src.emissiveFactor[1] > 0 || src.emissiveFactor[2] > 0)) {
                m->ShaderParameters::SetColor("_EmissionColor", Color(src.emissiveFactor[0], src.emissiveFactor[1], src.emissiveFactor[2], 1.0));
            }
            const tinygltf::TextureInfo& base = src.pbrMetallicRoughness.baseColorTexture;
            if (base.index >= 0) {
                std::shared_ptr<Texture2D> texture;
                if (!TextureOf(base.index, where + ".pbrMetallicRoughness.baseColorTexture", texture)) return false;
                m->SetMainTexture(texture);
                if (base.texCoord == 1) {
                    m->SetInt("_MainTexUV", 1);
                } else if (base.texCoord != 0) {
                    Warn(where + ".pbrMetallicRoughness.baseColorTexture",
                         "texture coordinate set " + std::to_string(base.texCoord) + " is not used (sets 0 and 1 are)");
                }
            }
            if (src.alphaMode == "BLEND") {
                m->renderQueue = Material::kTransparentQueue;
            } else if (src.alphaMode == "MASK") {
                m->SetFloat("_Cutoff", static_cast<float>(src.alphaCutoff));
            }
            m->SetInt("_Cull", src.doubleSided ? 0 : 2);
            const auto unused = [&](const tinygltf::TextureInfo& t, const char* name) {
                if (t.index >= 0) Warn(where + " (" + m->name + ")", std::string(name) + " is not used");
            };
            unused(src.pbrMetallicRoughness.metallicRoughnessTexture, "the metallic-roughness texture");
            if (src.normalTexture.index >= 0) Warn(where + " (" + m->name + ")", "the normal texture is not used");
            if (src.occlusionTexture.index >= 0) Warn(where + " (" + m->name + ")", "the occlusion texture is not used");
            unused(src.emissiveTexture, "the emissive texture");
            out.materials.push_back(std::move(m));
        }
        return true;
    }

    // ----- meshes -----

    // One primitive's attributes by name, each located as an accessor and read; a refusal is
    // reported at `where`.attributes.NAME with the accessor's index.
    class Attributes {
    public:
        Attributes(Reader& reader, const tinygltf::Primitive& prim, std::string where)
            : reader_(reader), prim_(prim), where_(std::move(where)) {}

        const std::string& where() const { return where_; }
        /// Accessor of attribute `name`, or -1 when the primitive has none.
        int IndexOf(const std::string& name) const {
            auto it = prim_.attributes.find(name);
            return it == prim_.attributes.end() ? -1 : it->second;
        }
        bool Has(const std::string& name) const { return IndexOf(name) >= 0; }

        /// Locates attribute `name` as `type` and checks it has `expected` elements (unless SIZE_MAX).
        bool Locate(const std::string& name, int type, AccessorView& range, std::size_t expected) {
            if (!reader_.Locate(IndexOf(name), type, range, problem_)) return Fail(name, problem_);
            if (expected != SIZE_MAX && range.count != expected) {
                return Fail(name, "has " + std::to_string(range.count) + " elements, POSITION has " + std::to_string(expected));
            }
            return true;
        }
        bool Floats(const std::string& name, const AccessorView& range, float* dst) {
            return range.ReadFloats(dst, problem_) || FailRead(name);
        }
        bool UInts(const std::string& name, const AccessorView& range, std::uint32_t* dst) {
            return range.ReadUInts(dst, problem_) || FailRead(name);
        }
        template <class T, class Adjust>
        bool Vectors(const std::string& name, const AccessorView& range, std::vector<T>& dst, Adjust adjust) {
            return range.ReadVectors(dst, problem_, adjust) || FailRead(name);
        }
        template <class T>
        bool Mirrored(const std::string& name, const AccessorView& range, std::vector<T>& dst, int flip, float offset,
                      Vector3* lo = nullptr, Vector3* hi = nullptr, bool* units = nullptr) {
            return range.ReadMirrored(dst, problem_, flip, offset, lo, hi, units) || FailRead(name);
        }
        bool Fail(const std::string& name, const std::string& what) { return reader_.Fail(where_ + ".attributes." + name, what); }

    private:
        bool FailRead(const std::string& name) { return Fail(name, "accessor " + std::to_string(IndexOf(name)) + ": " + problem_); }

        Reader& reader_;
        const tinygltf::Primitive& prim_;
        std::string where_;
        std::string problem_;
    };

    bool ReadPrimitive(int meshIndex, int primIndex, PrimitiveData& out) {
        const tinygltf::Mesh& src = model_.meshes[static_cast<std::size_t>(meshIndex)];
        const tinygltf::Primitive& prim = src.primitives[static_cast<std::size_t>(primIndex)];
        Attributes attributes(*this, prim,
                              Index("meshes", static_cast<std::size_t>(meshIndex)) + Index(".primitives", static_cast<std::size_t>(primIndex)));
        const std::string& where = attributes.where();
        if (prim.mode != -1 && prim.mode != TINYGLTF_MODE_TRIANGLES &&
            prim.mode != TINYGLTF_MODE_TRIANGLE_STRIP && prim.mode != TINYGLTF_MODE_TRIANGLE_FAN) {
            return Fail(where, "mode " + std::to_string(prim.mode) + " is not triangles (points and lines are not supported)");
        }
        WarnUnusedParts(src, prim, where);
        if (!attributes.Has("POSITION")) return Fail(where, "has no POSITION attribute");

        auto mesh = std::make_shared<Mesh>();
        if (!ReadPositions(attributes, *mesh, out.bounds)) return false;
        const std::size_t n = mesh->vertices().size();
        const bool hasNormals = attributes.Has("NORMAL");
        if (hasNormals && !ReadNormals(attributes, n, *mesh)) return false;
        if (attributes.Has("TANGENT")) {
            if (!ReadTangents(attributes, n, *mesh)) return false;
            out.hasTangents = true;
        }
        if (!ReadUVs(attributes, n, *mesh)) return false;
        if (attributes.Has("COLOR_0") && !ReadColors(attributes, n, *mesh)) return false;
        if (attributes.Has("JOINTS_0") || attributes.Has("WEIGHTS_0")) {
            if (!attributes.Has("JOINTS_0") || !attributes.Has("WEIGHTS_0")) {
                return Fail(where, "has only one of JOINTS_0 and WEIGHTS_0");
            }
            if (!ReadBoneWeights(attributes, n, *mesh)) return false;
        }
        if (!ReadTriangles(prim, where, n, *mesh)) return false;
        if (!hasNormals) mesh->RecalculateNormals();
        out.mesh = std::move(mesh);
        return true;
    }

    // Warns of the attributes and shape keys a primitive brings that nothing here draws.
    void WarnUnusedParts(const tinygltf::Mesh& src, const tinygltf::Primitive& prim, const std::string& where) {
        for (const auto& [name, accessor] : prim.attributes) {
            const bool known = name == "POSITION" || name == "NORMAL" || name == "TANGENT" || name == "COLOR_0" ||
                               name == "JOINTS_0" || name == "WEIGHTS_0" ||
                               (name.rfind("TEXCOORD_", 0) == 0 && name.size() == 10 && name[9] >= '0' &&
                                name[9] < '0' + Mesh::kUVChannels);
            if (!known) Warn(where, "attribute " + name + " is not used");
        }
        if (!prim.targets.empty()) {
            Warn(where + " (" + src.name + ")", "shape keys are not used (" + std::to_string(prim.targets.size()) + ")");
        }
    }

    // Positions with x mirrored, their box found on the same pass.
    bool ReadPositions(Attributes& attributes, Mesh& mesh, Bounds& bounds) {
        AccessorView range;
        if (!attributes.Locate("POSITION", TINYGLTF_TYPE_VEC3, range, SIZE_MAX)) return false;
        std::vector<Vector3> positions;
        Vector3 lo(0.0f), hi(0.0f);
        if (!attributes.Mirrored("POSITION", range, positions, 0, 0.0f, &lo, &hi)) return false;
        if (range.count > 0) bounds.SetMinMax(lo, hi);
        mesh.SetVertices(std::move(positions));
        return true;
    }

    // Normals mirrored; only when one is not of unit length are they looked at again.
    bool ReadNormals(Attributes& attributes, std::size_t n, Mesh& mesh) {
        AccessorView range;
        if (!attributes.Locate("NORMAL", TINYGLTF_TYPE_VEC3, range, n)) return false;
        std::vector<Vector3> normals;
        bool units = false;
        if (!attributes.Mirrored("NORMAL", range, normals, 0, 0.0f, nullptr, nullptr, &units)) return false;
        if (!units) {
            for (Vector3& v : normals) {
                const float len2 = glm::dot(v, v);
                if (std::abs(len2 - 1.0f) > 1e-4f) v = Math::Normalize(v);
            }
        }
        mesh.SetNormals(std::move(normals));
        return true;
    }

    bool ReadTangents(Attributes& attributes, std::size_t n, Mesh& mesh) {
        AccessorView range;
        if (!attributes.Locate("TANGENT", TINYGLTF_TYPE_VEC4, range, n)) return false;
        std::vector<Vector4> tangents;
        if (!attributes.Vectors("TANGENT", range, tangents, [](Vector4& t) { t = Vector4(-t.x, t.y, t.z, t.w < 0.0f ? 1.0f : -1.0f); })) {
            return false;
        }
        mesh.SetTangents(std::move(tangents));
        return true;
    }

    // Texture coordinates with v counted from the bottom, every channel the mesh holds.
    bool ReadUVs(Attributes& attributes, std::size_t n, Mesh& mesh) {
        for (int c = 0; c < Mesh::kUVChannels; ++c) {
            const std::string name = "TEXCOORD_" + std::to_string(c);
            if (!attributes.Has(name)) continue;
            AccessorView range;
            if (!attributes.Locate(name, TINYGLTF_TYPE_VEC2, range, n)) return false;
            std::vector<Vector2> uv;
            if (!attributes.Mirrored(name, range, uv, 1, 1.0f)) return false;
            mesh.SetUVs(c, std::move(uv));
        }
        return true;
    }

    // Vertex colours, RGB ones made opaque.
    bool ReadColors(Attributes& attributes, std::size_t n, Mesh& mesh) {
        const int acc = attributes.IndexOf("COLOR_0");
        const bool rgb = acc < static_cast<int>(model_.accessors.size()) && model_.accessors[static_cast<std::size_t>(acc)].type == TINYGLTF_TYPE_VEC3;
        AccessorView range;
        if (!attributes.Locate("COLOR_0", rgb ? TINYGLTF_TYPE_VEC3 : TINYGLTF_TYPE_VEC4, range, n)) return false;
        std::vector<float> values(n * (rgb ? 3 : 4));
        if (!attributes.Floats("COLOR_0", range, values.data())) return false;
        std::vector<Color> colors(n);
        for (std::size_t i = 0; i < n; ++i) {
            colors[i] = rgb ? Color(values[i * 3], values[i * 3 + 1], values[i * 3 + 2], 1.0f)
                            : Color(values[i * 4], values[i * 4 + 1], values[i * 4 + 2], values[i * 4 + 3]);
        }
        mesh.SetColors(std::move(colors));
        return true;
    }

    // Four bones a vertex, with weights made non-negative and summing to one.
    bool ReadBoneWeights(Attributes& attributes, std::size_t n, Mesh& mesh) {
        AccessorView range;
        if (!attributes.Locate("JOINTS_0", TINYGLTF_TYPE_VEC4, range, n)) return false;
        std::vector<std::uint32_t> joints(n * 4);
        if (!attributes.UInts("JOINTS_0", range, joints.data())) return false;
        if (!attributes.Locate("WEIGHTS_0", TINYGLTF_TYPE_VEC4, range, n)) return false;
        std::vector<float> values(n * 4);
        if (!attributes.Floats("WEIGHTS_0", range, values.data())) return false;
        std::vector<BoneWeight> weights(n);
        for (std::size_t i = 0; i < n; ++i) {
            BoneWeight& w = weights[i];
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                const std::uint32_t j = joints[i * 4 + static_cast<std::size_t>(k)];
                if (j > 65535) return attributes.Fail("JOINTS_0", "joint index " + std::to_string(j) + " is too large");
                w.bones[k] = static_cast<int>(j);
                w.weights[k] = std::max(0.0f, values[i * 4 + static_cast<std::size_t>(k)]);
                sum += w.weights[k];
            }
            if (sum > 0.0f) {
                w.weights /= sum;
            } else {
                w.weights = glm::vec4(1.0f, 0.0f, 0.0f, 0.0f);  // unweighted: follow the first bone
            }
        }
        mesh.SetBoneWeights(std::move(weights));
        return true;
    }

    // The primitive's triangles (its vertices in order when it has no index list), turned round
    // by the mirror into engine space, strips and fans made lists; every corner is checked
    // against the mesh's `vertices`.
    bool ReadTriangles(const tinygltf::Primitive& prim, const std::string& where, std::size_t vertices, Mesh& mesh) {
        std::vector<int> corners;
        if (prim.indices >= 0) {
            std::string problem;
            AccessorView range;
            if (!Locate(prim.indices, TINYGLTF_TYPE_SCALAR, range, problem)) return Fail(where + ".indices", problem);
            const bool list = prim.mode == -1 || prim.mode == TINYGLTF_MODE_TRIANGLES;
            if (list && range.first && range.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT && range.stride == 4) {
                return TakePackedTriangles(range, where, vertices, mesh);
            }
            if (!range.ReadIndices(corners, problem)) {
                return Fail(where + ".indices", "accessor " + std::to_string(prim.indices) + ": " + problem);
            }
        } else {
            corners.resize(vertices);
            for (std::size_t i = 0; i < vertices; ++i) corners[i] = static_cast<int>(i);
        }
        if (prim.mode == TINYGLTF_MODE_TRIANGLE_STRIP || prim.mode == TINYGLTF_MODE_TRIANGLE_FAN) {
            corners = TurnedList(prim.mode, corners);
        } else {
            const std::size_t m = corners.size();
            if (m % 3 != 0) return Fail(where + ".indices", "count " + std::to_string(m) + " is not a multiple of 3");
            int* t = corners.data();
            for (std::size_t i = 0; i < m; i += 3) std::swap(t[i + 1], t[i + 2]);
        }
        // The mesh checks every corner as it takes them and leaves a refused list as it was; only
        // a refusal needs the culprit found.
        if (!mesh.SetTriangles(std::move(corners))) {
            std::uint32_t bad = 0;
            for (int i : corners) bad = std::max(bad, static_cast<std::uint32_t>(i));  // stored unsigned
            return Fail(where + ".indices", "index " + std::to_string(bad) + " is outside the " + std::to_string(vertices) + " vertices");
        }
        return true;
    }

    // The usual large case, a packed list of 32-bit triangles, in one pass: copied, turned round
    // and its largest index found together.
    bool TakePackedTriangles(const AccessorView& range, const std::string& where, std::size_t vertices, Mesh& mesh) {
        if (range.count % 3 != 0) {
            return Fail(where + ".indices", "count " + std::to_string(range.count) + " is not a multiple of 3");
        }
        std::vector<int> corners(range.count);
        const std::uint32_t largest = CopyTurned(range.first, range.count, corners.data());
        if (!mesh.SetCheckedTriangles(std::move(corners), largest)) {
            return Fail(where + ".indices", "index " + std::to_string(largest) + " is outside the " + std::to_string(vertices) + " vertices");
        }
        return true;
    }

    bool ReadMesh(int meshIndex, std::shared_ptr<Mesh>& out, std::vector<int>& materials) {
        const tinygltf::Mesh& src = model_.meshes[static_cast<std::size_t>(meshIndex)];
        if (src.primitives.empty()) return Fail(Index("meshes", static_cast<std::size_t>(meshIndex)), "has no primitives");
        std::vector<CombineInstance> parts;
        Bounds firstBounds;
        bool allTangents = true, anyTangents = false;
        for (std::size_t p = 0; p < src.primitives.size(); ++p) {
            PrimitiveData data;
            if (!ReadPrimitive(meshIndex, static_cast<int>(p), data)) return false;
            allTangents &= data.hasTangents;
            anyTangents |= data.hasTangents;
            parts.push_back({data.mesh, 0, Matrix4x4(1.0f)});
            if (p == 0) firstBounds = data.bounds;
            const int material = src.primitives[p].material;
            if (material >= static_cast<int>(model_.materials.size())) {
                return Fail(Index("meshes", static_cast<std::size_t>(meshIndex)) + Index(".primitives", p) + ".material",
                            "material " + std::to_string(material) + " does not exist");
            }
            materials.push_back(material);
        }
        // Tangents are only worth their cost to a normal-mapped material, and none of ours is:
        // the file's own are kept and none are made up, except for the primitives beside ones
        // that bring theirs (a half-filled list would point nowhere).
        if (anyTangents && !allTangents) {
            for (CombineInstance& part : parts)
                if (part.mesh->tangents().empty()) part.mesh->RecalculateTangents();
        }
        std::shared_ptr<Mesh> mesh;
        if (parts.size() == 1) {
            mesh = std::move(parts.front().mesh);
            mesh->SetBounds(firstBounds);
        } else {
            mesh = std::make_shared<Mesh>();
            mesh->CombineMeshes(parts, false, false);  // bounds included
        }
        mesh->name = src.name;
        out = std::move(mesh);
        return true;
    }

    // Builds the skeleton of skin `skinIndex` with parents first; `order[j]` is the new bone
    // index of the skin's joint j.
    bool ReadSkin(int skinIndex, Skeleton& skeleton, GltfSkin& bones, std::vector<int>& order,
                  std::vector<Matrix4x4>& bindposes) {
        const tinygltf::Skin& skin = model_.skins[static_cast<std::size_t>(skinIndex)];
        const std::string where = Index("skins", static_cast<std::size_t>(skinIndex));
        const std::size_t jointCount = skin.joints.size();
        if (jointCount == 0) return Fail(where, "has no joints");
        std::vector<int> jointOfNode;
        if (!IndexJoints(skin, where, jointOfNode)) return false;
        const JointTree tree = TreeOf(skin, jointOfNode);
        order = ParentsFirst(tree.parent);
        std::vector<Matrix4x4> inverseBind;
        if (!ReadInverseBinds(skin, where, inverseBind)) return false;

        skeleton.bones.assign(jointCount, SkeletonBone{});
        bones.bones.assign(jointCount, -1);
        bindposes.assign(jointCount, Matrix4x4(1.0f));
        for (std::size_t j = 0; j < jointCount; ++j) {
            const int node = skin.joints[j];
            const std::size_t b = static_cast<std::size_t>(order[j]);
            SkeletonBone& bone = skeleton.bones[b];
            bones.bones[b] = node;
            const tinygltf::Node& src = model_.nodes[static_cast<std::size_t>(node)];
            bone.name = src.name.empty() ? "Bone" + std::to_string(j) : src.name;
            bone.parent = tree.parent[j] >= 0 ? order[static_cast<std::size_t>(tree.parent[j])] : -1;
            if (!PoseBone(node, tree, j, bone)) return false;
            bindposes[b] = kMirror * inverseBind[j] * kMirror;
        }
        return true;
    }

    // Checks that every joint of `skin` is a node listed once; `jointOfNode[node]` is its joint, or -1.
    bool IndexJoints(const tinygltf::Skin& skin, const std::string& where, std::vector<int>& jointOfNode) {
        const std::size_t nodeCount = model_.nodes.size();
        jointOfNode.assign(nodeCount, -1);
        for (std::size_t j = 0; j < skin.joints.size(); ++j) {
            const int node = skin.joints[j];
            if (node < 0 || static_cast<std::size_t>(node) >= nodeCount) {
                return Fail(where + ".joints", "node " + std::to_string(node) + " does not exist");
            }
            if (jointOfNode[static_cast<std::size_t>(node)] >= 0) {
                return Fail(where + ".joints", "node " + std::to_string(node) + " is listed twice");
            }
            jointOfNode[static_cast<std::size_t>(node)] = static_cast<int>(j);
        }
        return true;
    }

    // A skin's joints as a tree of their own, the nodes between two joints folded into the lower one.
    struct JointTree {
        std::vector<int> parent;         // nearest joint above each joint, or -1
        std::vector<Matrix4x4> local;    // transform from that joint (or the root) to this one, in file space
        std::vector<bool> composite;     // other nodes lie in between, so `local` is a product
    };

    JointTree TreeOf(const tinygltf::Skin& skin, const std::vector<int>& jointOfNode) const {
        const std::size_t jointCount = skin.joints.size();
        JointTree tree{std::vector<int>(jointCount, -1), std::vector<Matrix4x4>(jointCount), std::vector<bool>(jointCount, false)};
        for (std::size_t j = 0; j < jointCount; ++j) {
            const int node = skin.joints[j];
            Matrix4x4 m = NodeMatrix(model_.nodes[static_cast<std::size_t>(node)]);
            for (int up = parentOf_[static_cast<std::size_t>(node)]; up >= 0; up = parentOf_[static_cast<std::size_t>(up)]) {
                if (jointOfNode[static_cast<std::size_t>(up)] >= 0) {
                    tree.parent[j] = jointOfNode[static_cast<std::size_t>(up)];
                    break;
                }
                m = NodeMatrix(model_.nodes[static_cast<std::size_t>(up)]) * m;
                tree.composite[j] = true;
            }
            tree.local[j] = m;
        }
        return tree;
    }

    // Bone index of each joint with parents first: depth-first from each root joint, in joint order.
    static std::vector<int> ParentsFirst(const std::vector<int>& parent) {
        const std::size_t jointCount = parent.size();
        std::vector<int> order(jointCount, -1);
        std::vector<std::vector<int>> children(jointCount);
        for (std::size_t j = 0; j < jointCount; ++j) {
            if (parent[j] >= 0) children[static_cast<std::size_t>(parent[j])].push_back(static_cast<int>(j));
        }
        std::vector<int> stack;
        for (std::size_t j = jointCount; j-- > 0;) {
            if (parent[j] < 0) stack.push_back(static_cast<int>(j));
        }
        int next = 0;
        while (!stack.empty()) {
            const int j = stack.back();
            stack.pop_back();
            order[static_cast<std::size_t>(j)] = next++;
            const auto& kids = children[static_cast<std::size_t>(j)];
            for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
        }
        return order;
    }

    // One inverse bind matrix a joint, identities when the skin brings none.
    bool ReadInverseBinds(const tinygltf::Skin& skin, const std::string& where, std::vector<Matrix4x4>& inverseBind) {
        const std::size_t jointCount = skin.joints.size();
        inverseBind.assign(jointCount, Matrix4x4(1.0f));
        if (skin.inverseBindMatrices < 0) return true;
        std::string problem;
        AccessorView range;
        if (!Locate(skin.inverseBindMatrices, TINYGLTF_TYPE_MAT4, range, problem)) {
            return Fail(where + ".inverseBindMatrices", problem);
        }
        if (range.count < jointCount) {
            return Fail(where + ".inverseBindMatrices", "has fewer matrices than the " + std::to_string(jointCount) + " joints");
        }
        std::vector<float> values(range.count * 16);
        if (!range.ReadFloats(values.data(), problem)) return Fail(where + ".inverseBindMatrices", problem);
        for (std::size_t j = 0; j < jointCount; ++j) std::memcpy(glm::value_ptr(inverseBind[j]), &values[j * 16], 64);
        return true;
    }

    // The local pose of joint `j` (node `node`) in engine space: the node's own position, rotation
    // and scale when it has them, else its transform (folded with any nodes above it) split up.
    bool PoseBone(int node, const JointTree& tree, std::size_t j, SkeletonBone& bone) {
        const tinygltf::Node& src = model_.nodes[static_cast<std::size_t>(node)];
        if (!tree.composite[j] && src.matrix.size() != 16) {
            if (!Pose(src, bone.localPosition, bone.localRotation, bone.localScale)) {
                return Fail(Index("nodes", static_cast<std::size_t>(node)), "transform is not finite");
            }
            return true;
        }
        const Matrix4x4 mirrored = kMirror * tree.local[j] * kMirror;
        glm::vec3 skew;
        glm::vec4 perspective;
        Quaternion rotation;
        if (!glm::decompose(mirrored, bone.localScale, rotation, bone.localPosition, skew, perspective)) {
            return Fail(Index("nodes", static_cast<std::size_t>(node)), "transform cannot be split into position, rotation and scale");
        }
        bone.localRotation = glm::normalize(rotation);
        return true;
    }

    // First node that shows mesh `meshIndex` with a skin, or -1.
    int SkinOfMesh(int meshIndex) const {
        for (const auto& node : model_.nodes) {
            if (node.mesh == meshIndex && node.skin >= 0 && node.skin < static_cast<int>(model_.skins.size())) return node.skin;
        }
        return -1;
    }

    bool ReadMeshes(GltfModel& out) {
        std::map<int, int> skinSlot;  // file skin -> index into out.skins
        std::vector<std::vector<int>> orders;
        std::vector<std::vector<Matrix4x4>> poses;
        std::vector<Skeleton> skeletons;
        for (std::size_t i = 0; i < model_.meshes.size(); ++i) {
            std::shared_ptr<Mesh> mesh;
            std::vector<int> materials;
            if (!ReadMesh(static_cast<int>(i), mesh, materials)) return false;
            if (mesh->name.empty()) {
                mesh->name = fs::path(file_).stem().string() + (i > 0 ? "_" + std::to_string(i) : "");
            }
            const int skin = SkinOfMesh(static_cast<int>(i));
            if (skin >= 0 && !mesh->boneWeights().empty()) {
                auto [slot, fresh] = skinSlot.emplace(skin, static_cast<int>(out.skins.size()));
                if (fresh) {
                    out.skins.emplace_back();
                    orders.emplace_back();
                    poses.emplace_back();
                    skeletons.emplace_back();
                    if (!ReadSkin(skin, skeletons.back(), out.skins.back(), orders.back(), poses.back())) return false;
                }
                const auto s = static_cast<std::size_t>(slot->second);
                std::vector<BoneWeight> weights = mesh->boneWeights();
                for (BoneWeight& w : weights) {
                    for (int k = 0; k < 4; ++k) {
                        if (w.bones[k] >= static_cast<int>(orders[s].size())) {
                            return Fail(Index("meshes", i), "joint index " + std::to_string(w.bones[k]) + " is outside the " +
                                                                std::to_string(orders[s].size()) + " joints of skin " + std::to_string(skin));
                        }
                        w.bones[k] = orders[s][static_cast<std::size_t>(w.bones[k])];
                    }
                }
                mesh->SetBoneWeights(std::move(weights));
                mesh->SetBindposes(poses[s]);
                if (out.skeleton.empty()) out.skeleton = skeletons[s];
                for (GltfNode& node : out.nodes)
                    if (node.mesh == static_cast<int>(i)) node.skin = slot->second;
            }
            out.meshes.push_back(std::move(mesh));
            out.meshMaterials.push_back(std::move(materials));
        }
        for (std::size_t i = 0; i < model_.nodes.size(); ++i) {
            const tinygltf::Node& node = model_.nodes[i];
            if (node.skin >= 0 && (node.mesh < 0 || out.nodes[i].skin < 0)) {
                Warn(Index("nodes", i) + " (" + out.nodes[i].name + ")", "its skin is not used (the mesh has no weights)");
            }
        }
        return true;
    }

    // ----- animations -----

    bool ReadAnimations(GltfModel& out) {
        for (std::size_t a = 0; a < model_.animations.size(); ++a) {
            const tinygltf::Animation& src = model_.animations[a];
            const std::string where = Index("animations", a);
            auto clip = std::make_shared<AnimationClip>();
            clip->name = src.name.empty() ? "Animation" + std::to_string(a) : src.name;
            clip->length = 0.0f;
            clip->wrap = AnimationClip::Wrap::Loop;
            std::map<int, std::size_t> curveOf;  // node -> index into clip->curves
            for (std::size_t c = 0; c < src.channels.size(); ++c) {
                const tinygltf::AnimationChannel& ch = src.channels[c];
                const std::string at = where + Index(".channels", c);
                if (ch.target_node < 0 || ch.target_node >= static_cast<int>(out.nodes.size())) {
                    return Fail(at + ".target.node", "node " + std::to_string(ch.target_node) + " does not exist");
                }
                if (ch.sampler < 0 || ch.sampler >= static_cast<int>(src.samplers.size())) {
                    return Fail(at + ".sampler", "sampler " + std::to_string(ch.sampler) + " does not exist");
                }
                if (ch.target_path == "weights") {
                    Warn(at, "shape key weights are not used");
                    continue;
                }
                if (ch.target_path != "translation" && ch.target_path != "rotation" && ch.target_path != "scale") {
                    Warn(at, "target path \"" + ch.target_path + "\" is not used");
                    continue;
                }
                if (!inScene_[static_cast<std::size_t>(ch.target_node)]) {
                    Warn(at, "node " + std::to_string(ch.target_node) + " is outside the default scene; the channel is not used");
                    continue;
                }
                auto [slot, fresh] = curveOf.emplace(ch.target_node, clip->curves.size());
                if (fresh) {
                    clip->curves.emplace_back();
                    clip->curves.back().path = out.NodePath(ch.target_node);
                }
                BoneCurve& curve = clip->curves[slot->second];
                const std::string samplerAt = where + Index(".samplers", static_cast<std::size_t>(ch.sampler));
                if (!ReadChannel(src.samplers[static_cast<std::size_t>(ch.sampler)], ch.target_path, samplerAt, curve,
                                 clip->length)) {
                    return false;
                }
            }
            out.clips.push_back(std::move(clip));
        }
        return true;
    }

    bool ReadChannel(const tinygltf::AnimationSampler& s, const std::string& target, const std::string& where,
                     BoneCurve& curve, float& length) {
        Interpolation mode = Interpolation::Linear;
        if (s.interpolation == "STEP") mode = Interpolation::Step;
        else if (s.interpolation == "CUBICSPLINE") mode = Interpolation::CubicSpline;
        else if (!s.interpolation.empty() && s.interpolation != "LINEAR")
            return Fail(where + ".interpolation", "\"" + s.interpolation + "\" is not LINEAR, STEP or CUBICSPLINE");

        std::string problem;
        AccessorView range;
        if (!Locate(s.input, TINYGLTF_TYPE_SCALAR, range, problem)) return Fail(where + ".input", problem);
        std::vector<float> times(range.count);
        if (!range.ReadFloats(times.data(), problem)) return Fail(where + ".input", problem);
        if (times.empty()) return Fail(where + ".input", "has no key times");
        for (std::size_t i = 0; i < times.size(); ++i) {
            if (times[i] < 0.0f || (i > 0 && times[i] < times[i - 1])) {
                return Fail(where + ".input", "key times must be zero or more and in increasing order");
            }
        }
        const bool rotation = target == "rotation";
        const int type = rotation ? TINYGLTF_TYPE_VEC4 : TINYGLTF_TYPE_VEC3;
        if (!Locate(s.output, type, range, problem)) return Fail(where + ".output", problem);
        const std::size_t perKey = mode == Interpolation::CubicSpline ? 3 : 1;
        if (range.count != times.size() * perKey) {
            return Fail(where + ".output", "has " + std::to_string(range.count) + " values for " + std::to_string(times.size()) +
                                               " key times" + (perKey == 3 ? " (cubic splines need three per key)" : ""));
        }
        const std::size_t width = rotation ? 4 : 3;
        std::vector<float> values(range.count * width);
        if (!range.ReadFloats(values.data(), problem)) return Fail(where + ".output", problem);
        length = std::max(length, times.back());

        // Value k of key i: for cubic splines the in-tangent, value and out-tangent follow each other.
        auto at = [&](std::size_t i, std::size_t k) { return &values[(i * perKey + k) * width]; };
        const std::size_t valueSlot = perKey == 3 ? 1 : 0;
        if (rotation) {
            curve.orientation.clear();
            curve.rotationMode = mode;
            for (std::size_t i = 0; i < times.size(); ++i) {
                const float* v = at(i, valueSlot);
                QuaternionKey key;
                key.time = times[i];
                key.value = FileRotation(v[0], v[1], v[2], v[3]);
                if (perKey == 3) {
                    const float* in = at(i, 0);
                    const float* o = at(i, 2);
                    key.inTangent = Vector4(in[0], -in[1], -in[2], in[3]);
                    key.outTangent = Vector4(o[0], -o[1], -o[2], o[3]);
                }
                curve.orientation.push_back(key);
            }
            return true;
        }
        const bool translation = target == "translation";
        auto vec = [&](const float* v) { return Vector3(translation ? -v[0] : v[0], v[1], v[2]); };
        std::vector<Vector3Key>& keys = translation ? curve.position : curve.scale;
        (translation ? curve.positionMode : curve.scaleMode) = mode;
        keys.clear();
        for (std::size_t i = 0; i < times.size(); ++i) {
            Vector3Key key;
            key.time = times[i];
            key.value = vec(at(i, valueSlot));
            if (perKey == 3) {
                key.inTangent = vec(at(i, 0));
                key.outTangent = vec(at(i, 2));
            }
            keys.push_back(key);
        }
        return true;
    }

    // ----- what is left -----

    void WarnUnused() {
        for (const std::string& ext : model_.extensionsUsed) {
            // The lights get their own line below: one part, one warning.
            if (ext == "KHR_lights_punctual" && !model_.lights.empty()) continue;
            Warn("extensionsUsed", "extension " + ext + " is not used");
        }
        if (!model_.cameras.empty()) Warn("cameras", "cameras are not used (" + std::to_string(model_.cameras.size()) + ")");
        if (!model_.lights.empty()) Warn("lights", "lights are not used (" + std::to_string(model_.lights.size()) + ")");
        for (std::size_t i = 0; i < model_.nodes.size(); ++i) {
            if (!inScene_[i] && parentOf_[i] < 0) {
                Warn(Index("nodes", i) + " (" + (model_.nodes[i].name.empty() ? "Node" + std::to_string(i) : model_.nodes[i].name) + ")",
                     "is outside the default scene and not used");
            }
        }
    }

    const Model& model_;
    Buffers buffers_;  // bytes of each buffer, by buffer index
    std::string file_;
    std::string baseDir_;
    std::string root_;
    std::vector<int> parentOf_;
    std::vector<bool> inScene_;
    std::map<int, std::shared_ptr<Texture2D>> images_;
    std::map<int, std::vector<unsigned char>> dense_;  // sparse accessors made dense, by accessor
    std::vector<std::string> warnings_;
};

// Keeps the encoded bytes of data-URI images for Texture2D to decode; images in buffer views are
// read from the buffer by the Reader, with their bounds checked.
bool KeepImageBytes(tinygltf::Image* image, const int, std::string*, std::string*, int, int, const unsigned char* bytes,
                    int size, void*) {
    if (image->bufferView < 0 && bytes && size > 0) image->image.assign(bytes, bytes + size);
    return true;
}

// Name given to a .glb's binary chunk so the glTF reader takes it over as buffer 0 without a copy.
constexpr const char* kBinaryChunk = "contort-binary-chunk.bin";

// File access of the glTF reader (external buffers), kept inside the asset root.
struct FileGuard {
    std::string root;
    std::string refused;                        // the first path refused, for the error message
    std::vector<unsigned char>* chunk = nullptr;  // a .glb's binary chunk, handed over once
};

bool IsChunk(const std::string& path, const FileGuard& guard) {
    return guard.chunk && fs::path(path).filename() == kBinaryChunk;
}

bool GuardedExists(const std::string& path, void* user) {
    auto* guard = static_cast<FileGuard*>(user);
    if (IsChunk(path, *guard)) return true;
    if (!Reader::Inside(fs::path(path).lexically_normal(), guard->root)) {
        if (guard->refused.empty()) guard->refused = path;
        return false;
    }
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

std::string KeepPath(const std::string& path, void*) { return path; }

bool GuardedRead(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
    auto* guard = static_cast<FileGuard*>(user);
    if (IsChunk(path, *guard)) {
        out->swap(*guard->chunk);
        guard->chunk = nullptr;
        return true;
    }
    if (!GuardedExists(path, user)) {
        if (err) *err += "cannot read \"" + path + "\"\n";
        return false;
    }
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    std::ifstream in(path, std::ios::binary);
    if (ec || !in) {
        if (err) *err += "cannot read \"" + path + "\"\n";
        return false;
    }
    out->resize(static_cast<std::size_t>(size));
    if (!in.read(reinterpret_cast<char*>(out->data()), static_cast<std::streamsize>(out->size()))) {
        if (err) *err += "cannot read \"" + path + "\"\n";
        return false;
    }
    return true;
}

bool RefuseWrite(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err) *err += "model files are never written\n";
    return false;
}

// Relative names inside a document are refused before the reader touches the file system, so the
// message can say which one.
bool CheckUris(const std::string& file, const nlohmann::json& doc, const std::string& baseDir, const std::string& root,
               std::string& error) {
    if (!doc.is_object()) return true;  // the reader reports what is wrong with it
    for (const char* list : {"buffers", "images"}) {
        auto it = doc.find(list);
        if (it == doc.end() || !it->is_array()) continue;
        for (std::size_t i = 0; i < it->size(); ++i) {
            const auto& entry = (*it)[i];
            if (!entry.is_object() || !entry.contains("uri") || !entry["uri"].is_string()) continue;
            const std::string uri = entry["uri"].get<std::string>();
            if (uri.rfind("data:", 0) == 0) continue;
            const fs::path relative(Decode(uri));
            const std::string where = file + ": " + Index(list, i) + ".uri: \"" + uri + "\" ";
            if (relative.empty() || relative.is_absolute() || uri.find(':') != std::string::npos) {
                error = where + "must be a path relative to the model's folder";
                return false;
            }
            if (!Reader::Inside((fs::path(baseDir) / relative).lexically_normal(), root)) {
                error = where + "lies outside the asset folder";
                return false;
            }
        }
    }
    return true;
}

// The reader turns index fields into int and other numbers into float without looking: a huge
// index would wrap to a small valid one, a negative one would quietly mean "none", a wrong-typed
// one would be skipped, and a number beyond a float would reach the mesh as infinity. Every
// number is checked here first, so the message can say where it stands.
class NumberCheck {
public:
    enum class Kind { Plain, Index, Size, Indices, Sparse };

    explicit NumberCheck(std::string file) : file_(std::move(file)) {}
    std::string error;

    bool Walk(const nlohmann::json& v, const std::string& at, Kind kind) {
        if (v.is_object()) {
            for (auto it = v.begin(); it != v.end(); ++it) {
                if (it.key() == "extras") continue;  // free data of the tool that wrote the file
                const std::string step = at + "/" + Escaped(it.key());
                if (!Walk(it.value(), step, KindOf(kind, it.key(), it.value()))) return false;
            }
            return true;
        }
        if (v.is_array()) {
            for (std::size_t i = 0; i < v.size(); ++i)
                if (!Walk(v[i], at + "/" + std::to_string(i), v[i].is_object() ? ElementKind(kind) : kind)) return false;
            return true;
        }
        switch (kind) {
            case Kind::Index:
                if (v.is_number_unsigned() && v.get<std::uint64_t>() <= std::numeric_limits<int>::max()) return true;
                if (v.is_number_integer() && v.get<std::int64_t>() >= 0 && v.get<std::int64_t>() <= std::numeric_limits<int>::max())
                    return true;
                return Fail(at, "expected a whole number from 0 to " + std::to_string(std::numeric_limits<int>::max()) +
                                    (v.is_number() ? ", found " + v.dump() : ""));
            case Kind::Size:
                if (v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0)) return true;
                return Fail(at, "expected a whole number of 0 or more" + (v.is_number() ? ", found " + v.dump() : ""));
            case Kind::Indices:  // only reached through an attribute name
            case Kind::Plain:
            case Kind::Sparse:
                if (!v.is_number() || v.is_number_integer()) return true;
                if (std::fabs(v.get<double>()) <= static_cast<double>(std::numeric_limits<float>::max())) return true;
                return Fail(at, "expected a number, " + v.dump() + " is out of range");
        }
        return true;
    }

private:
    // Where the reader reads an index (as int), a byte size or count (as an unsigned size),
    // an object of attribute names to accessor indices, or the inside of a sparse accessor
    // (whose counts and offsets it reads as int).
    static Kind KindOf(Kind parent, const std::string& key, const nlohmann::json& value) {
        if (parent == Kind::Indices) return Kind::Index;
        static const std::set<std::string> kIndex = {
            "buffer",  "bufferView", "index", "texCoord", "material", "mesh",      "skin",      "camera", "node",
            "sampler", "source",     "input", "output",   "mode",     "scene",     "skeleton",  "magFilter",
            "minFilter", "wrapS",    "wrapT", "width",    "height",   "children",  "joints",    "light"};
        static const std::set<std::string> kSize = {"byteOffset", "byteLength", "byteStride", "componentType", "count"};
        if (key == "attributes" || key == "targets") return Kind::Indices;
        if (key == "sparse") return Kind::Sparse;
        if (kIndex.count(key)) return Kind::Index;
        if (kSize.count(key)) return parent == Kind::Sparse ? Kind::Index : Kind::Size;
        // Names that hold an index in one place and an object in another.
        if ((key == "indices" || key == "target" || key == "nodes") && !value.is_object() && !value.is_array())
            return Kind::Index;
        if (key == "nodes" && value.is_array()) return Kind::Index;  // a scene's node list (objects are walked afresh)
        if (parent == Kind::Sparse && (key == "indices" || key == "values")) return Kind::Sparse;
        return Kind::Plain;
    }
    // A mesh's morph targets are objects of attribute names, like its attributes.
    static Kind ElementKind(Kind arrayKind) { return arrayKind == Kind::Indices ? Kind::Indices : Kind::Plain; }

    static std::string Escaped(const std::string& key) {
        std::string out;
        for (char c : key) {
            if (c == '~') out += "~0";
            else if (c == '/') out += "~1";
            else out += c;
        }
        return out;
    }
    bool Fail(const std::string& at, const std::string& what) {
        error = file_ + ": " + at + ": " + what;
        return false;
    }
    std::string file_;
};

// `doc` is `text` parsed (discarded when the text is not valid JSON).
bool CheckNumbers(const std::string& file, const std::string& text, const nlohmann::json& doc, std::string& error) {
    if (doc.is_discarded()) {
        // A number beyond a double is placed in the file; other broken text the reader reports.
        std::string why;
        nlohmann::json ignored;
        if (!JsonText::Parse(text, file, ignored, why) && why.find(": not valid JSON") == std::string::npos) {
            error = why;
            return false;
        }
        return true;
    }
    NumberCheck check(file);
    if (!check.Walk(doc, "", NumberCheck::Kind::Plain)) {
        error = check.error;
        return false;
    }
    return true;
}

}  // namespace

namespace {

// A .glb taken apart: its JSON text and its binary chunk (none when binSize is 0). The chunk's
// storage is read into as it is, with no zero-filling first.
struct GlbChunks {
    std::string json;
    std::unique_ptr<unsigned char[]> bin;
    std::size_t binSize = 0;
};

// Reads the chunks of a .glb of `total` bytes through `read(destination, bytes)`, which takes the
// file's bytes in order; every length is checked against what is there before anything is read.
template <class Read>
bool SplitGlb(std::size_t total, Read read, GlbChunks& out, std::string& problem) {
    const auto u32 = [](const unsigned char* p) {
        return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
    };
    unsigned char head[20];
    if (total < sizeof head || !read(head, sizeof head)) {
        problem = "too short for a binary glTF header";
        return false;
    }
    if (u32(head + 4) != 2) {
        problem = "binary glTF version " + std::to_string(u32(head + 4)) + " is not 2";
        return false;
    }
    const std::size_t length = std::min<std::size_t>(u32(head + 8), total);
    const std::size_t jsonLength = u32(head + 12);
    if (u32(head + 16) != 0x4E4F534Au || jsonLength > length - sizeof head) {
        problem = "the first chunk is not a JSON chunk inside the file";
        return false;
    }
    out.json.resize(jsonLength);
    if (!read(out.json.data(), jsonLength)) {
        problem = "the JSON chunk cannot be read";
        return false;
    }
    const std::size_t rest = length - sizeof head - jsonLength;
    if (rest < 8) return true;  // no binary chunk
    unsigned char chunk[8];
    if (!read(chunk, sizeof chunk)) {
        problem = "the binary chunk cannot be read";
        return false;
    }
    const std::size_t binLength = u32(chunk);
    if (u32(chunk + 4) != 0x004E4942u || binLength > rest - 8) {
        problem = "the second chunk is not a binary chunk inside the file";
        return false;
    }
    out.bin.reset(new unsigned char[binLength]);
    out.binSize = binLength;
    if (!read(out.bin.get(), binLength)) {
        problem = "the binary chunk cannot be read";
        return false;
    }
    return true;
}

// `chunk` is a .glb's binary chunk (null for a .gltf).
bool LoadDocument(std::string text, const BufferBytes* chunk, const std::string& path, GltfModel& model,
                  std::string& error, const std::string& root) {
    try {
        std::string baseDir = fs::path(path).parent_path().string();
        if (baseDir.empty()) baseDir = ".";
        FileGuard guard{root.empty() ? baseDir : root, {}};
        BufferBytes bufferZero;
        std::vector<unsigned char> handedOver;  // what the glTF reader takes as buffer 0
        bool readFromChunk = false;
        // The document is parsed once here for the checks below; the glTF reader parses it again.
        nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
        if (!chunk) {
            if (!CheckUris(path, doc, baseDir, guard.root, error)) return false;
        } else if (chunk->size > 0) {
            // Buffer 0 without a name is the binary chunk: named here, the reader asks for it by
            // that name. It gets a one-byte stand-in and the model is read from the chunk itself,
            // unless an image lies in a buffer view (the reader hands those bytes to the image
            // loader): then it gets the chunk's bytes.
            auto buffers = doc.is_object() ? doc.find("buffers") : doc.end();
            if (doc.is_object() && buffers != doc.end() && buffers->is_array() && !buffers->empty() &&
                (*buffers)[0].is_object() && !(*buffers)[0].contains("uri")) {
                nlohmann::json& first = (*buffers)[0];
                const auto bytes = first.find("byteLength");
                if (bytes != first.end() && bytes->is_number_unsigned()) {
                    if (bytes->get<std::uint64_t>() > chunk->size) {
                        error = path + ": buffers[0].byteLength " + std::to_string(bytes->get<std::uint64_t>()) +
                                " is more than the " + std::to_string(chunk->size) + " bytes of the binary chunk";
                        return false;
                    }
                    bufferZero = {chunk->data, static_cast<std::size_t>(bytes->get<std::uint64_t>())};  // the chunk's padding goes
                    bool imageInView = false;
                    const auto images = doc.find("images");
                    if (images != doc.end() && images->is_array()) {
                        for (const auto& image : *images) imageInView |= image.is_object() && image.contains("bufferView");
                    }
                    if (imageInView || bufferZero.size == 0) {
                        handedOver.assign(bufferZero.data, bufferZero.data + bufferZero.size);
                    } else {
                        handedOver.assign(1, 0);
                        first["byteLength"] = 1;
                        readFromChunk = true;
                    }
                    first["uri"] = kBinaryChunk;
                    guard.chunk = &handedOver;
                    text = doc.dump();
                }
            }
        }
        if (!CheckNumbers(path, text, doc, error)) return false;
        doc = nlohmann::json();  // freed before the reader builds its own

        tinygltf::TinyGLTF loader;
        loader.SetImageLoader(&KeepImageBytes, nullptr);
        loader.SetFsCallbacks(tinygltf::FsCallbacks{&GuardedExists, &KeepPath, &GuardedRead, &RefuseWrite, &guard});
        tinygltf::Model gltf;
        std::string err, warn;
        const unsigned int size = static_cast<unsigned int>(std::min<std::size_t>(text.size(), UINT32_MAX));
        const bool ok = loader.LoadASCIIFromString(&gltf, &err, &warn, text.data(), size, baseDir);
        if (!ok) {
            if (!guard.refused.empty()) {
                error = path + ": \"" + guard.refused + "\" lies outside the asset folder";
                return false;
            }
            while (!err.empty() && (err.back() == '\n' || err.back() == '\r')) err.pop_back();
            std::replace(err.begin(), err.end(), '\n', ' ');
            error = path + ": not a readable glTF file (" + (err.empty() ? std::string("unknown error") : err) + ")";
            return false;
        }
        Reader reader(gltf, path, baseDir, guard.root, readFromChunk ? &bufferZero : nullptr);
        GltfModel result;
        if (!reader.ReadModel(result)) {
            error = reader.error;
            return false;
        }
        result.name = model.name;
        result.resourcePath = model.resourcePath;
        model = std::move(result);
        return true;
    } catch (const std::exception& e) {
        error = path + ": " + e.what();
        return false;
    }
}

}  // namespace

bool GltfLoader::Load(const std::string& path, GltfModel& model, std::string& error, const std::string& root) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        error = path + ": file not found";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    const auto size = fs::file_size(path, ec);
    const std::size_t count = ec ? 0 : static_cast<std::size_t>(size);
    char magic[4] = {};
    if (ec || !in || (count >= 4 && !in.read(magic, 4))) {
        error = path + ": cannot be read";
        return false;
    }
    if (count >= 4 && std::memcmp(magic, "glTF", 4) == 0) {
        // Each chunk is read straight into the storage it is used from.
        GlbChunks chunks;
        std::string problem;
        bool first = true;
        const auto read = [&](void* to, std::size_t n) {
            char* dst = static_cast<char*>(to);
            if (first) {  // the magic is already in
                std::memcpy(dst, magic, 4);
                dst += 4;
                n -= 4;
                first = false;
            }
            return static_cast<bool>(in.read(dst, static_cast<std::streamsize>(n)));
        };
        if (!SplitGlb(count, read, chunks, problem)) {
            error = path + ": not a readable glTF file (" + problem + ")";
            return false;
        }
        const BufferBytes bin{chunks.bin.get(), chunks.binSize};
        return LoadDocument(std::move(chunks.json), &bin, path, model, error, root);
    }
    std::string text(count, '\0');
    std::memcpy(text.data(), magic, std::min<std::size_t>(count, 4));
    if (count > 4 && !in.read(text.data() + 4, static_cast<std::streamsize>(count - 4))) {
        error = path + ": cannot be read";
        return false;
    }
    return LoadDocument(std::move(text), nullptr, path, model, error, root);
}

bool GltfLoader::LoadFromMemory(const std::vector<unsigned char>& bytes, const std::string& path, GltfModel& model,
                                std::string& error, const std::string& root) {
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0) {
        GlbChunks chunks;
        std::string problem;
        std::size_t at = 0;
        const auto read = [&](void* to, std::size_t n) {
            if (n > bytes.size() - at) return false;
            std::memcpy(to, bytes.data() + at, n);
            at += n;
            return true;
        };
        if (!SplitGlb(bytes.size(), read, chunks, problem)) {
            error = path + ": not a readable glTF file (" + problem + ")";
            return false;
        }
        const BufferBytes bin{chunks.bin.get(), chunks.binSize};
        return LoadDocument(std::move(chunks.json), &bin, path, model, error, root);
    }
    return LoadDocument(std::string(bytes.begin(), bytes.end()), nullptr, path, model, error, root);
}

}  // namespace engine
