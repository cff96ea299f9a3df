/*
 * Builds small glTF documents in memory, writes them to a temporary folder, loads them through
 * GltfLoader::Load and checks either the model or the error text. GltfBuilder packs arrays into
 * accessors and exposes its JSON through doc(), so a test can spoil one value; that must happen
 * before Text() or Binary() writes the document out. The engine's space mirrors the file's x axis
 * and counts v from the other edge, so expected values often differ in sign from those written.
 * Errors are expected to begin with the file's path, followed by the part at fault.
 */
#include "engine/render/GltfLoader.h"

#include "engine/anim/AnimationClip.h"

#include "support/GltfBuilder.h"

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
using namespace testing_gltf;

namespace {

// A triangle in the file's z = 0 plane facing +z, with a second primitive without normals.
void AddTwoPrimitiveMesh(GltfBuilder& b) {
    // The order of these calls fixes the accessor numbers: positions 0, normals 1, texture
    // coordinates 2, indices 3, second positions 4. Other tests spoil accessors by these numbers,
    // so a new one belongs at the end.
    const int pos = b.Accessor(std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}, kFloat, "VEC3", 3);
    const int nrm = b.Accessor(std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1}, kFloat, "VEC3", 3);
    const int uv = b.Accessor(std::vector<float>{0, 1, 1, 1, 0, 0}, kFloat, "VEC2", 3);
    // The fourth index is not counted; it brings the data to 8 bytes, a multiple of four like the
    // float arrays around it.
    const int idx = b.Accessor(std::vector<std::uint16_t>{0, 1, 2, 0}, kUShort, "SCALAR", 3);
    const int pos2 = b.Accessor(std::vector<float>{0, 0, 5, 0, 1, 5, 1, 0, 5, 1, 1, 5}, kFloat, "VEC3", 4);
    // The second primitive has no indices, normals or texture coordinates, and its mode 5 is
    // glTF's triangle strip, so the loader has to supply or convert what the first one states
    // outright.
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
        // The process id keeps test runs at the same time out of each other's folder, which
        // TearDown deletes whole.
        dir_ = std::filesystem::temp_directory_path() / ("contort_gltf_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Write(const char* name, const std::string& text) {
        const std::string path = (dir_ / name).string();
        // The unnamed stream closes at the end of this statement, so the file is complete before
        // its path is returned. Callers pass that path to Load and look for it again in the
        // errors.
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
    // A descriptor is the first index and the number of indices: the second primitive starts at 3,
    // where the first one's three end.
    EXPECT_EQ((SubMeshDescriptor{0, 3}), m.GetSubMesh(0));
    EXPECT_EQ((SubMeshDescriptor{3, 6}), m.GetSubMesh(1)) << "a strip of four vertices is two triangles";
    // The vertices of both primitives share one list, 3 + 4, so vertex 3 is the first of the
    // strip.
    ASSERT_EQ(7, m.vertexCount());

    ExpectNear(Vector3(-1, 0, 0), m.vertices()[1]);  // x is mirrored
    ExpectNear(Vector3(0, 0, 1), m.normals()[0]);
    EXPECT_EQ(Vector2(0, 0), m.uv(0)[0]) << "v counts from the bottom";
    // The third vertex has v = 0 in the file, and 1 - 0 = 1.
    EXPECT_EQ(Vector2(0, 1), m.uv(0)[2]);
    EXPECT_EQ(Vector2(0, 0), m.uv(0)[3]) << "zero-filled for the primitive without them";

    // Faces keep their front: the winding agrees with the normals, given or computed.
    const std::vector<int> tris = m.triangles();
    for (std::size_t k = 0; k < tris.size(); k += 3) {
        const auto& v = m.vertices();
        // Mirroring one axis turns a triangle inside out. Unless the loader also swaps its index
        // order, this cross product comes out opposite to the stored normal.
        const Vector3 face = glm::normalize(glm::cross(v[tris[k + 1]] - v[tris[k]], v[tris[k + 2]] - v[tris[k]]));
        ExpectNear(m.normals()[tris[k]], face);
    }
    EXPECT_TRUE(m.tangents().empty()) << "no material of ours is normal-mapped, so none are made up";
    // Over both primitives x runs from -1 to 0, y from 0 to 1 and z from 0 to 5, so the bounds
    // have to cover the strip at z = 5 as well.
    ExpectNear(Vector3(-0.5f, 0.5f, 2.5f), m.bounds().center);
}

TEST_F(GltfLoaderTest, TangentsOfTheFileAreKeptAndGapsBesideThemFilled) {
    GltfBuilder b;
    AddTwoPrimitiveMesh(b);
    // Just the first primitive gets tangents. The third has w = -1, so both signs of the
    // bitangent's side are tested.
    b.doc()["meshes"][0]["primitives"][0]["attributes"]["TANGENT"] =
        b.Accessor(std::vector<float>{1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, -1}, kFloat, "VEC4", 3);
    GltfModel model;
    std::string error;
    ASSERT_TRUE(GltfLoader::Load(Write("body.gltf", b.Text()), model, error)) << error;
    const Mesh& m = *model.meshes[0];
    ASSERT_EQ(7u, m.tangents().size());
    EXPECT_EQ(Vector4(-1, 0, 0, -1), m.tangents()[0]) << "mirrored, and the bitangent's side with it";
    // x is zero here, so w alone shows the change, from -1 to 1.
    EXPECT_EQ(Vector4(0, 1, 0, 1), m.tangents()[2]);
    // Vertices 3 to 6 belong to the strip, which has no tangents in the file. Once a mesh has
    // some, the rest must be filled with usable unit vectors, not zeros.
    for (std::size_t i = 3; i < 7; ++i) EXPECT_NEAR(1.0f, glm::length(Vector3(m.tangents()[i])), 1e-5f) << "vertex " << i;
}

TEST_F(GltfLoaderTest, BinaryFileLoadsTheSame) {
    GltfBuilder b;
    AddTwoPrimitiveMesh(b);
    GltfModel model;
    std::string error;
    // The document is the same as in the text form; just the container differs, so the vertex
    // count is enough to compare.
    ASSERT_TRUE(GltfLoader::Load(Write("body.glb", b.Binary()), model, error)) << error;
    ASSERT_EQ(1u, model.meshes.size());
    EXPECT_EQ(7, model.meshes[0]->vertexCount());
}

TEST_F(GltfLoaderTest, SkinnedMeshGetsWeightsBindPosesAndParentFirstBones) {
    GltfBuilder b;
    const int pos = b.Accessor(std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}, kFloat, "VEC3", 3);
    // Four joint numbers per vertex, matched slot by slot with the weights below. Vertex 0 weighs
    // its joints 1 and 3, which do not add up to one, and vertex 2 has no weight at all.
    const int joints = b.Accessor(std::vector<std::uint8_t>{0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, kUByte, "VEC4", 3);
    const int weights = b.Accessor(std::vector<float>{1, 3, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, kFloat, "VEC4", 3);
    // Joint 0 is the spine, joint 1 the hips: the file lists the child first.
    std::vector<float> ibm(32, 0.0f);
    for (int j = 0; j < 2; ++j) {
        // The matrices are stored column by column, 16 numbers each, so steps of 5 walk the
        // diagonal and make two identities. The translation then sits at places 12 to 14 of each.
        for (int d = 0; d < 4; ++d) ibm[static_cast<std::size_t>(j * 16 + d * 5)] = 1.0f;
    }
    ibm[12] = -1.0f;  // spine: translation (-1, -1.5, -1)
    ibm[13] = -1.5f;
    ibm[14] = -1.0f;
    ibm[16 + 13] = -1.0f;  // hips: translation (0, -1, 0)
    const int inverseBind = b.Accessor(ibm, kFloat, "MAT4", 2);
    b.doc()["meshes"] = json::array(
        {{{"primitives", json::array({{{"attributes", {{"POSITION", pos}, {"JOINTS_0", joints}, {"WEIGHTS_0", weights}}}}})}}});
    // The sine and cosine of 45 degrees: (0, h, 0, h), with w last as glTF stores it, is a quarter
    // turn about y.
    const float h = std::sqrt(0.5f);
    b.doc()["nodes"] = json::array({
        {{"name", "Armature"}, {"translation", {0, 0, 1}}, {"children", {1}}},
        {{"name", "Hips"}, {"translation", {0, 1, 0}}, {"children", {2}}},
        {{"name", "Spine"}, {"translation", {1, 0.5, 0}}, {"rotation", {0, h, 0, h}}},
        {{"name", "Runner"}, {"mesh", 0}, {"skin", 0}},
    });
    // Joint numbers are places in this list, not node numbers: joint 0 is node 2, joint 1 is node
    // 1. "Armature" is not listed and so becomes no bone.
    b.doc()["skins"] = json::array({{{"joints", {2, 1}}, {"inverseBindMatrices", inverseBind}}});

    GltfModel model;
    std::string error;
    ASSERT_TRUE(GltfLoader::Load(Write("runner.gltf", b.Text()), model, error)) << error;
    ASSERT_EQ(2u, model.skeleton.bones.size());
    // Bones are ordered with parents before children, so code that walks the list finds a parent's
    // pose ready. The hips come first although the file lists them second.
    const SkeletonBone& hips = model.skeleton.bones[0];
    const SkeletonBone& spine = model.skeleton.bones[1];
    EXPECT_EQ("Hips", hips.name);
    EXPECT_EQ(-1, hips.parent);
    // The armature's (0, 0, 1) plus the hips' (0, 1, 0). Without this the whole skeleton would
    // lose the offset of the node above it.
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
    // The two unused slots hold joint 0 in the file, so they too are renumbered, to bone 1.
    EXPECT_EQ(glm::ivec4(1, 0, 1, 1), w.bones) << "file joints 0 and 1 are bones 1 and 0";
    // The weights 1 and 3 are divided by their sum of 4.
    EXPECT_FLOAT_EQ(0.25f, w.weights[0]);
    EXPECT_FLOAT_EQ(0.75f, w.weights[1]);
    EXPECT_EQ(glm::ivec4(0, 1, 1, 1), m.boneWeights()[1].bones);
    EXPECT_EQ(glm::vec4(1, 0, 0, 0), m.boneWeights()[2].weights) << "an unweighted vertex follows one bone";
    ASSERT_EQ(2u, m.bindposes().size());
    // Bind poses follow the order of the bones, not of the file's joints, so the hips' matrix
    // comes first. The fourth column is the translation; the spine's x turns from -1 to 1 with the
    // mirror.
    ExpectNear(Vector3(0, -1, 0), Vector3(m.bindposes()[0][3]));
    ExpectNear(Vector3(1, -1.5f, -1), Vector3(m.bindposes()[1][3]));
}

// Vertex 1 of the triangle moved by a sparse accessor over the dense positions, and the normals
// given only sparsely over zeros; `spoil` breaks one rule of the sparse part.
std::string SparseTriangle(GltfBuilder& b, const std::function<void(json& sparse)>& spoil = nullptr) {
    const int pos = b.Accessor(std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}, kFloat, "VEC3", 3);
    const std::vector<std::uint16_t> which = {1, 2};
    // View takes raw bytes, so typed arrays are passed as the byte range from their first element
    // to just past their last.
    const int indexView = b.View(std::vector<std::uint8_t>(reinterpret_cast<const std::uint8_t*>(which.data()),
                                                           reinterpret_cast<const std::uint8_t*>(which.data() + 2)));
    // One position for each listed element: vertex 1 becomes (5, 0, 0) and vertex 2 becomes (0, 7,
    // 0), while vertex 0 keeps its dense value.
    const std::vector<float> moved = {5, 0, 0, 0, 7, 0};
    const int valueView = b.View(std::vector<std::uint8_t>(reinterpret_cast<const std::uint8_t*>(moved.data()),
                                                           reinterpret_cast<const std::uint8_t*>(moved.data() + 6)));
    json sparse = {{"count", 2},
                   {"indices", {{"bufferView", indexView}, {"componentType", kUShort}}},
                   {"values", {{"bufferView", valueView}}}};
    // Must run before the next line, which copies `sparse` into the document; a later change would
    // not reach the file.
    if (spoil) spoil(sparse);
    b.doc()["accessors"][static_cast<std::size_t>(pos)]["sparse"] = sparse;
    const std::vector<std::uint8_t> one = {0};
    const std::vector<float> up = {0, 0, 1};
    const int normalIndex = b.View(one);
    const int normalValue = b.View(std::vector<std::uint8_t>(reinterpret_cast<const std::uint8_t*>(up.data()),
                                                             reinterpret_cast<const std::uint8_t*>(up.data() + 3)));
    // Written straight into the document because this accessor must have no buffer view of its
    // own. Element 0 comes from the sparse part and the other two have to start as zeros.
    b.doc()["accessors"].push_back({{"componentType", kFloat}, {"count", 3}, {"type", "VEC3"},
                                    {"sparse", {{"count", 1},
                                                {"indices", {{"bufferView", normalIndex}, {"componentType", kUByte}}},
                                                {"values", {{"bufferView", normalValue}}}}}});
    // The accessor was added by hand, so its number is taken from its place at the end of the
    // list.
    const int nrm = static_cast<int>(b.doc()["accessors"].size()) - 1;
    b.doc()["meshes"] = json::array({{{"name", "Tri"}, {"primitives", json::array({{{"attributes", {{"POSITION", pos}, {"NORMAL", nrm}}}}})}}});
    b.doc()["nodes"] = json::array({{{"name", "Tri"}, {"mesh", 0}}});
    return b.Text();
}

TEST_F(GltfLoaderTest, SparseAccessorsReplaceTheirElementsOverBaseValuesOrZeros) {
    GltfBuilder b;
    GltfModel model;
    std::string error;
    ASSERT_TRUE(GltfLoader::Load(Write("sparse.gltf", SparseTriangle(b)), model, error)) << error;
    EXPECT_TRUE(model.warnings.empty());
    const Mesh& m = *model.meshes[0];
    ASSERT_EQ(3, m.vertexCount());
    ExpectNear(Vector3(0, 0, 0), m.vertices()[0]);
    // The sparse value goes through the same mirroring as a dense one, from 5 to -5.
    ExpectNear(Vector3(-5, 0, 0), m.vertices()[1]);
    ExpectNear(Vector3(0, 7, 0), m.vertices()[2]);
    ExpectNear(Vector3(0, 0, 1), m.normals()[0]);
    EXPECT_TRUE(std::isfinite(m.normals()[1].x)) << "elements not listed start as zeros in a sparse accessor without a view";

    struct Case {
        const char* name;
        std::function<void(json&)> spoil;
        const char* part;
    };
    // Each case breaks one field. The values take 24 bytes, two vectors of 12, so a start at byte
    // 8 leaves just 16 and runs past the end of the view; a count of 4 exceeds the three elements
    // there are.
    const Case cases[] = {
        {"outside", [](json& s) { s["values"]["byteOffset"] = 8; }, "accessor 0: sparse: values: reads past the end"},
        {"count", [](json& s) { s["count"] = 4; }, "accessor 0: sparse: count 4 is not between 1 and the accessor's 3"},
        {"type", [](json& s) { s["indices"]["componentType"] = kFloat; }, "accessor 0: sparse: indices: expected unsigned integers"},
        {"view", [](json& s) { s["indices"]["bufferView"] = 40; }, "accessor 0: sparse: indices: buffer view 40 does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GltfBuilder bad;
        const std::string path = Write("bad.gltf", SparseTriangle(bad, c.spoil));
        EXPECT_FALSE(GltfLoader::Load(path, model, error));
        const std::string expected = path + ": meshes[0].primitives[0].attributes.POSITION: " + c.part;
        // rfind from position 0 matches at the very start or not at all, so the message has to
        // begin with this text but may go on after it.
        EXPECT_EQ(0u, error.rfind(expected, 0)) << error;
    }
    // Listed elements out of range or out of order are refused too.
    for (const auto& [which, part] : {std::pair{std::vector<std::uint16_t>{1, 3}, "index 3 is outside the accessor's 3 elements"},
                                      std::pair{std::vector<std::uint16_t>{2, 1}, "indices must increase"}}) {
        GltfBuilder bad;
        // The view is made in the same builder before the triangle. That shifts the numbers of the
        // later views, which does no harm because SparseTriangle uses the numbers it gets back.
        const int view = bad.View(std::vector<std::uint8_t>(reinterpret_cast<const std::uint8_t*>(which.data()),
                                                            reinterpret_cast<const std::uint8_t*>(which.data() + 2)));
        const std::string path = Write("order.gltf", SparseTriangle(bad, [&](json& s) { s["indices"]["bufferView"] = view; }));
        EXPECT_FALSE(GltfLoader::Load(path, model, error));
        EXPECT_EQ(path + ": meshes[0].primitives[0].attributes.POSITION: accessor 0: sparse: " + part, error);
    }
}

// One bone animated on all three channels: scale linear, translation and rotation as cubic
// splines whose tangents must be mirrored with their values.
TEST_F(GltfLoaderTest, AnimationChannelsKeepTheirInterpolationAndMirrorTangentsWithValues) {
    GltfBuilder b;
    const int pos = b.Accessor(std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}, kFloat, "VEC3", 3);
    b.doc()["meshes"] = json::array({{{"name", "Tri"}, {"primitives", json::array({{{"attributes", {{"POSITION", pos}}}}})}}});
    // The animated node has a parent, so that its curve path has to be built from both names.
    b.doc()["nodes"] = json::array({{{"name", "Rig"}, {"children", {1}}}, {{"name", "Arm"}, {"mesh", 0}}});
    const float h = std::sqrt(0.5f);
    // The scale lasts 2 seconds and the other channels 1, so the clip's length shows whether the
    // longest one was taken.
    const int scaleTimes = b.Accessor(std::vector<float>{0, 2}, kFloat, "SCALAR", 2);
    const int scales = b.Accessor(std::vector<float>{1, 1, 1, 3, 1, 1}, kFloat, "VEC3", 2);
    const int times = b.Accessor(std::vector<float>{0, 1}, kFloat, "SCALAR", 2);
    // Per key: in-tangent, value, out-tangent. Leaving (0, 0, 0) with slope (2, 2, 0) towards (1, 1, 0).
    const int moves = b.Accessor(std::vector<float>{0, 0, 0, 0, 0, 0, 2, 2, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0}, kFloat, "VEC3", 6);
    // From no turn to 90 degrees about the file's +z, flat at both ends; the first key's
    // out-tangent only checks its mirroring.
    const int turns = b.Accessor(std::vector<float>{0, 0, 0, 0, 0, 0, 0, 1, 0.5f, 0.25f, 0.125f, 0,  //
                                                    0, 0, 0, 0, 0, 0, h, h, 0, 0, 0, 0},
                                 kFloat, "VEC4", 6);
    // The first sampler names no interpolation, for which glTF's default is linear.
    b.doc()["animations"] = json::array({{{"name", "Grow"},
                                          {"samplers", json::array({{{"input", scaleTimes}, {"output", scales}},
                                                                    {{"input", times}, {"output", moves}, {"interpolation", "CUBICSPLINE"}},
                                                                    {{"input", times}, {"output", turns}, {"interpolation", "CUBICSPLINE"}}})},
                                          {"channels", json::array({{{"sampler", 0}, {"target", {{"node", 1}, {"path", "scale"}}}},
                                                                    {{"sampler", 1}, {"target", {{"node", 1}, {"path", "translation"}}}},
                                                                    {{"sampler", 2}, {"target", {{"node", 1}, {"path", "rotation"}}}}})}}});
    GltfModel model;
    std::string error;
    ASSERT_TRUE(GltfLoader::Load(Write("grow.gltf", b.Text()), model, error)) << error;
    ASSERT_EQ(1u, model.clips.size());
    const AnimationClip& clip = *model.clips[0];
    EXPECT_EQ("Grow", clip.name);
    EXPECT_FLOAT_EQ(2.0f, clip.length) << "the longest channel";
    ASSERT_EQ(1u, clip.curves.size()) << "one curve per node, whatever its channels";
    const BoneCurve& arm = clip.curves[0];
    EXPECT_EQ("Rig/Arm", arm.path);

    EXPECT_EQ(Interpolation::Linear, arm.scaleMode);
    // Halfway between scale 1 and 3. A mirrored x would give -2, which would turn the arm inside
    // out.
    ExpectNear(Vector3(2, 1, 1), AnimationClip::Evaluate(arm.scale, 1.0f, arm.scaleMode));  // scale is not mirrored

    EXPECT_EQ(Interpolation::CubicSpline, arm.positionMode);
    ASSERT_EQ(2u, arm.position.size()) << "three values per key make one key";
    ExpectNear(Vector3(-1, 1, 0), arm.position[1].value);
    ExpectNear(Vector3(-2, 2, 0), arm.position[0].outTangent);
    // Hermite halfway: 0.125 × slope + 0.5 × end = 0.75 on each axis, x mirrored.
    ExpectNear(Vector3(-0.75f, 0.75f, 0), AnimationClip::Evaluate(arm.position, 0.5f, arm.positionMode));

    EXPECT_EQ(Interpolation::CubicSpline, arm.rotationMode);
    ASSERT_EQ(2u, arm.orientation.size());
    // Mirroring x keeps a turn about x and reverses those about y and z, so y and z change sign
    // and x does not. The tangent has to follow the same rule as the rotation itself.
    EXPECT_EQ(Vector4(0.5f, -0.25f, -0.125f, 0), arm.orientation[0].outTangent);
    // With flat ends the blend weight is 3u² - 2u³ (0.15625 at a quarter), not the slerp's u.
    const float s = 0.15625f;
    // The blend of no turn and the quarter turn has z = s × h and w = (1 - s) + s × h; twice the
    // angle between them is the turn, about 13.2 degrees. A slerp at a quarter would give 22.5.
    // The length of the quaternion cancels out, so it need not be normalised first.
    const float angle = 2.0f * std::atan2(s * h, (1.0f - s) + s * h) * 180.0f / 3.14159265f;
    std::vector<QuaternionKey> flat = arm.orientation;
    // The made-up out-tangent of the first key would bend the curve, so it is cleared, in a copy,
    // to get the flat end the formula assumes.
    flat[0].outTangent = Vector4(0.0f);
    EXPECT_TRUE(Math::Equal(Math::AngleAxis(-angle, Vector3(0, 0, 1)), AnimationClip::Evaluate(flat, 0.25f, arm.rotationMode)))
        << "turned the other way round by the mirror";
}

TEST_F(GltfLoaderTest, BadFilesGiveErrorsNamingFileAndPart) {
    GltfModel model;
    std::string error;
    const std::string missing = (dir_ / "none.gltf").string();
    // A file that is not there has its own message, apart from one that exists but cannot be
    // parsed.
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
             // The shared mesh already uses accessors 0 to 4, so the one just added is number 5.
             // Its last index, 9, lies beyond the three vertices.
             b.doc()["meshes"][0]["primitives"][0]["indices"] = 5;
         },
         ": meshes[0].primitives[0].indices: index 9 is outside the 3 vertices"},
        {"short.gltf",
         [](GltfBuilder& b) {
             AddTwoPrimitiveMesh(b);
             // Forty normals of 12 bytes need 480, while the data holds 36.
             b.doc()["accessors"][1]["count"] = 40;
         },
         ": meshes[0].primitives[0].attributes.NORMAL: accessor 1: reads past the end"},
        {"type.gltf",
         [](GltfBuilder& b) {
             AddTwoPrimitiveMesh(b);
             // Accessor 2 holds the texture coordinates, two numbers each where a normal needs
             // three.
             b.doc()["meshes"][0]["primitives"][0]["attributes"]["NORMAL"] = 2;
         },
         ": meshes[0].primitives[0].attributes.NORMAL: accessor 2: expected VEC3, found VEC2"},
        {"lines.gltf",
         [](GltfBuilder& b) {
             AddTwoPrimitiveMesh(b);
             // Mode 1 is lines in glTF, which cannot become triangles.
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
        // A find result of 0 means that the message begins with the path and the part.
        EXPECT_EQ(0u, error.find(path + c.part)) << error;
    }

    const std::string junk = Write("junk.gltf", std::string("{ not json"));
    EXPECT_FALSE(GltfLoader::Load(junk, model, error));
    EXPECT_EQ(0u, error.find(junk + ": not a readable glTF file")) << error;
    // The length is given because the text contains zero bytes, at which a plain C string would
    // end. A binary glTF header takes 12 bytes, so 8 cut it short.
    const std::string truncated = Write("cut.glb", std::string("glTF\x02\0\0\0", 8));
    EXPECT_FALSE(GltfLoader::Load(truncated, model, error));
    EXPECT_EQ(0u, error.find(truncated + ": not a readable glTF file")) << error;
    // Each load in this test fails and all of them share one model, so a mesh left by a
    // half-finished load would show here.
    EXPECT_TRUE(model.meshes.empty()) << "a failed load leaves the model alone";
}

TEST_F(GltfLoaderTest, NumbersOutOfRangeOrOfTheWrongTypeAreRefusedWhereTheyStand) {
    struct Case {
        const char* name;
        std::function<void(GltfBuilder&)> spoil;
        // Compared in full, unlike the prefixes of the test above. It starts with the place of the
        // value in the document, as a path of keys and list positions.
        const char* error;  // after "FILE: "
    };
    // The values sit at the edges of the number types: 4294967296 is 2^32 and would turn into 0 if
    // cut to 32 bits, and 2147483648 is one more than the largest int. 1e39 fits a double but not
    // a float.
    const Case cases[] = {
        {"index that would wrap to 0", [](GltfBuilder& b) { b.doc()["accessors"][1]["bufferView"] = 4294967296ull; },
         "/accessors/1/bufferView: expected a whole number from 0 to 2147483647, found 4294967296"},
        {"negative index read as none", [](GltfBuilder& b) { b.doc()["nodes"][0]["mesh"] = -1; },
         "/nodes/0/mesh: expected a whole number from 0 to 2147483647, found -1"},
        {"index as text", [](GltfBuilder& b) { b.doc()["meshes"][0]["primitives"][0]["indices"] = "3"; },
         "/meshes/0/primitives/0/indices: expected a whole number from 0 to 2147483647"},
        {"attribute index", [](GltfBuilder& b) { b.doc()["meshes"][0]["primitives"][0]["attributes"]["NORMAL"] = 2147483648ull; },
         "/meshes/0/primitives/0/attributes/NORMAL: expected a whole number from 0 to 2147483647, found 2147483648"},
        {"child list", [](GltfBuilder& b) { b.doc()["nodes"][0]["children"] = json::array({0.5}); },
         "/nodes/0/children/0: expected a whole number from 0 to 2147483647, found 0.5"},
        {"negative byte offset", [](GltfBuilder& b) { b.doc()["accessors"][0]["byteOffset"] = -4; },
         "/accessors/0/byteOffset: expected a whole number of 0 or more, found -4"},
        {"count as a flag", [](GltfBuilder& b) { b.doc()["accessors"][0]["count"] = true; },
         "/accessors/0/count: expected a whole number of 0 or more"},
        {"translation beyond a float", [](GltfBuilder& b) { b.doc()["nodes"][0]["translation"] = json::array({0, 1e39, 0}); },
         "/nodes/0/translation/1: expected a number, 1e+39 is out of range"},
        {"colour beyond a float",
         [](GltfBuilder& b) {
             b.doc()["materials"] = json::array({{{"pbrMetallicRoughness", {{"baseColorFactor", json::array({1, 1, -1e300, 1})}}}}});
         },
         "/materials/0/pbrMetallicRoughness/baseColorFactor/2: expected a number, -1e+300 is out of range"},
    };
    for (const Case& c : cases) {
        GltfBuilder b;
        AddTwoPrimitiveMesh(b);
        // The mesh is complete before one value is replaced, so the refusal can be put down to
        // that value alone.
        c.spoil(b);
        GltfModel model;
        std::string error;
        const std::string path = Write("numbers.gltf", b.Text());
        EXPECT_FALSE(GltfLoader::Load(path, model, error)) << c.name;
        EXPECT_EQ(path + ": " + c.error, error) << c.name;
        // The binary form carries the same document.
        const std::string glb = Write("numbers.glb", b.Binary());
        EXPECT_FALSE(GltfLoader::Load(glb, model, error)) << c.name;
        EXPECT_EQ(glb + ": " + c.error, error) << c.name;
    }

    // A number beyond a double is placed too; numbers in a tool's extras are not the reader's.
    GltfBuilder b;
    AddTwoPrimitiveMesh(b);
    // A number easy to find in the text. A double cannot hold 1e400, so it cannot be set through
    // the document and is put into the written text below.
    b.doc()["nodes"][0]["scale"] = json::array({1, 1, 12345.5});
    // -7 would be refused as the node's own mesh; inside "extras" it must not stop the load.
    b.doc()["nodes"][0]["extras"] = {{"exportedBy", -1e300}, {"mesh", -7}};
    std::string text = b.Text();
    GltfModel model;
    std::string error;
    // Loading succeeds before the replacement, so the later failure comes from the huge number and
    // not from the extras.
    ASSERT_TRUE(GltfLoader::Load(Write("extras.gltf", text), model, error)) << error;
    // 7 is the length of "12345.5", so exactly that number is replaced and the text around it
    // stays valid.
    text.replace(text.find("12345.5"), 7, "1e400");
    const std::string huge = Write("huge.gltf", text);
    EXPECT_FALSE(GltfLoader::Load(huge, model, error));
    EXPECT_EQ(huge + ": /nodes/0/scale/2: the number 1e400 is too large", error);
}

namespace {

TEST_F(GltfLoaderTest, OffsetsNearTheTopOfTheRangeCannotWrapBackIntoTheBuffer) {
    // Each pair of offsets adds up past 2^64 to a small number inside the buffer.
    static constexpr std::uint64_t kNearTop = 18446744073709547520ull;  // 2^64 - 4096
    struct Case {
        const char* name;
        std::function<void(GltfBuilder&)> spoil;
    };
    const Case cases[] = {
        {"view offset",
         [](GltfBuilder& b) {
             b.doc()["bufferViews"][0]["byteOffset"] = kNearTop;
             // Offset plus length is 2^64 + 36, which wraps to 36, just the size of the position
             // data. A check on the plain sum would accept it.
             b.doc()["bufferViews"][0]["byteLength"] = 4096 + 36;
             // 342 × 12 = 4104 bytes from 2^64 - 4096 wrap to 8, again a place inside the buffer.
             b.doc()["accessors"][0]["count"] = 342;  // 342 × 12 bytes reach just past 2^64
         }},
        {"accessor offset",
         [](GltfBuilder& b) { b.doc()["accessors"][0]["byteOffset"] = 18446744073709551608ull; }},  // 2^64 - 8
    };
    for (const Case& c : cases) {
        GltfBuilder b;
        AddTwoPrimitiveMesh(b);
        c.spoil(b);
        const std::string path = Write("wrap.gltf", b.Text());
        GltfModel model;
        std::string error;
        EXPECT_FALSE(GltfLoader::Load(path, model, error)) << c.name;
        // The message is searched in two pieces, the place and the reason, so the wording between
        // them is left open.
        EXPECT_NE(std::string::npos, error.find("meshes[0].primitives[0].attributes.POSITION: accessor 0: ")) << c.name << ": " << error;
        EXPECT_NE(std::string::npos, error.find("reads past the end of its buffer view or buffer")) << c.name << ": " << error;
    }
}

TEST_F(GltfLoaderTest, BuffersAndImagesStayInsideTheAssetFolder) {
    const std::filesystem::path root = dir_ / "assets";
    // The model goes into "Meshes", one level below the root, so "../.." from there leads to the
    // folder that holds the asset folder.
    std::filesystem::create_directories(root / "Meshes" / "Data");
    GltfBuilder source;
    AddTwoPrimitiveMesh(source);
    const std::string text = source.Text();
    // Parsed back from the text, since the buffer's data URI is needed both as the source of the
    // bytes and as the working document of the image test below.
    const json withBuffer = json::parse(text);
    // The buffer's bytes as a file of their own, placed inside and outside the asset folder.
    const std::string dataUri = withBuffer["buffers"][0]["uri"];
    // Decodes base64: each character adds 6 bits, and a byte goes out once 8 or more are held.
    // After two characters there are 12, so the top 8 leave and 4 stay. Old bits are not cleared
    // from `acc`; they move up and the mask drops them. The input must hold just base64
    // characters, with "=" ending it.
    const std::string bytes = [&] {
        static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        const std::string b64 = dataUri.substr(dataUri.find(',') + 1);
        std::uint32_t acc = 0;
        int bits = 0;
        for (char ch : b64) {
            if (ch == '=') break;
            acc = (acc << 6) | static_cast<std::uint32_t>(digits.find(ch));
            bits += 6;
            if (bits >= 8) {
                bits -= 8;
                out += static_cast<char>((acc >> bits) & 0xFF);
            }
        }
        return out;
    }();
    std::ofstream(root / "Meshes" / "Data" / "body.bin", std::ios::binary) << bytes;
    // The same valid bytes as inside, so a refusal is due to where the file lies and not to what
    // it contains.
    std::ofstream(dir_ / "secret.bin", std::ios::binary) << bytes;
    // The link's own path is inside the asset folder but its target is not, so comparing the
    // written path alone would let it through.
    std::filesystem::create_symlink(dir_ / "secret.bin", root / "Meshes" / "link.bin");

    struct Case {
        const char* uri;
        bool loads;
    };
    // Kept in a named string because the case below stores just a pointer to its characters.
    const std::string outside = (dir_ / "secret.bin").string();
    // A path may step up as long as it ends inside, as the second case does. "%2E" is an encoded
    // dot, so the fourth is the third in disguise and has to be decoded before it is judged.
    const Case cases[] = {
        {"Data/body.bin", true},
        {"Data/../Data/body.bin", true},
        {"../../secret.bin", false},
        {"%2E%2E/%2E%2E/secret.bin", false},
        {outside.c_str(), false},
        {"link.bin", false},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that one URI does not carry over into the next.
        json doc = withBuffer;
        doc["buffers"][0]["uri"] = c.uri;
        const std::string path = (root / "Meshes" / "model.gltf").string();
        std::ofstream(path) << doc.dump();
        GltfModel model;
        std::string error;
        // The last argument names the asset folder that the referenced files must stay in.
        EXPECT_EQ(c.loads, GltfLoader::Load(path, model, error, root.string())) << c.uri << ": " << error;
        if (!c.loads) {
            EXPECT_EQ(0u, error.find(path + ": ")) << error;
            // Two messages are accepted: a path that leads out of the folder and one that is not
            // relative at all are refused with different words.
            EXPECT_TRUE(error.find("outside the asset folder") != std::string::npos ||
                        error.find("must be a path relative") != std::string::npos)
                << error;
        }
    }

    // An image beside the asset folder is refused the same way.
    json doc = withBuffer;
    // No such image is ever written, so this message shows that the place is judged before the
    // file is looked for. The buffer is still the data URI and loads without a file.
    doc["images"] = json::array({{{"uri", "../../secret.png"}}});
    doc["textures"] = json::array({{{"source", 0}}});
    doc["materials"] = json::array({{{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}}});
    // Ties the image to the mesh through material and texture, so that loading the primitive leads
    // to it.
    doc["meshes"][0]["primitives"][0]["material"] = 0;
    const std::string path = (root / "Meshes" / "textured.gltf").string();
    std::ofstream(path) << doc.dump();
    GltfModel model;
    std::string error;
    EXPECT_FALSE(GltfLoader::Load(path, model, error, root.string()));
    EXPECT_EQ(path + ": images[0].uri: \"../../secret.png\" lies outside the asset folder", error);
}

}  // namespace
