#pragma once
// A small scene with helpers for building colliders, and a component that records contacts.

#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collision.h"
#include "engine/physics/ControllerColliderHit.h"
#include "engine/physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace physics_test {

using namespace engine;

/// Writes every contact hook it gets as "<hook> <other object's name>".
class ContactLog : public Component {
public:
    std::vector<std::string> lines;
    std::vector<ControllerColliderHit> hits;
    std::vector<Collision> collisions;

    void OnTriggerEnter(Collider& other) override { lines.push_back("enter " + other.sceneObject().name); }
    void OnTriggerExit(Collider& other) override { lines.push_back("exit " + other.sceneObject().name); }
    void OnCollisionEnter(const Collision& c) override {
        lines.push_back("collision " + c.sceneObject->name);
        collisions.push_back(c);
    }
    void OnControllerHit(const ControllerColliderHit& hit) override {
        lines.push_back("hit " + hit.sceneObject->name);
        hits.push_back(hit);
    }
    int Count(const std::string& line) const {
        int n = 0;
        for (auto& l : lines) n += l == line ? 1 : 0;
        return n;
    }
};

/// One scene with its physics world; frames of 1/30 s.
class PhysicsTest : public ::testing::Test {
protected:
    Scene scene;
    PhysicsWorld& world = scene.Get<PhysicsWorld>();

    void SetUp() override { Time::deltaTime = 1.0f / 30.0f; }
    void TearDown() override { Time::Reset(); }

    BoxCollider& Box(const std::string& name, Vector3 position, Vector3 size, bool trigger = false) {
        SceneObject& o = scene.CreateObject(name);
        o.transform().SetPosition(position);
        auto& box = o.AddComponent<BoxCollider>();
        box.size = size;
        box.isTrigger = trigger;
        return box;
    }
    /// A 2-unit capsule of radius 0.5 whose bottom is at `feet`.
    CharacterController& Controller(const std::string& name, Vector3 feet) {
        SceneObject& o = scene.CreateObject(name);
        o.transform().SetPosition(feet + Vector3(0, 1, 0));
        return o.AddComponent<CharacterController>();
    }
    static float Feet(const CharacterController& c) { return c.transform().position().y - 1.0f; }
    /// The physics part of a frame, as the frame loop runs it.
    void PhysicsStep() {
        scene.RunFixedUpdate();
        world.Step();
    }
};

}  // namespace physics_test
