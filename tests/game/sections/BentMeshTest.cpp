// Combining the contortionist's body parts into one mesh with one material per part.

#include "../game/GameWorld.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "sections/BentMesh.h"

#include <memory>

using engine::Vector3;

namespace {

// Provides a holder with its own empty MeshFilter and MeshRenderer, to which tests add cube parts.
// BentMesh combines the parts as it is created, so Create is kept apart from SetUp and has to come
// after the first calls to Part.
class BentMeshTest : public GameWorld {
protected:
    engine::SceneObject* root = nullptr;
    BentMesh* body = nullptr;

    void SetUp() override {
        GameWorld::SetUp();
        root = &scene->CreateObject("Contortionist");
        root->AddComponent<engine::MeshFilter>();
        root->AddComponent<engine::MeshRenderer>();
    }
    void Create() { body = &root->AddComponent<BentMesh>(); }
    engine::SceneObject& Part(const std::string& name, Vector3 position, engine::Transform* parent = nullptr) {
        engine::SceneObject& o = scene->CreateObject(name);
        // Parts go under the holder unless another parent is given, which allows nested parts.
        o.transform().SetParent(parent ? parent : &root->transform(), false);
        o.transform().SetLocalPosition(position);
        o.AddComponent<engine::MeshFilter>().sharedMesh = engine::MeshPrimitives::Cube();
        // Every part gets a material object of its own, so comparing pointers shows which part a
        // sub-mesh came from.
        o.AddComponent<engine::MeshRenderer>().sharedMaterials = {std::make_shared<engine::Material>("Lit")};
        return o;
    }
    std::shared_ptr<engine::Material> MaterialOf(engine::SceneObject& o) {
        return o.GetComponent<engine::MeshRenderer>()->sharedMaterials.front();
    }
    // Averages the corners of a sub-mesh's triangles. Corners shared by two triangles count twice,
    // but on a cube they lie opposite each other on each face, so the result is still the centre.
    // The sub-mesh must have triangles, or the division is by zero.
    static Vector3 Centre(const engine::Mesh& mesh, int subMesh) {
        Vector3 sum(0.0f);
        const std::vector<int> indices = mesh.GetTriangles(subMesh);
        for (int i : indices) sum += mesh.vertices()[static_cast<std::size_t>(i)];
        return sum / static_cast<float>(indices.size());
    }
};

}  // namespace

// The holder's filter has no mesh, so it adds no sub-mesh, and the holder itself is not switched
// off.
TEST_F(BentMeshTest, OnlyItsOwnHolderGivesAnEmptyMeshAndNoMaterials) {
    Create();
    ASSERT_TRUE(body->Mesh());
    EXPECT_EQ(body->Mesh()->vertexCount(), 0);
    EXPECT_EQ(body->Mesh()->subMeshCount(), 0);
    EXPECT_TRUE(body->Materials().empty());
    EXPECT_TRUE(root->activeSelf());
}

TEST_F(BentMeshTest, PartsBecomeSubMeshesInHierarchyOrderInTheWorldSpaceOfTheMoment) {
    root->transform().SetPosition(Vector3(0.0f, 10.0f, 0.0f));
    engine::SceneObject& legs = Part("Legs", Vector3(0.0f, 0.5f, 0.0f));
    engine::SceneObject& torso = Part("Torso", Vector3(0.0f, 1.5f, 0.0f));
    engine::SceneObject& head = Part("Head", Vector3(0.0f, 0.7f, 0.0f), &torso.transform());
    head.SetActive(false);  // an inactive part is still a part
    Create();
    auto mesh = body->Mesh();
    ASSERT_EQ(mesh->subMeshCount(), 3);
    EXPECT_EQ(mesh->vertexCount(), 3 * engine::MeshPrimitives::Cube()->vertexCount());
    ASSERT_EQ(body->Materials().size(), 3u);
    EXPECT_EQ(body->Materials()[0], MaterialOf(legs));
    EXPECT_EQ(body->Materials()[1], MaterialOf(torso));
    EXPECT_EQ(body->Materials()[2], MaterialOf(head));
    // The parts are switched off once merged, while the holder stays active to show the combined
    // mesh.
    for (auto* part : {&legs, &torso, &head}) EXPECT_FALSE(part->activeSelf()) << part->name;
    EXPECT_TRUE(root->activeSelf());
    const float eps = 1e-4f;
    // Vertices are in world space, with the holder's height of 10 included: 10 + 0.5, 10 + 1.5,
    // and for the head, which hangs below the torso, 10 + 1.5 + 0.7 = 12.2.
    EXPECT_NEAR(Centre(*mesh, 0).y, 10.5f, eps);
    EXPECT_NEAR(Centre(*mesh, 1).y, 11.5f, eps);
    EXPECT_NEAR(Centre(*mesh, 2).y, 12.2f, eps);

    // Moving a part afterwards leaves the combination as it was.
    torso.transform().SetLocalPosition(Vector3(5.0f, 0.0f, 0.0f));
    EXPECT_NEAR(Centre(*body->Mesh(), 1).y, 11.5f, eps);
    EXPECT_NEAR(Centre(*body->Mesh(), 1).x, 0.0f, eps);
}

TEST_F(BentMeshTest, CombiningAgainAfterAChildIsAddedAtRunTimeTakesFourParts) {
    Part("Legs", Vector3(0.0f));
    Part("Torso", Vector3(0.0f, 1.0f, 0.0f));
    Part("Head", Vector3(0.0f, 2.0f, 0.0f));
    Create();
    auto first = body->Mesh();
    Frame();
    engine::SceneObject& item = Part("Hat", Vector3(0.0f, 3.0f, 0.0f));
    // The first three parts are inactive by now but are gathered again, and the holder's own
    // combined mesh is not taken as a part: 3 + 1 = 4.
    body->CombineMesh();
    EXPECT_NE(body->Mesh(), first);  // a new mesh object each time
    // The earlier mesh is left unchanged for whoever still holds it.
    EXPECT_EQ(first->subMeshCount(), 3);
    ASSERT_EQ(body->Mesh()->subMeshCount(), 4);
    ASSERT_EQ(body->Materials().size(), 4u);
    EXPECT_EQ(body->Materials()[3], MaterialOf(item));
    EXPECT_FALSE(item.activeSelf());
    EXPECT_NEAR(Centre(*body->Mesh(), 3).y, 3.0f, 1e-4f);
    Frame();
    // A further frame does not combine again or add parts twice.
    EXPECT_EQ(body->Mesh()->subMeshCount(), 4);
}
