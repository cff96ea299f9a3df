#pragma once
// A tiny HUD built in code for the UI tests: a canvas and helpers to add elements and feed frames.

#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace uitest {

using namespace engine;

/// A scene with one canvas object "HUD" on a 720 × 1280 screen.
class UIScene : public ::testing::Test {
protected:
    Scene scene;
    SceneObject* hud = nullptr;

    void SetUp() override {
        Screen::width = 720;
        Screen::height = 1280;
        Input::Reset();
        hud = &scene.CreateObject("HUD");
        hud->AddComponent<Canvas>();
    }
    void TearDown() override {
        Input::Reset();
        Screen::width = 720;
        Screen::height = 1280;
    }

    /// An element with a RectTransform placed by its bottom-left corner (anchors and pivot at
    /// the parent's bottom-left), so positions read like screen pixels at scale 1.
    SceneObject& Element(const std::string& name, SceneObject* parent, Vector2 min, Vector2 size) {
        SceneObject& o = scene.CreateObject(name, parent ? parent : hud);
        auto& rt = o.AddComponent<RectTransform>();
        rt.anchorMin = rt.anchorMax = rt.pivot = Vector2(0.0f);
        rt.anchoredPosition = min;
        rt.sizeDelta = size;
        return o;
    }

    /// An element with an Image and a Button that counts its clicks in `clicks`.
    Button& AddButton(const std::string& name, SceneObject* parent, Vector2 min, Vector2 size, int& clicks) {
        SceneObject& o = Element(name, parent, min, size);
        o.AddComponent<Image>();
        Button& b = o.AddComponent<Button>();
        b.onClick.name = "Test." + name;
        b.onClick.action = [&clicks] { ++clicks; };
        return b;
    }

    /// One frame of input as the frame loop runs it: feed, then the UI's update.
    void Frame(const std::function<void()>& feed = {}) {
        Input::BeginFrame();
        if (feed) feed();
        Input::EndFeed();
        UISystem::Update(scene);
    }
};

}  // namespace uitest
