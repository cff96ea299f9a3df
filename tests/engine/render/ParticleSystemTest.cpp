/*
 * Runs a ParticleSystem through its life in simulated frames: bursts, looping, stopping,
 * activation and the ring shape. The fixture builds the system on an inactive object, so each test
 * can change its fields before activation, which may start it playing. Time then advances only
 * through Frames, at 1/30 s a frame, so particle ages and counts can be worked out exactly.
 */
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/ParticleSystem.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

class Particles : public ::testing::Test {
protected:
    Scene scene;
    ParticleSystem* ps = nullptr;
    void SetUp() override {
        Time::Reset();
        SceneObject& o = scene.CreateObject("Fx");
        o.SetActive(false);
        ps = &o.AddComponent<ParticleSystem>();
        ps->count = 12;
        ps->lifetime = 1.0f;
        ps->speed = 2.0f;
        // Without jitter every particle has the same speed, so the distance travelled depends on
        // age alone.
        ps->speedJitter = 0.0f;
        o.transform().SetPosition(Vector3(1, 2, 3));
    }
    // Starts run before the update in each frame, so a component that was just activated is
    // started before it is first updated.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            scene.RunStarts();
            scene.RunUpdate();
        }
    }
};

TEST_F(Particles, BurstLivesForItsLifetime) {
    ps->playOnAwake = false;
    ps->sceneObject().SetActive(true);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_EQ(ps->particleCount(), 0);

    ps->Play();
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_EQ(ps->particleCount(), 12);
    Frames(27);  // 0.9 s at 1/30 s per frame
    EXPECT_EQ(ps->particleCount(), 12);
    // 0.9 s at 2 units a second is 1.8 units from the emitter.
    for (const Particle& p : ps->particles()) EXPECT_NEAR(glm::length(p.position - Vector3(1, 2, 3)), 1.8f, 1e-3f);
    EXPECT_TRUE(ps->isPlaying());
    // 31 frames make 1.03 s, just beyond the lifetime of 1 s.
    Frames(4);  // past 1 s
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
}

TEST_F(Particles, PlaysWhenActivatedAndClearsWhenDeactivated) {
    ps->sceneObject().SetActive(true);
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_EQ(ps->particleCount(), 12);
    ps->sceneObject().SetActive(false);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(Particles, LoopingBurstsAgainUntilStopped) {
    ps->playOnAwake = false;
    ps->looping = true;
    ps->duration = 0.5f;
    ps->lifetime = 0.7f;
    ps->sceneObject().SetActive(true);
    ps->Play();
    Frames(18);  // 0.6 s: the second burst has started, the first is still alive
    EXPECT_EQ(ps->particleCount(), 24);
    Frames(4);  // 0.73 s: the first burst has died
    // Only the burst from 0.5 s is left; the next would come at 1 s.
    EXPECT_EQ(ps->particleCount(), 12);
    EXPECT_TRUE(ps->isPlaying());
    ps->Stop();
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_EQ(ps->particleCount(), 12);  // live ones finish their lives
    // One more second outlasts the 0.7 s lifetime, and no new burst may follow after Stop.
    Frames(30);
    EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(Particles, RingStartsOnTheRingAndMovesOutwards) {
    ps->playOnAwake = false;
    ps->shape = ParticleShape::Ring;
    ps->radius = 1.5f;
    ps->sceneObject().SetActive(true);
    ps->Play();
    for (const Particle& p : ps->particles()) {
        const Vector3 off = p.position - Vector3(1, 2, 3);
        // The ring lies flat in the x-z plane, level with the emitter.
        EXPECT_NEAR(off.y, 0.0f, 1e-5f);
        EXPECT_NEAR(glm::length(off), 1.5f, 1e-4f);
        EXPECT_GT(glm::dot(Math::Normalize(off), Math::Normalize(p.velocity)), 0.9999f);
    }
    std::vector<ColorVertex> quads;
    ps->BuildBillboards(Vector3(1, 0, 0), Vector3(0, 1, 0), quads);
    // Each particle becomes two separate triangles, six vertices with none shared.
    EXPECT_EQ(quads.size(), 6u * 12u);
}

}  // namespace
