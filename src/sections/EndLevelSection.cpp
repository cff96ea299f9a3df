#include "sections/EndLevelSection.h"

#include "engine/core/Field.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/WorldText.h"

std::string EndLevelSection::LabelText() const {
    return label.empty() ? "x" + std::to_string(sectionMultiplier()) : label;
}

void EndLevelSection::OnStart() {
    engine::Scene* scene = sceneObject().scene();
    if (!scene || labelObject_) return;
    // A sibling rather than a child: the zone is a scaled box, and a turning label under a
    // non-uniform scale would shear. The level's clean-up takes it with the zone's parent.
    engine::Transform* parent = transform().parent();
    engine::SceneObject& object = scene->CreateObject(sceneObject().name + "Label", parent ? &parent->sceneObject() : nullptr);
    object.transform().SetPosition(transform().TransformPoint(engine::Vector3(-0.3f, 0.5f, 0.0f)) +
                                   engine::Vector3(0.0f, 0.6f, 0.0f));
    object.AddComponent<engine::SpriteRenderer>();
    object.AddComponent<engine::WorldText>().text = LabelText();
    labelObject_ = engine::Ref<engine::SceneObject>(&object);
}

void EndLevelSection::OnDestroy() {
    if (labelObject_) engine::Destroy(*labelObject_);
}

void EndLevelSection::Reflect(engine::FieldVisitor& v) {
    v("sectionId", sectionId);
    v("label", label);
}
