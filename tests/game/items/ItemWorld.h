#pragma once
// A small live scene for item and obstacle tests: a game manager with no levels, a floor and a
// runner built in code (tagged "Player", with a character controller and an attach point
// "HatPoint" under its Head bone).

#include "../game/GameWorld.h"

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "game/GameManager.h"
#include "game/Tags.h"
#include "player/PlayerController.h"

#include <nlohmann/json.hpp>

struct ItemWorld : GameWorld {
    GameManager* gm = nullptr;
    PlayerController* player = nullptr;

    void SetUp() override {
        GameWorld::SetUp();
        gm = &scene->CreateObject("GameManager").AddComponent<GameManager>();

        engine::SceneObject& floor = scene->CreateObject("floor");
        floor.transform().SetPosition(engine::Vector3(0, -0.5f, 0));
        floor.AddComponent<engine::BoxCollider>().size = engine::Vector3(40, 1, 40);

        engine::SceneObject& p = scene->CreateObject("Player");
        p.tag = Tags::PlayerTag;
        auto& cc = p.AddComponent<engine::CharacterController>();
        cc.height = 1.8f;
        cc.radius = 0.35f;
        cc.center = engine::Vector3(0, 0.9f, 0);
        p.AddComponent<engine::Animator>().controller = Graph();
        engine::SceneObject& head = scene->CreateObject("Head", &p);
        head.transform().SetLocalPosition(engine::Vector3(0, 1.5f, 0));
        scene->CreateObject("HatPoint", &head).transform().SetLocalPosition(engine::Vector3(0, 0.3f, 0));
        auto& body = scene->CreateObject("Body", &p).AddComponent<engine::SkinnedMeshRenderer>();
        body.bones = {engine::Ref<engine::Transform>(head.transform())};
        player = &p.AddComponent<PlayerController>();
        player->speed = 4.0f;
        Frame();  // the game manager starts (no level to play) and the player settles
        player->FadeIn(engine::Vector3(0), PlayerStateEnum::Running);
        Frame();
    }

    engine::Collider& PlayerCollider() const { return *player->characterController; }

    /// Runs forward for `frames` frames, as the runner state does.
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) {
            player->Move(engine::Vector2(0, 1));
            Frame();
        }
    }

private:
    static std::shared_ptr<engine::AnimatorController> Graph() {
        nlohmann::json params = nlohmann::json::array();
        for (const char* name : {"idle", "running", "fallingBack", "fallingHigh", "dancing"}) params.push_back({{"name", name}});
        std::string error;
        auto c = engine::AnimatorController::FromJson({{"parameters", params}, {"states", {{{"name", "idle"}}}}}, "test", error);
        EXPECT_TRUE(c) << error;
        return c;
    }
};
