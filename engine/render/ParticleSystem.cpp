/*
 * Emits bursts of particles into one vector, ages and moves them each step, and turns the live
 * ones into triangles. Play and the looping branch of Simulate both go through Emit, which alone
 * adds particles. Positions are in world space, so moving the object later does not drag along
 * what is already in flight.
 */
#include "engine/render/ParticleSystem.h"

#include "engine/core/Field.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

// Leaves live particles alone, so playing again adds a second burst on top. Resetting the timer
// puts the next looping burst a full period away.
void ParticleSystem::Play() {
    playing_ = true;
    sinceBurst_ = 0.0f;
    Emit();
}

void ParticleSystem::Stop(bool clear) {
    playing_ = false;
    if (clear) Clear();
}

void ParticleSystem::Emit() {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const Vector3 origin = transform().position();
    const Quaternion rot = transform().rotation();
    // A negative count becomes 0; otherwise the cast to an unsigned size below would ask for a
    // huge reservation.
    const int n = std::max(count, 0);
    const float jitter = Math::Clamp01(speedJitter);
    particles_.reserve(particles_.size() + static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        Vector3 dir;
        Vector3 start = origin;
        if (shape == ParticleShape::Ring) {
            // Evenly spaced, so a ring reads as a ring even with few particles.
            const float a = 2.0f * std::numbers::pi_v<float> * (static_cast<float>(i) + 0.5f * unit(rng_)) /
                            static_cast<float>(n);
            // With n = 4, particle 1 lands between 90 and 135 degrees: the jitter covers half a
            // slot, so neighbours cannot swap or meet.
            dir = rot * Vector3(std::cos(a), 0.0f, std::sin(a));
            start += dir * radius;
        } else {
            // A uniform height and a uniform angle spread directions evenly over the sphere; two
            // uniform angles would crowd the poles.
            const float z = 2.0f * unit(rng_) - 1.0f;
            const float a = 2.0f * std::numbers::pi_v<float> * unit(rng_);
            const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
            dir = Vector3(r * std::cos(a), z, r * std::sin(a));
            start += dir * (radius * unit(rng_));
        }
        Particle p;
        p.position = start;
        // Jitter only slows: speed 3 with jitter 0.3 gives 2.1 to 3.
        p.velocity = dir * (speed * (1.0f - jitter * unit(rng_)));
        p.lifetime = lifetime;
        particles_.push_back(p);
    }
}

void ParticleSystem::Simulate(float dt) {
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity.y -= gravity * dt;
        p.position += p.velocity * dt;
    }
    // Runs before the emission below, so a new burst is not aged in the step that creates it.
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
    if (!playing_) return;
    sinceBurst_ += dt;
    if (looping) {
        // The floor keeps a zero or negative duration from looping forever below.
        const float period = std::max(duration, 0.01f);
        // A long step catches up: period 1 and timer 2.1 give two bursts and leave 0.1 for the
        // next step.
        while (sinceBurst_ >= period) {
            sinceBurst_ -= period;
            Emit();
        }
    } else if (particles_.empty()) {
        playing_ = false;
    }
}

void ParticleSystem::Update() { Simulate(Time::deltaTime); }

void ParticleSystem::BuildBillboards(Vector3 right, Vector3 up, std::vector<ColorVertex>& out) const {
    out.reserve(out.size() + 6 * particles_.size());
    const Vector3 r = right * (0.5f * size);
    const Vector3 u = up * (0.5f * size);
    for (const Particle& p : particles_) {
        Color c = color;
        // At age 0.25 of lifetime 1, alpha is scaled by 0.75.
        if (fadeOut && p.lifetime > 0.0f) c.a *= 1.0f - Math::Clamp01(p.age / p.lifetime);
        const ColorVertex a{p.position - r - u, Vector2(0, 0), c, Vector2(0, 0)};
        const ColorVertex b{p.position + r - u, Vector2(1, 0), c, Vector2(1, 0)};
        const ColorVertex d{p.position + r + u, Vector2(1, 1), c, Vector2(1, 1)};
        const ColorVertex e{p.position - r + u, Vector2(0, 1), c, Vector2(0, 1)};
        out.insert(out.end(), {a, b, d, a, d, e});
    }
}

Bounds ParticleSystem::bounds() const {
    Bounds b;
    // Without particles there is no front() to seed the box from.
    if (particles_.empty()) {
        b.center = transform().position();
        return b;
    }
    b.SetMinMax(particles_.front().position, particles_.front().position);
    for (const Particle& p : particles_) b.Encapsulate(p.position);
    b.extents += Vector3(0.5f * size);
    return b;
}

void ParticleSystem::Reflect(FieldVisitor& v) {
    Renderer::Reflect(v);
    v("shape", shape);
    v("count", count);
    v("lifetime", lifetime);
    v("speed", speed);
    v("speedJitter", speedJitter);
    v("size", size);
    v("color", color);
    v("fadeOut", fadeOut);
    v("radius", radius);
    v("gravity", gravity);
    v("looping", looping);
    v("duration", duration);
    v("playOnAwake", playOnAwake);
}

void ParticleSystem::OnEnable() {
    Renderer::OnEnable();
    if (playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
    Renderer::OnDisable();
    Stop(true);
}

}  // namespace engine
