#include "engine/render/GltfLoader.h"

// The glTF reader is compiled here, once. Image decoding comes from the shared stb library, and
// model files are never written, so the image writer stays out.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtc/type_ptr.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>

namespace engine {

namespace {

using tinygltf::Accessor;
using tinygltf::Model;

// Mirror across x: the file is right-handed, the engine left-handed.
const Matrix4x4 kMirror = glm::scale(Matrix4x4(1.0f), Vector3(-1.0f, 1.0f, 1.0f));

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

// Reads accessor `index` element by element as `type`, every component converted to double
// (normalised integers to 0..1 or -1..1). Empty `problem` on success.
std::vector<double> ReadAccessor(const Model& model, int index, int type, std::string& problem) {
    std::vector<double> out;
    if (index < 0 || index >= static_cast<int>(model.accessors.size())) {
        problem = "accessor " + std::to_string(index) + " does not exist";
        return out;
    }
    const Accessor& acc = model.accessors[static_cast<std::size_t>(index)];
    const std::string where = "accessor " + std::to_string(index) + ": ";
    if (acc.type != type) {
        problem = where + "expected " + TypeName(type) + ", found " + TypeName(acc.type);
        return out;
    }
    if (acc.sparse.isSparse) {
        problem = where + "sparse accessors are not supported";
        return out;
    }
    const int components = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(acc.type));
    const int componentSize = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(acc.componentType));
    if (components <= 0 || componentSize <= 0) {
        problem = where + "unknown component type " + std::to_string(acc.componentType);
        return out;
    }
    const std::size_t count = acc.count;
    constexpr std::size_t kMaxElements = std::size_t{1} << 26;  // far beyond any game model
    if (count > kMaxElements) {
        problem = where + "count " + std::to_string(count) + " is implausibly large";
        return out;
    }
    if (count == 0 || acc.bufferView < 0) {  // no view: all zeros
        out.assign(count * static_cast<std::size_t>(components), 0.0);
        return out;
    }
    if (acc.bufferView >= static_cast<int>(model.bufferViews.size())) {
        problem = where + "buffer view " + std::to_string(acc.bufferView) + " does not exist";
        out.clear();
        return out;
    }
    const tinygltf::BufferView& view = model.bufferViews[static_cast<std::size_t>(acc.bufferView)];
    if (view.buffer < 0 || view.buffer >= static_cast<int>(model.buffers.size())) {
        problem = where + "buffer " + std::to_string(view.buffer) + " does not exist";
        out.clear();
        return out;
    }
    const std::vector<unsigned char>& data = model.buffers[static_cast<std::size_t>(view.buffer)].data;
    const std::size_t elementSize = static_cast<std::size_t>(components) * static_cast<std::size_t>(componentSize);
    const std::size_t stride = view.byteStride ? view.byteStride : elementSize;
    const std::size_t viewEnd = view.byteOffset + view.byteLength;
    const std::size_t first = view.byteOffset + acc.byteOffset;
    if (viewEnd > data.size() || stride < elementSize ||
        first + stride * (count - 1) + elementSize > viewEnd) {
        problem = where + "reads past the end of its buffer view or buffer";
        out.clear();
        return out;
    }
    out.assign(count * static_cast<std::size_t>(components), 0.0);
    const bool normalized = acc.normalized;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* e = data.data() + first + stride * i;
        for (int c = 0; c < components; ++c) {
            const unsigned char* p = e + static_cast<std::size_t>(c) * static_cast<std::size_t>(componentSize);
            double v = 0.0;
            switch (acc.componentType) {
                case TINYGLTF_COMPONENT_TYPE_FLOAT: {
                    float f;
                    std::memcpy(&f, p, 4);
                    v = f;
                    break;
                }
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: v = normalized ? *p / 255.0 : *p; break;
                case TINYGLTF_COMPONENT_TYPE_BYTE: {
                    const auto s = static_cast<signed char>(*p);
                    v = normalized ? std::max(s / 127.0, -1.0) : s;
                    break;
                }
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                    std::uint16_t u;
                    std::memcpy(&u, p, 2);
                    v = normalized ? u / 65535.0 : u;
                    break;
                }
                case TINYGLTF_COMPONENT_TYPE_SHORT: {
                    std::int16_t s;
                    std::memcpy(&s, p, 2);
                    v = normalized ? std::max(s / 32767.0, -1.0) : s;
                    break;
                }
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
                    std::uint32_t u;
                    std::memcpy(&u, p, 4);
                    v = u;
                    break;
                }
                default:
                    problem = where + "unsupported component type " + std::to_string(acc.componentType);
                    out.clear();
                    return out;
            }
            if (!std::isfinite(v)) {
                problem = where + "holds a value that is not a finite number";
                out.clear();
                return out;
            }
            out[i * static_cast<std::size_t>(components) + static_cast<std::size_t>(c)] = v;
        }
    }
    return out;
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

// Mesh data of one primitive, already mirrored into engine space.
struct PrimitiveData {
    std::shared_ptr<Mesh> mesh;
    bool hasTangents = false;
};

class Reader {
public:
    Reader(const Model& model, std::string file) : model_(model), file_(std::move(file)) {}

    std::string error;

    bool Fail(const std::string& where, const std::string& what) {
        error = file_ + ": " + where + ": " + what;
        return false;
    }

    bool ReadPrimitive(int meshIndex, int primIndex, PrimitiveData& out) {
        const tinygltf::Primitive& prim =
            model_.meshes[static_cast<std::size_t>(meshIndex)].primitives[static_cast<std::size_t>(primIndex)];
        const std::string where =
            "meshes[" + std::to_string(meshIndex) + "].primitives[" + std::to_string(primIndex) + "]";
        if (prim.mode != -1 && prim.mode != TINYGLTF_MODE_TRIANGLES &&
            prim.mode != TINYGLTF_MODE_TRIANGLE_STRIP && prim.mode != TINYGLTF_MODE_TRIANGLE_FAN) {
            return Fail(where, "mode " + std::to_string(prim.mode) + " is not triangles (points and lines are not supported)");
        }
        auto attr = [&](const char* name) {
            auto it = prim.attributes.find(name);
            return it == prim.attributes.end() ? -1 : it->second;
        };
        std::string problem;
        auto read = [&](const char* name, int type, std::vector<double>& values, std::size_t expected) -> bool {
            values = ReadAccessor(model_, attr(name), type, problem);
            if (!problem.empty()) return Fail(where + ".attributes." + name, problem);
            const std::size_t comps = static_cast<std::size_t>(tinygltf::GetNumComponentsInType(static_cast<uint32_t>(type)));
            if (expected != SIZE_MAX && values.size() != expected * comps) {
                return Fail(where + ".attributes." + name,
                            "has " + std::to_string(values.size() / comps) + " elements, POSITION has " +
                                std::to_string(expected));
            }
            return true;
        };

        if (attr("POSITION") < 0) return Fail(where, "has no POSITION attribute");
        std::vector<double> values;
        if (!read("POSITION", TINYGLTF_TYPE_VEC3, values, SIZE_MAX)) return false;
        const std::size_t n = values.size() / 3;
        auto mesh = std::make_shared<Mesh>();
        std::vector<Vector3> positions(n);
        for (std::size_t i = 0; i < n; ++i) {
            positions[i] = Vector3(-values[i * 3], values[i * 3 + 1], values[i * 3 + 2]);
        }
        mesh->SetVertices(std::move(positions));

        bool hasNormals = false;
        if (attr("NORMAL") >= 0) {
            if (!read("NORMAL", TINYGLTF_TYPE_VEC3, values, n)) return false;
            std::vector<Vector3> normals(n);
            for (std::size_t i = 0; i < n; ++i) {
                normals[i] = Math::Normalize(Vector3(-values[i * 3], values[i * 3 + 1], values[i * 3 + 2]));
            }
            mesh->SetNormals(std::move(normals));
            hasNormals = true;
        }
        if (attr("TANGENT") >= 0) {
            if (!read("TANGENT", TINYGLTF_TYPE_VEC4, values, n)) return false;
            std::vector<Vector4> tangents(n);
            for (std::size_t i = 0; i < n; ++i) {
                tangents[i] = Vector4(-values[i * 4], values[i * 4 + 1], values[i * 4 + 2],
                                      values[i * 4 + 3] < 0.0 ? 1.0f : -1.0f);
            }
            mesh->SetTangents(std::move(tangents));
            out.hasTangents = true;
        }
        for (int c = 0; c < Mesh::kUVChannels; ++c) {
            const std::string name = "TEXCOORD_" + std::to_string(c);
            if (attr(name.c_str()) < 0) continue;
            if (!read(name.c_str(), TINYGLTF_TYPE_VEC2, values, n)) return false;
            std::vector<Vector2> uv(n);
            for (std::size_t i = 0; i < n; ++i) uv[i] = Vector2(values[i * 2], 1.0 - values[i * 2 + 1]);
            mesh->SetUVs(c, std::move(uv));
        }
        if (attr("JOINTS_0") >= 0 || attr("WEIGHTS_0") >= 0) {
            if (attr("JOINTS_0") < 0 || attr("WEIGHTS_0") < 0) {
                return Fail(where, "has only one of JOINTS_0 and WEIGHTS_0");
            }
            std::vector<double> joints;
            if (!read("JOINTS_0", TINYGLTF_TYPE_VEC4, joints, n)) return false;
            if (!read("WEIGHTS_0", TINYGLTF_TYPE_VEC4, values, n)) return false;
            std::vector<BoneWeight> weights(n);
            for (std::size_t i = 0; i < n; ++i) {
                BoneWeight& w = weights[i];
                float sum = 0.0f;
                for (int k = 0; k < 4; ++k) {
                    const double j = joints[i * 4 + static_cast<std::size_t>(k)];
                    if (j < 0 || j != std::floor(j) || j > 65535) {
                        return Fail(where + ".attributes.JOINTS_0", "joint indices must be whole numbers");
                    }
                    w.bones[k] = static_cast<int>(j);
                    w.weights[k] = std::max(0.0f, static_cast<float>(values[i * 4 + static_cast<std::size_t>(k)]));
                    sum += w.weights[k];
                }
                if (sum > 0.0f) {
                    w.weights /= sum;
                } else {
                    w.weights = glm::vec4(1.0f, 0.0f, 0.0f, 0.0f);  // unweighted: follow the first bone
                }
            }
            mesh->SetBoneWeights(std::move(weights));
        }

        std::vector<int> source;
        if (prim.indices >= 0) {
            values = ReadAccessor(model_, prim.indices, TINYGLTF_TYPE_SCALAR, problem);
            if (!problem.empty()) return Fail(where + ".indices", problem);
            source.resize(values.size());
            for (std::size_t i = 0; i < values.size(); ++i) {
                if (values[i] < 0 || values[i] >= static_cast<double>(n) || values[i] != std::floor(values[i])) {
                    return Fail(where + ".indices", "index " + std::to_string(static_cast<long long>(values[i])) +
                                                        " is outside the " + std::to_string(n) + " vertices");
                }
                source[i] = static_cast<int>(values[i]);
            }
        } else {
            source.resize(n);
            for (std::size_t i = 0; i < n; ++i) source[i] = static_cast<int>(i);
        }
        // Mirroring turns every triangle round, so the second and third corners swap.
        std::vector<int> tris;
        auto emit = [&](int a, int b, int c) { tris.insert(tris.end(), {a, c, b}); };
        const std::size_t m = source.size();
        if (prim.mode == TINYGLTF_MODE_TRIANGLE_STRIP) {
            for (std::size_t i = 0; i + 2 < m; ++i) {
                if (i % 2 == 0) emit(source[i], source[i + 1], source[i + 2]);
                else emit(source[i + 1], source[i], source[i + 2]);
            }
        } else if (prim.mode == TINYGLTF_MODE_TRIANGLE_FAN) {
            for (std::size_t i = 1; i + 1 < m; ++i) emit(source[0], source[i], source[i + 1]);
        } else {
            if (m % 3 != 0) return Fail(where + ".indices", "count " + std::to_string(m) + " is not a multiple of 3");
            for (std::size_t i = 0; i < m; i += 3) emit(source[i], source[i + 1], source[i + 2]);
        }
        mesh->SetTriangles(std::move(tris));
        if (!hasNormals) mesh->RecalculateNormals();
        out.mesh = std::move(mesh);
        return true;
    }

    bool ReadMesh(int meshIndex, std::shared_ptr<Mesh>& out) {
        const tinygltf::Mesh& src = model_.meshes[static_cast<std::size_t>(meshIndex)];
        if (src.primitives.empty()) {
            return Fail("meshes[" + std::to_string(meshIndex) + "]", "has no primitives");
        }
        std::vector<CombineInstance> parts;
        bool allTangents = true;
        for (std::size_t p = 0; p < src.primitives.size(); ++p) {
            PrimitiveData data;
            if (!ReadPrimitive(meshIndex, static_cast<int>(p), data)) return false;
            allTangents &= data.hasTangents;
            parts.push_back({data.mesh, 0, Matrix4x4(1.0f)});
        }
        auto mesh = std::make_shared<Mesh>();
        mesh->CombineMeshes(parts, false, false);
        if (!allTangents) mesh->RecalculateTangents();
        mesh->name = src.name;
        out = std::move(mesh);
        return true;
    }

    // Builds the skeleton of skin `skinIndex` with parents first; `order[j]` is the new bone
    // index of the skin's joint j.
    bool ReadSkin(int skinIndex, Skeleton& skeleton, std::vector<int>& order, std::vector<Matrix4x4>& bindposes) {
        const tinygltf::Skin& skin = model_.skins[static_cast<std::size_t>(skinIndex)];
        const std::string where = "skins[" + std::to_string(skinIndex) + "]";
        const std::size_t nodeCount = model_.nodes.size();
        const std::size_t jointCount = skin.joints.size();
        if (jointCount == 0) return Fail(where, "has no joints");

        std::vector<int> parentOf(nodeCount, -1);
        for (std::size_t i = 0; i < nodeCount; ++i) {
            for (int child : model_.nodes[i].children) {
                if (child < 0 || static_cast<std::size_t>(child) >= nodeCount) {
                    return Fail("nodes[" + std::to_string(i) + "].children", "node " + std::to_string(child) + " does not exist");
                }
                if (parentOf[static_cast<std::size_t>(child)] >= 0) {
                    return Fail("nodes[" + std::to_string(child) + "]", "has more than one parent");
                }
                parentOf[static_cast<std::size_t>(child)] = static_cast<int>(i);
            }
        }
        std::vector<int> jointOfNode(nodeCount, -1);
        for (std::size_t j = 0; j < jointCount; ++j) {
            const int node = skin.joints[j];
            if (node < 0 || static_cast<std::size_t>(node) >= nodeCount) {
                return Fail(where + ".joints", "node " + std::to_string(node) + " does not exist");
            }
            jointOfNode[static_cast<std::size_t>(node)] = static_cast<int>(j);
        }

        // Nearest joint above each joint, and the transform of the nodes in between.
        std::vector<int> parentJoint(jointCount, -1);
        std::vector<Matrix4x4> local(jointCount);
        std::vector<bool> composite(jointCount, false);
        for (std::size_t j = 0; j < jointCount; ++j) {
            int node = skin.joints[j];
            Matrix4x4 m = NodeMatrix(model_.nodes[static_cast<std::size_t>(node)]);
            std::size_t steps = 0;
            for (int up = parentOf[static_cast<std::size_t>(node)]; up >= 0; up = parentOf[static_cast<std::size_t>(up)]) {
                if (++steps > nodeCount) return Fail("nodes", "the node hierarchy has a cycle");
                if (jointOfNode[static_cast<std::size_t>(up)] >= 0) {
                    parentJoint[j] = jointOfNode[static_cast<std::size_t>(up)];
                    break;
                }
                m = NodeMatrix(model_.nodes[static_cast<std::size_t>(up)]) * m;
                composite[j] = true;
            }
            local[j] = m;
        }

        // Parents first: depth-first from each root joint, in joint order.
        order.assign(jointCount, -1);
        std::vector<int> sequence;
        std::vector<std::vector<int>> children(jointCount);
        for (std::size_t j = 0; j < jointCount; ++j) {
            if (parentJoint[j] >= 0) children[static_cast<std::size_t>(parentJoint[j])].push_back(static_cast<int>(j));
        }
        std::vector<int> stack;
        for (std::size_t j = jointCount; j-- > 0;) {
            if (parentJoint[j] < 0) stack.push_back(static_cast<int>(j));
        }
        while (!stack.empty()) {
            const int j = stack.back();
            stack.pop_back();
            order[static_cast<std::size_t>(j)] = static_cast<int>(sequence.size());
            sequence.push_back(j);
            const auto& kids = children[static_cast<std::size_t>(j)];
            for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
        }
        if (sequence.size() != jointCount) return Fail(where + ".joints", "the joints form a cycle");

        std::vector<Matrix4x4> inverseBind(jointCount, Matrix4x4(1.0f));
        if (skin.inverseBindMatrices >= 0) {
            std::string problem;
            std::vector<double> values = ReadAccessor(model_, skin.inverseBindMatrices, TINYGLTF_TYPE_MAT4, problem);
            if (!problem.empty()) return Fail(where + ".inverseBindMatrices", problem);
            if (values.size() < jointCount * 16) {
                return Fail(where + ".inverseBindMatrices", "has fewer matrices than the " + std::to_string(jointCount) + " joints");
            }
            for (std::size_t j = 0; j < jointCount; ++j) {
                for (int i = 0; i < 16; ++i) {
                    glm::value_ptr(inverseBind[j])[i] = static_cast<float>(values[j * 16 + static_cast<std::size_t>(i)]);
                }
            }
        }

        skeleton.bones.assign(jointCount, SkeletonBone{});
        bindposes.assign(jointCount, Matrix4x4(1.0f));
        for (std::size_t j = 0; j < jointCount; ++j) {
            const int node = skin.joints[j];
            const tinygltf::Node& src = model_.nodes[static_cast<std::size_t>(node)];
            SkeletonBone& bone = skeleton.bones[static_cast<std::size_t>(order[j])];
            bone.name = src.name.empty() ? "Bone" + std::to_string(j) : src.name;
            bone.parent = parentJoint[j] >= 0 ? order[static_cast<std::size_t>(parentJoint[j])] : -1;
            if (!composite[j] && src.matrix.size() != 16) {
                Matrix4x4 m = local[j];
                bone.localPosition = Vector3(m[3]);
                bone.localPosition.x = -bone.localPosition.x;
                if (src.scale.size() == 3) bone.localScale = Vector3(src.scale[0], src.scale[1], src.scale[2]);
                if (src.rotation.size() == 4) {
                    Quaternion q = glm::normalize(Quaternion(static_cast<float>(src.rotation[3]), static_cast<float>(src.rotation[0]),
                                                             static_cast<float>(src.rotation[1]), static_cast<float>(src.rotation[2])));
                    bone.localRotation = Quaternion(q.w, q.x, -q.y, -q.z);
                }
            } else {
                const Matrix4x4 mirrored = kMirror * local[j] * kMirror;
                glm::vec3 skew;
                glm::vec4 perspective;
                Quaternion rotation;
                if (!glm::decompose(mirrored, bone.localScale, rotation, bone.localPosition, skew, perspective)) {
                    return Fail("nodes[" + std::to_string(node) + "]", "transform cannot be split into position, rotation and scale");
                }
                bone.localRotation = glm::normalize(rotation);
            }
            bindposes[static_cast<std::size_t>(order[j])] = kMirror * inverseBind[j] * kMirror;
        }
        return true;
    }

    // First node that shows mesh `meshIndex` with a skin, or -1.
    int SkinOfMesh(int meshIndex) const {
        for (const auto& node : model_.nodes) {
            if (node.mesh == meshIndex && node.skin >= 0 && node.skin < static_cast<int>(model_.skins.size())) return node.skin;
        }
        return -1;
    }

    bool ReadModel(GltfModel& out) {
        if (model_.meshes.empty()) return Fail("meshes", "the file has no meshes");
        std::vector<Skeleton> skeletons(model_.skins.size());
        std::vector<std::vector<int>> orders(model_.skins.size());
        std::vector<std::vector<Matrix4x4>> poses(model_.skins.size());
        std::vector<bool> skinRead(model_.skins.size(), false);
        bool skeletonChosen = false;
        for (std::size_t i = 0; i < model_.meshes.size(); ++i) {
            std::shared_ptr<Mesh> mesh;
            if (!ReadMesh(static_cast<int>(i), mesh)) return false;
            if (mesh->name.empty()) {
                mesh->name = std::filesystem::path(file_).stem().string() + (i > 0 ? "_" + std::to_string(i) : "");
            }
            const int skin = SkinOfMesh(static_cast<int>(i));
            if (skin >= 0 && !mesh->boneWeights().empty()) {
                const auto s = static_cast<std::size_t>(skin);
                if (!skinRead[s]) {
                    if (!ReadSkin(skin, skeletons[s], orders[s], poses[s])) return false;
                    skinRead[s] = true;
                }
                std::vector<BoneWeight> weights = mesh->boneWeights();
                for (BoneWeight& w : weights) {
                    for (int k = 0; k < 4; ++k) {
                        if (w.bones[k] >= static_cast<int>(orders[s].size())) {
                            return Fail("meshes[" + std::to_string(i) + "]",
                                        "joint index " + std::to_string(w.bones[k]) + " is outside the " +
                                            std::to_string(orders[s].size()) + " joints of skin " + std::to_string(skin));
                        }
                        w.bones[k] = orders[s][static_cast<std::size_t>(w.bones[k])];
                    }
                }
                mesh->SetBoneWeights(std::move(weights));
                mesh->SetBindposes(poses[s]);
                if (!skeletonChosen) {
                    out.skeleton = skeletons[s];
                    skeletonChosen = true;
                }
            }
            out.meshes.push_back(std::move(mesh));
        }
        return true;
    }

private:
    const Model& model_;
    std::string file_;
};

// Texture images are not needed for meshes; skip decoding them.
bool SkipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*) {
    return true;
}

}  // namespace

bool GltfLoader::Load(const std::string& path, GltfModel& model, std::string& error) {
    try {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) {
            error = path + ": file not found";
            return false;
        }
        char magic[4] = {};
        {
            std::ifstream in(path, std::ios::binary);
            in.read(magic, 4);
        }
        const bool binary = std::memcmp(magic, "glTF", 4) == 0;

        tinygltf::TinyGLTF loader;
        loader.SetImageLoader(&SkipImage, nullptr);
        tinygltf::Model gltf;
        std::string err, warn;
        const bool ok = binary ? loader.LoadBinaryFromFile(&gltf, &err, &warn, path)
                               : loader.LoadASCIIFromFile(&gltf, &err, &warn, path);
        if (!ok) {
            while (!err.empty() && (err.back() == '\n' || err.back() == '\r')) err.pop_back();
            error = path + ": not a readable glTF file (" + (err.empty() ? std::string("unknown error") : err) + ")";
            return false;
        }
        Reader reader(gltf, path);
        GltfModel result;
        if (!reader.ReadModel(result)) {
            error = reader.error;
            return false;
        }
        model = std::move(result);
        return true;
    } catch (const std::exception& e) {
        error = path + ": " + e.what();
        return false;
    }
}

}  // namespace engine
