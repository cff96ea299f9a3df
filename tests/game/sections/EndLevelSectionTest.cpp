// Each end zone stands its label above itself: its multiplier, or the text the level data gives.

#include "../game/GameWorld.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/WorldText.h"
#include "sections/EndLevelSection.h"

TEST_F(GameWorld, EndZonesAreLabelledAboveTheirTop) {
    engine::SceneObject& end = scene->CreateObject("EndLevel");
    struct Row {
        int sectionId;
        const char* label;
        const char* shown;
    };
    const Row rows[] = {{1, "", "x2"}, {5, "", "x10"}, {3, "WIN", "WIN"}};
    std::vector<engine::SceneObject*> zones;
    for (const Row& r : rows) {
        engine::SceneObject& zone = scene->CreateObject("Section" + std::to_string(r.sectionId), &end);
        zone.transform().SetLocalPosition(engine::Vector3(0.0f, -5.5f, 130.0f + 3.0f * r.sectionId));
        zone.transform().SetLocalScale(engine::Vector3(5.0f, 1.0f, 3.0f));
        auto& section = zone.AddComponent<EndLevelSection>();
        section.sectionId = r.sectionId;
        section.label = r.label;
        zones.push_back(&zone);
    }
    Frames(2);
    for (std::size_t i = 0; i < zones.size(); ++i) {
        SCOPED_TRACE(rows[i].shown);
        engine::SceneObject* label = end.Find(zones[i]->name + "Label");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->GetComponent<engine::WorldText>()->text, rows[i].shown);
        // Unscaled, over the zone's top face (y −5), above its own depth.
        EXPECT_EQ(label->transform().lossyScale(), engine::Vector3(1.0f));
        EXPECT_GT(label->transform().position().y, -5.0f);
        EXPECT_NEAR(label->transform().position().z, zones[i]->transform().position().z, 1e-4f);
    }
    // The zone goes with its label.
    engine::SceneObject& last = *zones.back();
    engine::Ref<engine::SceneObject> label(end.Find(last.name + "Label"));
    scene->Destroy(last);
    Frame();
    EXPECT_FALSE(label);
}
