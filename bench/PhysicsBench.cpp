// The character controller's move through a long, busy track, with and without the broadphase.

#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsWorld.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace engine;

constexpr float kTrackLength = 1000.0f;
constexpr int kFloorTiles = 1000;
constexpr int kObstacles = 1000;
constexpr int kTriggers = 500;

/// 2,000 static boxes (floor tiles and obstacles beside the lane) and 500 thin trigger gates
/// across it, spread over the track, with one runner at its start.
struct Track {
    Scene scene;
    PhysicsWorld& world = scene.Get<PhysicsWorld>();
    CharacterController* runner = nullptr;

    Track() {
        Time::deltaTime = 1.0f / 30.0f;
        std::uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
        };
        float tile = kTrackLength / kFloorTiles;
        for (int i = 0; i < kFloorTiles; ++i) {
            SceneObject& o = scene.CreateObject("Tile");
            o.transform().SetPosition({0, -0.25f, (i + 0.5f) * tile});
            o.AddComponent<BoxCollider>().size = {8, 0.5f, tile};
        }
        for (int i = 0; i < kObstacles; ++i) {
            SceneObject& o = scene.CreateObject("Obstacle");
            float side = i % 2 ? 1.0f : -1.0f;
            o.transform().SetPosition({side * (2.5f + 1.5f * next()), 0.75f, next() * kTrackLength});
            o.AddComponent<BoxCollider>().size = {1, 1.5f, 0.5f + next()};
        }
        for (int i = 0; i < kTriggers; ++i) {
            SceneObject& o = scene.CreateObject("Gate");
            o.transform().SetPosition({0, 1, (i + 0.5f) * kTrackLength / kTriggers});
            auto& gate = o.AddComponent<BoxCollider>();
            gate.size = {4, 2, 0.05f};
            gate.isTrigger = true;
        }
        SceneObject& player = scene.CreateObject("Player");
        player.transform().SetPosition({0, 1.01f, 1});
        runner = &player.AddComponent<CharacterController>();
        world.Step();
    }

    /// One frame of running: 0.1 units forward (and gravity), back to the start near the end.
    void Frame() {
        if (runner->transform().position().z > kTrackLength - 5) {
            runner->SetEnabled(false);
            runner->transform().SetPosition({0, 1.01f, 1});
            runner->SetEnabled(true);
        }
        runner->Move({0, -0.02f, 0.1f});
    }
};

double g_broadphaseNsPerMove = 0;

double Run(benchmark::State& state, bool broadphase) {
    Track track;
    track.world.useBroadphase = broadphase;
    std::int64_t moves = 0;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        track.Frame();
        ++moves;
    }
    double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    state.SetItemsProcessed(moves);
    benchmark::DoNotOptimize(track.runner->transform().position());
    return moves ? ns / static_cast<double>(moves) : 0.0;
}

void BM_ControllerMove(benchmark::State& state) { g_broadphaseNsPerMove = Run(state, true); }

/// The same moves testing every shape; its "speedup" counter is how many times slower it is.
void BM_ControllerMoveBruteForce(benchmark::State& state) {
    double ns = Run(state, false);
    if (g_broadphaseNsPerMove > 0) state.counters["speedup"] = ns / g_broadphaseNsPerMove;
}

BENCHMARK(BM_ControllerMove)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ControllerMoveBruteForce)->Unit(benchmark::kMicrosecond);

/// A frame's move followed by a physics step (which syncs every collider) on the same track.
void BM_PhysicsStep(benchmark::State& state) {
    Track track;
    for (auto _ : state) {
        track.Frame();
        track.world.Step();
    }
}
BENCHMARK(BM_PhysicsStep)->Unit(benchmark::kMicrosecond);

/// The same kind of track grown to `colliders` shapes at the same density (two floor tiles, one
/// obstacle and one gate per 2 units of length), the runner going back and forth over its first
/// 200 units: what lies far away must not make a move dearer.
struct LongTrack {
    Scene scene;
    PhysicsWorld& world = scene.Get<PhysicsWorld>();
    CharacterController* runner = nullptr;
    float direction = 1.0f;

    explicit LongTrack(int colliders) {
        Time::deltaTime = 1.0f / 30.0f;
        std::uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
        };
        const int groups = colliders / 4;
        const float length = 2.0f * static_cast<float>(groups);
        for (int i = 0; i < 2 * groups; ++i) {
            SceneObject& o = scene.CreateObject("Tile");
            o.transform().SetPosition({0, -0.25f, i + 0.5f});
            o.AddComponent<BoxCollider>().size = {8, 0.5f, 1};
        }
        for (int i = 0; i < groups; ++i) {
            SceneObject& o = scene.CreateObject("Obstacle");
            float side = i % 2 ? 1.0f : -1.0f;
            o.transform().SetPosition({side * (2.5f + 1.5f * next()), 0.75f, next() * length});
            o.AddComponent<BoxCollider>().size = {1, 1.5f, 0.5f + next()};
        }
        for (int i = 0; i < groups; ++i) {
            SceneObject& o = scene.CreateObject("Gate");
            o.transform().SetPosition({0, 1, 2.0f * i + 1.0f});
            auto& gate = o.AddComponent<BoxCollider>();
            gate.size = {4, 2, 0.05f};
            gate.isTrigger = true;
        }
        SceneObject& player = scene.CreateObject("Player");
        player.transform().SetPosition({0, 1.01f, 1});
        runner = &player.AddComponent<CharacterController>();
        world.Step();
    }

    void Frame() {
        const float z = runner->transform().position().z;
        if (z > 200.0f) direction = -1.0f;
        if (z < 2.0f) direction = 1.0f;
        runner->Move({0, -0.02f, 0.1f * direction});
    }
};

void BM_ControllerMoveScaling(benchmark::State& state) {
    LongTrack track(static_cast<int>(state.range(0)));
    for (auto _ : state) track.Frame();
    state.SetItemsProcessed(state.iterations());
    benchmark::DoNotOptimize(track.runner->transform().position());
}
BENCHMARK(BM_ControllerMoveScaling)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

}  // namespace
