// A transform's world matrix is kept between changes; every change of it or of an ancestor, and
// every re-parenting, must show in the next read, exactly as if it were worked out afresh.

#include "engine/core/Scene.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace engine;

namespace {

/// The world matrix worked out from the local values up the chain, with nothing kept.
Matrix4x4 Afresh(const Transform& t) {
    // Reads only the three local values, never localToWorldMatrix(), so a stale kept matrix can't
    // leak into the expected value.
    Matrix4x4 local = Math::TRS(t.localPosition(), t.localRotation(), t.localScale());
    // The parent's product stands on the left: a point goes through the local matrix first, then
    // up through each ancestor. The recursion ends at the transform whose parent is null.
    return t.parent() ? Afresh(*t.parent()) * local : local;
}

// One way of disturbing the hierarchy. Each apply has to affect leaf's world matrix or its chain,
// because the test demands a new stamp on leaf. The name becomes the test's suffix, so it must be
// unique and use only characters gtest accepts.
struct Change {
    const char* name;
    std::function<void(SceneObject& top, SceneObject& middle, SceneObject& leaf, SceneObject& other)> apply;
};

class TransformWorld : public ::testing::TestWithParam<Change> {};

TEST_P(TransformWorld, NextReadMatchesAFreshProduct) {
    Scene scene;
    SceneObject& top = scene.CreateObject("Top");
    SceneObject& middle = scene.CreateObject("Middle", &top);
    SceneObject& leaf = scene.CreateObject("Leaf", &middle);
    SceneObject& other = scene.CreateObject("Other");
    top.transform().SetLocalPosition({1, 2, 3});
    middle.transform().SetLocalEulerAngles({0, 30, 0});
    leaf.transform().SetLocalPosition({0, 0, 2});
    other.transform().SetLocalPosition({-4, 0, 0});
    other.transform().SetLocalScale({2, 2, 2});
    // Read everything once, so what is kept is what must be let go.
    for (SceneObject* o : {&top, &middle, &leaf, &other}) ASSERT_EQ(o->transform().localToWorldMatrix(), Afresh(o->transform()));
    // Taken after the reads above, so it is the stamp of an up-to-date matrix rather than of one
    // still waiting to be worked out.
    const std::uint64_t stampBefore = leaf.transform().worldStamp();

    GetParam().apply(top, middle, leaf, other);

    for (SceneObject* o : {&top, &middle, &leaf, &other})
        EXPECT_EQ(o->transform().localToWorldMatrix(), Afresh(o->transform())) << o->name;
    // Element 3 of the matrix holds the translation, so position() must agree with the same fresh
    // product.
    EXPECT_EQ(leaf.transform().position(), Vector3(Afresh(leaf.transform())[3]));
    // This holds even for MiddleUnderOtherKeepingWorld, where leaf should stay about where it was:
    // a new parent still has to give a new stamp.
    EXPECT_NE(leaf.transform().worldStamp(), stampBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, TransformWorld,
    ::testing::Values(
        Change{"TopMoved", [](auto& top, auto&, auto&, auto&) { top.transform().SetPosition({5, 0, 0}); }},
        Change{"TopScaled", [](auto& top, auto&, auto&, auto&) { top.transform().SetLocalScale({1, 3, 1}); }},
        Change{"MiddleTurnedInWorld",
               [](auto&, auto& middle, auto&, auto&) { middle.transform().Rotate({0, 1, 0}, 45, Space::World); }},
        Change{"LeafTranslated", [](auto&, auto&, auto& leaf, auto&) { leaf.transform().Translate({1, 0, 0}); }},
        Change{"MiddleUnderOtherKeepingLocal",
               [](auto&, auto& middle, auto&, auto& other) { middle.transform().SetParent(&other.transform(), false); }},
        Change{"MiddleUnderOtherKeepingWorld",
               [](auto&, auto& middle, auto&, auto& other) { middle.transform().SetParent(&other.transform(), true); }},
        Change{"LeafToTopLevelThenTopMoved",
               [](auto& top, auto&, auto& leaf, auto&) {
                   // With the local values kept, leaf's own (0, 0, 2) becomes its world position.
                   // The move of top that follows must no longer reach it.
                   leaf.transform().SetParent(nullptr, false);
                   top.transform().SetPosition({0, 9, 0});
               }},
        Change{"MovedTwiceBetweenReads",
               [](auto& top, auto& middle, auto&, auto&) {
                   // No matrix is asked for between these calls, so the second move of top meets
                   // matrices that are already out of date. The next read must show (0, 2, 0), not
                   // (0, 1, 0).
                   top.transform().SetPosition({0, 1, 0});
                   middle.transform().SetLocalPosition({0, 0, 1});
                   top.transform().SetPosition({0, 2, 0});
               }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TransformWorldTemplate, ReparentingATemplateChildKeepingLocal) {
    auto root = Scene::CreateTemplate("Root");
    SceneObject& a = Scene::AddTemplateChild(*root, std::make_unique<SceneObject>("A"));
    SceneObject& b = Scene::AddTemplateChild(*root, std::make_unique<SceneObject>("B"));
    SceneObject& leaf = Scene::AddTemplateChild(a, std::make_unique<SceneObject>("Leaf"));
    b.transform().SetLocalPosition({0, 5, 0});
    leaf.transform().SetLocalPosition({1, 0, 0});
    // This read also makes leaf keep a matrix worked out under A. Without it, the read after the
    // re-parenting would be the first one and could not show a stale value.
    ASSERT_EQ(leaf.transform().position(), Vector3(1, 0, 0));
    leaf.transform().SetParent(&b.transform(), false);
    // The local (1, 0, 0) is kept and B adds (0, 5, 0), which gives (1, 5, 0).
    EXPECT_EQ(leaf.transform().position(), Vector3(1, 5, 0));
    EXPECT_EQ(leaf.transform().localToWorldMatrix(), Afresh(leaf.transform()));
}

}  // namespace
