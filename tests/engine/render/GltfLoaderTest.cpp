#include "engine/render/GltfLoader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

using namespace engine;
using nlohmann::json;

namespace {

constexpr int kFloat = 5126;
constexpr int kUByte = 5121;
constexpr int kUShort = 5123;

std::string Base64(const std::vector<std::uint8_t>& data) {
    static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < data.size(); i += 3) {
        std::uint32_t v = static_cast<std::uint32_t>(data[i]) << 16;
        if (i + 1 < data.size()) v |= static_cast<std::uint32_t>(data[i + 1]) << 8;
        if (i + 2 < data.size()) v |= data[i + 2];
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += i + 1 < data.size() ? kDigits[(v >> 6) & 63] : '=';
        out += i + 2 < data.size() ? kDigits[v & 63] : '=';
    }
    return out;
}

// Builds a small glTF document with all its data in one embedded buffer.
class GltfBuilder {
public:
    GltfBuilder() {
        doc_ = {{"asset", {{"version", "2.0"}}}, {"bufferViews", json::array()}, {"accessors", json::array()}};
    }

    template <class T>
    int Accessor(const std::vector<T>& values, int componentType, const char* type, int count) {
        while (bin_.size() % 4) bin_.push_back(0);
        const std::size_t offset = bin_.size();
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(values.data());
        bin_.insert(bin_.end(), bytes, bytes + values.size() * sizeof(T));
        doc_["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", offset}, {"byteLength", values.size() * sizeof(T)}});
        doc_["accessors"].push_back({{"bufferView", doc_["bufferViews"].size() - 1},
                                     {"componentType", componentType},
                                     {"count", count},
                                     {"type", type}});
        return static_cast<int>(doc_["accessors"].size()) - 1;
    }

    json& doc() { return doc_; }

    std::string Text() {
        json d = doc_;
        d["buffers"] = json::array({{{"byteLength", bin_.size()},
                                     {"uri", "data:application/octet-stream;base64," + Base64(bin_)}}});
        return d.dump(1);
    }

    std::vector<std::uint8_t> Binary() {
        json d = doc_;
        while (bin_.size() % 4) bin_.push_back(0);
        d["buffers"] = json::array({{{"byteLength", bin_.size()}}});
        std::string text = d.dump();
        while (text.size() % 4) text += ' ';
        std::vector<std::uint8_t> out;
        auto put32 = [&](std::uint32_t v) {
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        };
        put32(0x46546C67);  // "glTF"
        put32(2);
        put32(static_cast<std::uint32_t>(12 + 8 + text.size() + 8 + bin_.size()));
        put32(static_cast<std::uint32_t>(text.size()));
        put32(0x4E4F534A);  // "JSON"
        out.insert(out.end(), text.begin(), text.end());
        put32(static_cast<std::uint32_t>(bin_.size()));
        put32(0x004E4942);  // "BIN\0"
        out.insert(out.end(), bin_.begin(), bin_.end());
        return out;
    }

private:
    json doc_;
    std::vector<std::uint8_t> bin_;
};

// A triangle in the file's z = 0 plane facing +z, with a second primitive without normals.
void AddTwoPrimitiveMesh(GltfBuilder& b) {
    const int pos = b.Accessor(std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}, kFloat, "VEC3", 3);
    const int nrm = b.Accessor(std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1}, kFloat, "VEC3", 3);
    const int uv = b.Accessor(std::vector<float>{0, 1, 1, 1, 0, 0}, kFloat, "VEC2", 3);
    const int idx = b.Accessor(std::vector<std::uint16_t>{0, 1, 2, 0}, kUShort, "SCALAR", 3);
    const int pos2 = b.Accessor(std::vector<float>{0, 0, 5, 0, 1, 5, 1, 0, 5, 1, 1, 5}, kFloat, "VEC3", 4);
    b.doc()["meshes"] = json::array({{{"name", "Body"},
                                      {"primitives",
                                       json::array({{{"attributes", {{"POSITION", pos}, {"NORMAL", nrm}, {"TEXCOORD_0", uv}}},
                                                     {"indices", idx}},
                                                    {{"attributes", {{"POSITION", pos2}}}, {"mode", 5}}})}}});
    b.doc()["nodes"] = json::array({{{"name", "Body"}, {"mesh", 0}}});
}

class GltfLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("contort_gltf_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Write(const char* name, const std::string& text) {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string Write(const char* name, const std::vector<std::uint8_t>& bytes) {
        return Write(name, std::string(bytes.begin(), bytes.end()));
    }

    std::filesystem::path dir_;
};

void ExpectNear(Vector3 expected, Vector3 actual, float eps = 1e-5f) {
    EXPECT_NEAR(expected.x, actual.x, eps);
    EXPECT_NEAR(expected.y, actual.y, eps);
    EXPECT_NEAR(expected.z, actual.z, eps);
}

}  // namespace

TEST_F(GltfLoaderTest, PrimitivesBecomeSubMeshesMirroredIntoEngineSpace) {
    GltfBuilder b;
    AddTwoPrimitiveMesh(b);
    GltfModel model;
    std::string error;
    ASSERT_TRUE(GltfLoader::Load(Write("body.gltf", b.Text()), model, error)) << error;
    ASSERT_EQ(1u, model.meshes.size());
    EXPECT_TRUE(model.skeleton.empty());
    const Mesh& m = *model.meshes[0];
    EXPECT_EQ("Body", m.name);
    ASSERT_EQ(2, m.subMeshCount());
    EXPECT_EQ((SubMeshDescriptor{0, 3}), m.GetSubMesh(0));
    EXPECT_EQ((SubMeshDescriptor{3, 6}), m.GetSubMesh(1)) << "a strip of four vertices is two triangles";
    ASSERT_EQ(7, m.vertexCount());

    ExpectNear(Vector3(-1, 0, 0), m.vertices()[1]);  // x is mirrored
    ExpectNear(Vector3(0, 0, 1), m.normals()[0]);
    EXPECT_EQ(Vector2(0, 0), m.uv(0)[0]) << "v counts from the bottom";
    EXPECT_EQ(Vector2(0, 1), m.uv(0)[2]);
    EXPECT_EQ(Vector2(0, 0), m.uv(0)[3]) << "zero-filled for the primitive without them";

    // Faces keep their front: the winding agrees with the normals, given or computed.
    const std::vector<int> tris = m.triangles();
    for (std::size_t k = 0; k < tris.size(); k += 3) {
        const auto& v = m.vertices();
        const Vector3 face = glm::normalize(glm::cross(v[tris[k + 1]] - v[tris[k]], v[tris[k + 2]] - v[tris[k]]));
        ExpectNear(m.normals()[tris[k]], face);
    }
    ASSERT_EQ(7u, m.tangents().size());
    for (const Vector4& t : m.tangents()) EXPECT_NEAR(1.0f, glm::length(Vector3(t)), 1e-5f);
    ExpectNear(Vector3(-0.5f, 0.5f, 2.5f), m.bounds().center);
}

TEST_F(GltfLoaderTest, BinaryFileLoadsTheSame) {
    GltfBuilder b;
    AddTwoPrimitiveMesh(b);
    GltfModel model;
    std::string error;
    ASSERT_TRUE(GltfLoader::Load(Write("body.glb", b.Binary()), model, error)) << error;
    ASSERT_EQ(1u, model.meshes.size());
    EXPECT_EQ(7, model.meshes[0]->vertexCount());
}

TEST_F(GltfLoaderTest, SkinnedMeshGetsWeightsBindPosesAndParentFirstBones) {
    GltfBuilder b;
    const int pos = b.Accessor(std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}, kFloat, "VEC3", 3);
    const int joints = b.Accessor(std::vector<std::uint8_t>{0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, kUByte, "VEC4", 3);
    const int weights = b.Accessor(std::vector<float>{1, 3, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, kFloat, "VEC4", 3);
    // Joint 0 is the spine, joint 1 the hips: the file lists the child first.
    std::vector<float> ibm(32, 0.0f);
    for (int j = 0; j < 2; ++j) {
        for (int d = 0; d < 4; ++d) ibm[static_cast<std::size_t>(j * 16 + d * 5)] = 1.0f;
    }
    ibm[12] = -1.0f;  // spine: translation (-1, -1.5, -1)
    ibm[13] = -1.5f;
    ibm[14] = -1.0f;
    ibm[16 + 13] = -1.0f;  // hips: translation (0, -1, 0)
    const int inverseBind = b.Accessor(ibm, kFloat, "MAT4", 2);
    b.doc()["meshes"] = json::array(
        {{{"primitives", json::array({{{"attributes", {{"POSITION", pos}, {"JOINTS_0", joints}, {"WEIGHTS_0", weights}}}}})}}});
    const float h = std::sqrt(0.5f);
    b.doc()["nodes"] = json::array({
        {{"name", "Armature"}, {"translation", {0, 0, 1}}, {"children", {1}}},
        {{"name", "Hips"}, {"translation", {0, 1, 0}}, {"children", {2}}},
        {{"name", "Spine"}, {"translation", {1, 0.5, 0}}, {"rotation", {0, h, 0, h}}},
        {{"name", "Runner"}, {"mesh", 0}, {"skin", 0}},
    });
    b.doc()["skins"] = json::array({{{"joints", {2, 1}}, {"inverseBindMatrices", inverseBind}}});

    GltfModel model;
    std::string error;
    ASSERT_TRUE(GltfLoader::Load(Write("runner.gltf", b.Text()), model, error)) << error;
    ASSERT_EQ(2u, model.skeleton.bones.size());
    const SkeletonBone& hips = model.skeleton.bones[0];
    const SkeletonBone& spine = model.skeleton.bones[1];
    EXPECT_EQ("Hips", hips.name);
    EXPECT_EQ(-1, hips.parent);
    ExpectNear(Vector3(0, 1, 1), hips.localPosition);  // the non-bone root's offset is folded in
    EXPECT_EQ("Spine", spine.name);
    EXPECT_EQ(0, spine.parent);
    EXPECT_EQ(1, model.skeleton.FindBone("Spine"));
    ExpectNear(Vector3(-1, 0.5f, 0), spine.localPosition);
    // A turn about y reads the other way round once x is mirrored.
    EXPECT_TRUE(Math::Equal(Quaternion(h, 0, -h, 0), spine.localRotation));

    const Mesh& m = *model.meshes[0];
    EXPECT_EQ("runner", m.name) << "unnamed meshes take the file name";
    ASSERT_EQ(3u, m.boneWeights().size());
    const BoneWeight w = m.boneWeights()[0];
    EXPECT_EQ(glm::ivec4(1, 0, 1, 1), w.bones) << "file joints 0 and 1 are bones 1 and 0";
    EXPECT_FLOAT_EQ(0.25f, w.weights[0]);
    EXPECT_FLOAT_EQ(0.75f, w.weights[1]);
    EXPECT_EQ(glm::ivec4(0, 1, 1, 1), m.boneWeights()[1].bones);
    EXPECT_EQ(glm::vec4(1, 0, 0, 0), m.boneWeights()[2].weights) << "an unweighted vertex follows one bone";
    ASSERT_EQ(2u, m.bindposes().size());
    ExpectNear(Vector3(0, -1, 0), Vector3(m.bindposes()[0][3]));
    ExpectNear(Vector3(1, -1.5f, -1), Vector3(m.bindposes()[1][3]));
}

TEST_F(GltfLoaderTest, BadFilesGiveErrorsNamingFileAndPart) {
    GltfModel model;
    std::string error;
    const std::string missing = (dir_ / "none.gltf").string();
    EXPECT_FALSE(GltfLoader::Load(missing, model, error));
    EXPECT_EQ(missing + ": file not found", error);

    struct Case {
        const char* file;
        std::function<void(GltfBuilder&)> spoil;
        const char* part;
    };
    const Case cases[] = {
        {"nomesh.gltf", [](GltfBuilder& b) { b.Accessor(std::vector<float>{0, 0, 0}, kFloat, "VEC3", 1); },
         ": meshes: the file has no meshes"},
        {"badindex.gltf",
         [](GltfBuilder& b) {
             AddTwoPrimitiveMesh(b);
             b.Accessor(std::vector<std::uint16_t>{0, 1, 9}, kUShort, "SCALAR", 3);
             b.doc()["meshes"][0]["primitives"][0]["indices"] = 5;
         },
         ": meshes[0].primitives[0].indices: index 9 is outside the 3 vertices"},
        {"short.gltf",
         [](GltfBuilder& b) {
             AddTwoPrimitiveMesh(b);
             b.doc()["accessors"][1]["count"] = 40;
         },
         ": meshes[0].primitives[0].attributes.NORMAL: accessor 1: reads past the end"},
        {"type.gltf",
         [](GltfBuilder& b) {
             AddTwoPrimitiveMesh(b);
             b.doc()["meshes"][0]["primitives"][0]["attributes"]["NORMAL"] = 2;
         },
         ": meshes[0].primitives[0].attributes.NORMAL: accessor 2: expected VEC3, found VEC2"},
        {"lines.gltf",
         [](GltfBuilder& b) {
             AddTwoPrimitiveMesh(b);
             b.doc()["meshes"][0]["primitives"][1]["mode"] = 1;
         },
         ": meshes[0].primitives[1]: mode 1 is not triangles"},
    };
    for (const Case& c : cases) {
        GltfBuilder b;
        c.spoil(b);
        const std::string path = Write(c.file, b.Text());
        error.clear();
        EXPECT_FALSE(GltfLoader::Load(path, model, error)) << c.file;
        EXPECT_EQ(0u, error.find(path + c.part)) << error;
    }

    const std::string junk = Write("junk.gltf", std::string("{ not json"));
    EXPECT_FALSE(GltfLoader::Load(junk, model, error));
    EXPECT_EQ(0u, error.find(junk + ": not a readable glTF file")) << error;
    const std::string truncated = Write("cut.glb", std::string("glTF\x02\0\0\0", 8));
    EXPECT_FALSE(GltfLoader::Load(truncated, model, error));
    EXPECT_EQ(0u, error.find(truncated + ": not a readable glTF file")) << error;
    EXPECT_TRUE(model.meshes.empty()) << "a failed load leaves the model alone";
}
