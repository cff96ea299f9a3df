#pragma once
// Small CPU particle effect: bursts of billboards from a point or a ring.

#include "engine/core/EnumNames.h"
#include "engine/render/ColorVertex.h"
#include "engine/render/Renderer.h"

#include <cstdint>
#include <random>
#include <vector>

namespace engine {

/// Where and how a burst starts.
enum class ParticleShape {
    Burst,  ///< Every direction from the object's position (within `radius`).
    Ring,   ///< Outwards from a circle of `radius` in the object's x-z plane.
};

/// One live particle, in world space.
struct Particle {
    Vector3 position{0.0f};  ///< Current position (units).
    Vector3 velocity{0.0f};  ///< Current velocity (units/s).
    float age = 0.0f;        ///< Time since emission (s).
    float lifetime = 1.0f;   ///< Age at which it disappears (s).
};

/// Emits `count` particles at once on Play (and every `duration` seconds while looping) and
/// moves them in Update, so it behaves the same with and without a window. Drawn as
/// camera-facing squares that fade out over their life.
class ParticleSystem : public Renderer {
public:
    ParticleShape shape = ParticleShape::Burst;  ///< Emitter shape.
    int count = 20;              ///< Particles per burst.
    float lifetime = 1.0f;       ///< Life of each particle (s).
    float speed = 3.0f;          ///< Start speed (units/s).
    float speedJitter = 0.3f;    ///< Share of the speed that varies randomly per particle (0..1).
    float size = 0.2f;           ///< Edge length of a particle (units).
    Color color{1.0f};           ///< Start colour; alpha fades to 0 over the life when `fadeOut`.
    bool fadeOut = true;         ///< Fades each particle out over its life.
    float radius = 0.0f;         ///< Burst: spread of start points; Ring: ring radius (units).
    float gravity = 0.0f;        ///< Downward acceleration (units/s²).
    bool looping = false;        ///< Bursts again every `duration` seconds until stopped.
    float duration = 1.0f;       ///< Seconds between bursts while looping.
    bool playOnAwake = true;     ///< Plays when the component is enabled.

    /// Starts playing: one burst now, more later when looping.
    void Play();
    /// Stops emitting; live particles finish their lives unless `clear`.
    void Stop(bool clear = false);
    /// Removes every live particle.
    void Clear() { particles_.clear(); }
    /// Playing: emitting, or (not looping) until the last particle of its burst has died.
    bool isPlaying() const { return playing_; }
    /// Number of live particles.
    int particleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }

    /// Advances the particles by `dt` seconds (Update does this with the frame time).
    void Simulate(float dt);
    /// Two triangles per particle, square to the camera axes given (world, unit).
    void BuildBillboards(Vector3 cameraRight, Vector3 cameraUp, std::vector<ColorVertex>& out) const;

    Bounds bounds() const override;
    RendererKind kind() const override { return RendererKind::Particles; }

    void Reflect(FieldVisitor& visitor) override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void Emit();

    std::vector<Particle> particles_;
    bool playing_ = false;
    float sinceBurst_ = 0.0f;
    std::minstd_rand rng_{12345u};  // own generator: effects never shift the game's random sequence
};

}  // namespace engine

CONTORT_ENUM_NAMES(engine::ParticleShape, {engine::ParticleShape::Burst, "Burst"},
                   {engine::ParticleShape::Ring, "Ring"});
