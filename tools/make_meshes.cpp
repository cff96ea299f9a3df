// Writes the game's generated models into assets/Meshes/: the runner, a skinned humanoid made of
// one box per bone (each box weighted fully to its bone), in four parts (skin, shirt, trousers,
// shoes), with its actions (idle, running, falling back, falling high, dancing) as the file's
// animations. The player template instantiates this model (its "Skeleton" and "Body" objects)
// and adds its attach points to the bones, so the actions' bone paths start at the player.
// Usage: make_meshes [output folder]   (default: the checkout's assets/Meshes)

#include "engine/core/Math.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// `local` is the offset from the parent bone, or from the model's origin when `parent` is -1.
// `parent` is an index into kBones, so inserting a bone shifts the numbers that later rows refer
// to.
struct Bone {
    const char* name;
    int parent;
    std::array<float, 3> local;       // engine space: x right, y up, z forward
    std::array<float, 3> boxCenter;   // box middle in the bone's space
    std::array<float, 3> boxSize;
    int part;                         // 0 skin, 1 shirt, 2 trousers, 3 shoes
};

// Parents come first.
const Bone kBones[] = {
    {"Hips", -1, {0, 0.95f, 0}, {0, 0, 0}, {0.32f, 0.18f, 0.2f}, 2},
    {"Spine", 0, {0, 0.15f, 0}, {0, 0.12f, 0}, {0.3f, 0.24f, 0.18f}, 1},
    {"Chest", 1, {0, 0.25f, 0}, {0, 0.1f, 0}, {0.38f, 0.26f, 0.22f}, 1},
    {"Neck", 2, {0, 0.2f, 0}, {0, 0.04f, 0}, {0.1f, 0.1f, 0.1f}, 0},
    {"Head", 3, {0, 0.1f, 0}, {0, 0.14f, 0.01f}, {0.26f, 0.28f, 0.26f}, 0},
    {"UpperArmL", 2, {-0.24f, 0.14f, 0}, {0, -0.14f, 0}, {0.1f, 0.3f, 0.1f}, 1},
    {"ForeArmL", 5, {0, -0.28f, 0}, {0, -0.12f, 0}, {0.09f, 0.26f, 0.09f}, 0},
    {"HandL", 6, {0, -0.25f, 0}, {0, -0.06f, 0}, {0.09f, 0.12f, 0.05f}, 0},
    {"UpperArmR", 2, {0.24f, 0.14f, 0}, {0, -0.14f, 0}, {0.1f, 0.3f, 0.1f}, 1},
    {"ForeArmR", 8, {0, -0.28f, 0}, {0, -0.12f, 0}, {0.09f, 0.26f, 0.09f}, 0},
    {"HandR", 9, {0, -0.25f, 0}, {0, -0.06f, 0}, {0.09f, 0.12f, 0.05f}, 0},
    {"UpLegL", 0, {-0.1f, -0.05f, 0}, {0, -0.21f, 0}, {0.14f, 0.44f, 0.14f}, 2},
    {"LegL", 11, {0, -0.42f, 0}, {0, -0.21f, 0}, {0.12f, 0.42f, 0.12f}, 2},
    {"FootL", 12, {0, -0.43f, 0}, {0, -0.03f, 0.06f}, {0.12f, 0.07f, 0.24f}, 3},
    {"UpLegR", 0, {0.1f, -0.05f, 0}, {0, -0.21f, 0}, {0.14f, 0.44f, 0.14f}, 2},
    {"LegR", 14, {0, -0.42f, 0}, {0, -0.21f, 0}, {0.12f, 0.42f, 0.12f}, 2},
    {"FootR", 15, {0, -0.43f, 0}, {0, -0.03f, 0.06f}, {0.12f, 0.07f, 0.24f}, 3},
};
constexpr int kBoneCount = sizeof(kBones) / sizeof(kBones[0]);
// Bone::part indexes arrays of this size, and the materials list at the end of main needs one name
// for each part, in the same order.
constexpr int kParts = 4;

// One key of an action: time (s) and a local position (units) or Euler angles (degrees), in
// engine space.
struct Key {
    float t, x, y, z;
};

// Keys must be in rising time order and there must be at least one, because main takes the track's
// time range from the first and last key. Position keys replace the bone's local position and are
// not added to it, which is why the Hips keys are around 0.95, the height in kBones.
struct Track {
    const char* bone;
    bool rotation;  // Euler-angle keys; otherwise position keys
    std::vector<Key> keys;
};

// A bone may have two tracks in one action, one for position and one for rotation, as Hips has in
// Dancing.
struct Action {
    const char* name;
    std::vector<Track> tracks;
};

// Idle, Running, FallingHigh and Dancing end each track on the values it began with, so they can
// repeat without a jump; FallingBack ends in a different pose. In Running the right leg follows
// the left half a cycle later: LegL reaches 60 degrees at 0.15 s and LegR at 0.45 s of a 0.6 s
// cycle.
const Action kActions[] = {
    {"Idle", {
         {"Spine", true, {{0, 0, 0, 0}, {1, 3, 0, 0}, {2, 0, 0, 0}}},
         {"UpperArmL", true, {{0, 0, 0, -6}, {1, 0, 0, -9}, {2, 0, 0, -6}}},
         {"UpperArmR", true, {{0, 0, 0, 6}, {1, 0, 0, 9}, {2, 0, 0, 6}}},
         {"Head", true, {{0, 0, 0, 0}, {1, -3, 4, 0}, {2, 0, 0, 0}}},
    }},
    {"Running", {
         {"UpLegL", true, {{0, -35, 0, 0}, {0.3f, 35, 0, 0}, {0.6f, -35, 0, 0}}},
         {"UpLegR", true, {{0, 35, 0, 0}, {0.3f, -35, 0, 0}, {0.6f, 35, 0, 0}}},
         {"LegL", true, {{0, 10, 0, 0}, {0.15f, 60, 0, 0}, {0.3f, 15, 0, 0}, {0.45f, 5, 0, 0}, {0.6f, 10, 0, 0}}},
         {"LegR", true, {{0, 15, 0, 0}, {0.15f, 5, 0, 0}, {0.3f, 10, 0, 0}, {0.45f, 60, 0, 0}, {0.6f, 15, 0, 0}}},
         {"UpperArmL", true, {{0, 40, 0, -8}, {0.3f, -40, 0, -8}, {0.6f, 40, 0, -8}}},
         {"UpperArmR", true, {{0, -40, 0, 8}, {0.3f, 40, 0, 8}, {0.6f, -40, 0, 8}}},
         {"ForeArmL", true, {{0, -50, 0, 0}, {0.6f, -50, 0, 0}}},
         {"ForeArmR", true, {{0, -50, 0, 0}, {0.6f, -50, 0, 0}}},
         {"Spine", true, {{0, -12, 0, 0}, {0.6f, -12, 0, 0}}},
         {"Hips", false, {{0, 0, 0.95f, 0}, {0.15f, 0, 1, 0}, {0.3f, 0, 0.95f, 0}, {0.45f, 0, 1, 0}, {0.6f, 0, 0.95f, 0}}},
    }},
    {"FallingBack", {
         {"Hips", false, {{0, 0, 0.95f, 0}, {0.8f, 0, 0.25f, -0.3f}}},
         {"Hips", true, {{0, 0, 0, 0}, {0.8f, -80, 0, 0}}},
         {"UpperArmL", true, {{0, 0, 0, 0}, {0.8f, 0, 0, -110}}},
         {"UpperArmR", true, {{0, 0, 0, 0}, {0.8f, 0, 0, 110}}},
         {"UpLegL", true, {{0, 0, 0, 0}, {0.8f, -30, 0, 0}}},
         {"UpLegR", true, {{0, 0, 0, 0}, {0.8f, -20, 0, 0}}},
    }},
    {"FallingHigh", {
         {"UpperArmL", true, {{0, 0, 0, -140}, {0.25f, 0, 0, -170}, {0.5f, 0, 0, -140}}},
         {"UpperArmR", true, {{0, 0, 0, 140}, {0.25f, 0, 0, 170}, {0.5f, 0, 0, 140}}},
         {"UpLegL", true, {{0, -20, 0, -15}, {0.25f, 10, 0, -15}, {0.5f, -20, 0, -15}}},
         {"UpLegR", true, {{0, 10, 0, 15}, {0.25f, -20, 0, 15}, {0.5f, 10, 0, 15}}},
    }},
    {"Dancing", {
         {"Hips", false, {{0, 0, 0.95f, 0}, {0.25f, 0, 0.88f, 0}, {0.5f, 0, 0.95f, 0}, {0.75f, 0, 0.88f, 0}, {1, 0, 0.95f, 0}}},
         {"Hips", true, {{0, 0, -20, 0}, {0.5f, 0, 20, 0}, {1, 0, -20, 0}}},
         {"UpperArmL", true, {{0, 0, 0, -150}, {0.5f, 0, 0, -120}, {1, 0, 0, -150}}},
         {"UpperArmR", true, {{0, 0, 0, 120}, {0.5f, 0, 0, 150}, {1, 0, 0, 120}}},
         {"ForeArmL", true, {{0, 0, 0, -30}, {0.5f, 0, 0, 0}, {1, 0, 0, -30}}},
         {"ForeArmR", true, {{0, 0, 0, 0}, {0.5f, 0, 0, 30}, {1, 0, 0, 0}}},
         {"LegL", true, {{0, 0, 0, 0}, {0.25f, 25, 0, 0}, {0.5f, 0, 0, 0}, {0.75f, 25, 0, 0}, {1, 0, 0, 0}}},
         {"LegR", true, {{0, 0, 0, 0}, {0.25f, 25, 0, 0}, {0.5f, 0, 0, 0}, {0.75f, 25, 0, 0}, {1, 0, 0, 0}}},
    }},
};

// A linear search by exact name. An unknown name ends the program, and since main writes the model
// last, a typo in kActions leaves no half-made file.
int BoneIndex(const char* name) {
    for (int b = 0; b < kBoneCount; ++b)
        if (std::strcmp(kBones[b].name, name) == 0) return b;
    std::fprintf(stderr, "make_meshes: no bone called %s\n", name);
    std::exit(1);
}

// Packs three bytes into 24 bits and writes them as four 6-bit table indices. One or two bytes
// left over give two or three characters, filled up to four with '='. The single byte 77 gives 19
// and 16, so "TQ==". Empty input gives an empty string.
std::string Base64(const std::vector<std::uint8_t>& data) {
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Written as i + 2 < size because size() - 2 would wrap round to a huge number for fewer than
    // two bytes.
    for (; i + 2 < data.size(); i += 3) {
        std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += table[v & 63];
    }
    if (i + 1 == data.size()) {
        std::uint32_t v = data[i] << 16;
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == data.size()) {
        std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8);
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// Copies the value's bytes in the machine's own order. glTF buffers are little-endian, so the tool
// has to run on a little-endian machine. T should be a plain number, as padding or pointers would
// be copied too.
template <class T>
void Append(std::vector<std::uint8_t>& buf, const T& value) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
    buf.insert(buf.end(), p, p + sizeof(T));
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path out = argc > 1 ? argv[1] : std::filesystem::path(CONTORT_DEFAULT_ASSETS) / "Meshes";
    std::filesystem::create_directories(out);

    // Bind pose: world position of each bone (no rotations).
    std::array<std::array<float, 3>, kBoneCount> world{};
    // With no rotations in the bind pose, a world position is the sum of the offsets up the chain.
    // Chest is at 0.95 + 0.15 + 0.25 = 1.35 and Head at 1.35 + 0.2 + 0.1 = 1.65. Each parent's sum
    // must be ready before its children, hence the order of the table.
    for (int b = 0; b < kBoneCount; ++b)
        for (int k = 0; k < 3; ++k) world[b][k] = kBones[b].local[k] + (kBones[b].parent >= 0 ? world[kBones[b].parent][k] : 0.0f);

    struct Vertex {
        float p[3], n[3];
        std::uint16_t joint;
    };
    // Corners are not shared between faces, because each face needs its own normal: 17 bones with
    // 6 faces of 4 corners make 408 vertices, well within 16-bit indices.
    std::vector<Vertex> vertices;
    // One index list per part, all pointing into the same vertex array.
    std::array<std::vector<std::uint16_t>, kParts> indices;
    // Faces of a unit box: normal and the four corners, counter-clockwise seen from outside in
    // the file's right-handed space once x is mirrored.
    const float faces[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int b = 0; b < kBoneCount; ++b) {
        const Bone& bone = kBones[b];
        for (auto& f : faces) {
            // Two axes spanning the face.
            float u[3] = {f[1] != 0 || f[2] != 0 ? 1.0f : 0.0f, f[0] != 0 ? 1.0f : 0.0f, 0};
            if (f[2] != 0) { u[0] = 1; u[1] = 0; }
            // v is the cross product of f and u, so u, v and f form a right-handed set. For the
            // face (1,0,0), u is (0,1,0) and v is (0,0,1). This is what makes the corner order
            // below run the same way round on all six faces.
            float v[3] = {f[1] * u[2] - f[2] * u[1], f[2] * u[0] - f[0] * u[2], f[0] * u[1] - f[1] * u[0]};
            // Index of the face's first corner. With base 4 the face becomes the triangles 4, 6, 5
            // and 4, 7, 6.
            std::uint16_t base = static_cast<std::uint16_t>(vertices.size());
            const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (auto& c : corners) {
                Vertex vx{};
                for (int k = 0; k < 3; ++k) {
                    // On each axis one of f, u and v is nonzero, so the bracket is 1 or -1 and the
                    // corner lies half a box size from the middle. Head in y: 0.14 plus or minus
                    // 0.14, so 0 to 0.28 above the bone, or 1.65 to 1.93 in the world.
                    float local = bone.boxCenter[k] + 0.5f * bone.boxSize[k] * (f[k] + c[0] * u[k] + c[1] * v[k]);
                    vx.p[k] = world[b][k] + local;
                    vx.n[k] = f[k];
                }
                // Into the file's space.
                vx.p[0] = -vx.p[0];
                // The normal has to be mirrored together with the position, or the side faces
                // would be lit from the wrong side.
                vx.n[0] = -vx.n[0];
                vx.joint = static_cast<std::uint16_t>(b);
                vertices.push_back(vx);
            }
            // Mirroring reverses winding, so list the corners the other way round.
            for (int t : {0, 2, 1, 0, 3, 2}) indices[bone.part].push_back(static_cast<std::uint16_t>(base + t));
        }
    }

    // All binary data goes into this one buffer. Views describe byte ranges of it, and accessors
    // describe what a view holds; both are referred to by their position in these arrays, so the
    // order of the pushes matters.
    std::vector<std::uint8_t> buf;
    // Float data must start at a multiple of four bytes, which a list of 16-bit indices may not
    // leave behind. A box adds 36 indices, or 72 bytes, so at present there is nothing to pad.
    auto align = [&] { while (buf.size() % 4) buf.push_back(0); };
    nlohmann::json views = nlohmann::json::array(), accessors = nlohmann::json::array();
    // The view runs from `start` to the current end of the buffer, so call it right after
    // appending the data and before anything else is added. A target of 0 leaves the field out, as
    // for matrices and animation data.
    auto addView = [&](std::size_t start, int target) {
        nlohmann::json v = {{"buffer", 0}, {"byteOffset", start}, {"byteLength", buf.size() - start}};
        if (target) v["target"] = target;
        views.push_back(v);
        return static_cast<int>(views.size()) - 1;
    };
    // glTF requires the bounds of the position accessor. They are taken from the mirrored
    // vertices, so they match what is stored.
    float mn[3] = {1e9f, 1e9f, 1e9f}, mx[3] = {-1e9f, -1e9f, -1e9f};
    for (auto& v : vertices)
        for (int k = 0; k < 3; ++k) {
            mn[k] = std::min(mn[k], v.p[k]);
            mx[k] = std::max(mx[k], v.p[k]);
        }
    // The four vertex accessors are pushed first, as positions 0, normals 1, joints 2 and weights
    // 3; the primitives below use these numbers directly. The four index lists follow as 4 to 7
    // and the bind matrices as 8.
    std::size_t start = buf.size();
    for (auto& v : vertices) for (float f : v.p) Append(buf, f);
    int posView = addView(start, 34962);
    accessors.push_back({{"bufferView", posView}, {"componentType", 5126}, {"count", vertices.size()}, {"type", "VEC3"},
                         {"min", {mn[0], mn[1], mn[2]}}, {"max", {mx[0], mx[1], mx[2]}}});
    start = buf.size();
    for (auto& v : vertices) for (float f : v.n) Append(buf, f);
    accessors.push_back({{"bufferView", addView(start, 34962)}, {"componentType", 5126}, {"count", vertices.size()}, {"type", "VEC3"}});
    start = buf.size();
    // glTF stores four joints per vertex; the three spare slots name joint 0 and get weight 0. The
    // joint number is a place in the skin's joint list, not a node number, and equals the bone's
    // index because that list is filled in table order.
    for (auto& v : vertices) for (std::uint16_t j : {v.joint, std::uint16_t(0), std::uint16_t(0), std::uint16_t(0)}) Append(buf, j);
    accessors.push_back({{"bufferView", addView(start, 34962)}, {"componentType", 5123}, {"count", vertices.size()}, {"type", "VEC4"}});
    start = buf.size();
    for (std::size_t i = 0; i < vertices.size(); ++i) for (float w : {1.0f, 0.0f, 0.0f, 0.0f}) Append(buf, w);
    accessors.push_back({{"bufferView", addView(start, 34962)}, {"componentType", 5126}, {"count", vertices.size()}, {"type", "VEC4"}});
    std::array<int, kParts> indexAccessor{};
    for (int p = 0; p < kParts; ++p) {
        start = buf.size();
        for (auto i : indices[p]) Append(buf, i);
        int view = addView(start, 34963);
        // Padding comes after addView so that it is not counted in the view's length.
        align();
        accessors.push_back({{"bufferView", view}, {"componentType", 5123}, {"count", indices[p].size()}, {"type", "SCALAR"}});
        indexAccessor[p] = static_cast<int>(accessors.size()) - 1;
    }
    start = buf.size();
    // The mirrored bone is at (-x, y, z), so undoing its position takes (x, -y, -z). UpperArmL is
    // at (-0.24, 1.49, 0) in engine space and (0.24, 1.49, 0) in the file, and its matrix moves by
    // (-0.24, -1.49, 0).
    for (int b = 0; b < kBoneCount; ++b) {
        // Column-major inverse of a translation to the bone's (mirrored) bind position.
        float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, world[b][0], -world[b][1], -world[b][2], 1};
        for (float f : m) Append(buf, f);
    }
    accessors.push_back({{"bufferView", addView(start, 0)}, {"componentType", 5126}, {"count", kBoneCount}, {"type", "MAT4"}});
    int ibm = static_cast<int>(accessors.size()) - 1;

    // Actions: one sampler per track, keys converted into the file's right-handed space.
    nlohmann::json animations = nlohmann::json::array();
    for (const Action& action : kActions) {
        nlohmann::json samplers = nlohmann::json::array(), channels = nlohmann::json::array();
        for (const Track& track : action.tracks) {
            start = buf.size();
            // glTF requires the time range on an animation's input accessor.
            float tmin = track.keys.front().t, tmax = track.keys.back().t;
            for (const Key& k : track.keys) Append(buf, k.t);
            accessors.push_back({{"bufferView", addView(start, 0)}, {"componentType", 5126}, {"count", track.keys.size()},
                                 {"type", "SCALAR"}, {"min", {tmin}}, {"max", {tmax}}});
            // Taken now, because the next push makes the values accessor the last one.
            const int input = static_cast<int>(accessors.size()) - 1;
            start = buf.size();
            for (const Key& k : track.keys) {
                if (track.rotation) {
                    const engine::Quaternion q = engine::Math::Euler(k.x, k.y, k.z);
                    // Mirroring x keeps turns about x and reverses those about y and z, so
                    // UpperArmL's -6 degrees about z in Idle becomes +6. Players interpolate
                    // rotations along the shorter arc, so neighbouring keys should stay less than
                    // 180 degrees apart.
                    for (float f : {q.x, -q.y, -q.z, q.w}) Append(buf, f);
                } else {
                    for (float f : {-k.x, k.y, k.z}) Append(buf, f);
                }
            }
            accessors.push_back({{"bufferView", addView(start, 0)}, {"componentType", 5126}, {"count", track.keys.size()},
                                 {"type", track.rotation ? "VEC4" : "VEC3"}});
            samplers.push_back({{"input", input}, {"output", static_cast<int>(accessors.size()) - 1}, {"interpolation", "LINEAR"}});
            // Bones start at node 1, after Skeleton, hence 1 + the bone index. The sampler number
            // is that of the one just pushed.
            channels.push_back({{"sampler", samplers.size() - 1},
                                {"target", {{"node", 1 + BoneIndex(track.bone)}, {"path", track.rotation ? "rotation" : "translation"}}}});
        }
        animations.push_back({{"name", action.name}, {"samplers", samplers}, {"channels", channels}});
    }

    nlohmann::json primitives = nlohmann::json::array();
    for (int p = 0; p < kParts; ++p)
        primitives.push_back({{"attributes", {{"POSITION", 0}, {"NORMAL", 1}, {"JOINTS_0", 2}, {"WEIGHTS_0", 3}}},
                              {"indices", indexAccessor[p]}, {"material", p}});

    // Node 0 holds the skeleton, nodes 1.. are the bones in table order, the last one the body.
    nlohmann::json nodes = nlohmann::json::array();
    nlohmann::json joints = nlohmann::json::array();
    // Node 1 is Hips, the one bone without a parent. A second root bone would have to be added to
    // this list.
    nodes.push_back({{"name", "Skeleton"}, {"children", {1}}});
    for (int b = 0; b < kBoneCount; ++b) {
        nlohmann::json n = {{"name", kBones[b].name},
                            {"translation", {-kBones[b].local[0], kBones[b].local[1], kBones[b].local[2]}}};
        nlohmann::json children = nlohmann::json::array();
        for (int c = 0; c < kBoneCount; ++c)
            if (kBones[c].parent == b) children.push_back(1 + c);
        // glTF does not allow an empty children list, so bones at the end of a chain, such as Head
        // and HandL, go without the field.
        if (!children.empty()) n["children"] = children;
        nodes.push_back(n);
        joints.push_back(1 + b);
    }
    // Comes after the 17 bones and so is node 18, the kBoneCount + 1 that the scene lists beside
    // node 0.
    nodes.push_back({{"name", "Body"}, {"mesh", 0}, {"skin", 0}});
    nlohmann::json materials = nlohmann::json::array();
    // The order must follow the numbers of Bone::part, since a primitive uses its part number as
    // its material.
    for (const char* name : {"Skin", "Shirt", "Trousers", "Shoes"}) materials.push_back({{"name", name}});

    // The buffer is embedded as a base64 data URI, so the model is a single file. It is encoded
    // here, after the last Append, and its byteLength counts the raw bytes, not the longer base64
    // text.
    nlohmann::json gltf = {
        {"asset", {{"version", "2.0"}, {"generator", "contort make_meshes"}}},
        {"scene", 0},
        {"scenes", {{{"nodes", {0, kBoneCount + 1}}}}},
        {"nodes", nodes},
        {"meshes", {{{"name", "Runner"}, {"primitives", primitives}}}},
        {"skins", {{{"joints", joints}, {"inverseBindMatrices", ibm}, {"skeleton", 1}}}},
        {"animations", animations},
        {"materials", materials},
        {"accessors", accessors},
        {"bufferViews", views},
        {"buffers", {{{"byteLength", buf.size()}, {"uri", "data:application/octet-stream;base64," + Base64(buf)}}}},
    };
    std::filesystem::path file = out / "Runner.gltf";
    std::ofstream(file) << gltf.dump(1) << "\n";
    std::printf("wrote %s (%zu vertices, %d bones, %zu actions)\n", file.c_str(), vertices.size(), kBoneCount,
                std::size(kActions));
    return 0;
}
