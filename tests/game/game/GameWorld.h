/*
 * Gives each test its own resource folder, data store, scene and frame loop, and undoes the global
 * engine settings afterwards. SetUp prepares the process-wide state before the scene exists, and
 * TearDown releases things in roughly the reverse order. Tests put files in place with Write and
 * then advance the game through Frame.
 */
#pragma once
// A small live scene for game tests: an optional game manager, HUD and player built in code,
// run through the engine's own frame loop at 30 frames per second.

#include "engine/app/FrameLoop.h"
#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/store/Store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

class GameWorld : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Time::Reset();
        engine::Log::SetStderr(false);
        engine::Input::Reset();
        savedRoot_ = engine::Resources::root();
        // Test name and process id keep tests that run in parallel out of each other's folders.
        root = std::filesystem::temp_directory_path() /
               ("contort-game-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        engine::Resources::SetRoot(root.string());
        engine::Store::Open(root / "data");
        scene = std::make_unique<engine::Scene>();
        loop = std::make_unique<engine::FrameLoop>(*scene);
    }
    void TearDown() override {
        // The loop was built on the scene, so it goes first.
        loop.reset();
        scene.reset();
        engine::Store::Close();
        engine::Resources::SetRoot(savedRoot_);
        std::filesystem::remove_all(root);
        engine::Log::SetStderr(true);
    }
    void Frame() {
        // Nothing is fed between the two calls, so the frame sees no new pointer event.
        engine::Input::BeginFrame();
        engine::Input::EndFeed();
        loop->Tick(1.0f / 30.0f);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    void Write(const std::string& rel, const std::string& text) {
        auto p = root / rel;
        std::filesystem::create_directories(p.parent_path());
        // The temporary stream closes at the end of the statement, so the text is on disk when
        // Write returns.
        std::ofstream(p) << text;
    }

    std::filesystem::path root;
    std::unique_ptr<engine::Scene> scene;
    std::unique_ptr<engine::FrameLoop> loop;

private:
    std::string savedRoot_;
};
