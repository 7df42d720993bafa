/*
 * Simulates one emitter's particles in coordinates where the emitter sits at the origin. update
 * cuts the time into steps of at most 1/30 s and in each step emits, ages, removes the expired and
 * then moves the survivors. emit turns the emission rate into whole births, and emitOne gives a
 * birth its starting values and per-second changes, which advance then applies. Nothing is emitted
 * before start or restart has been called.
 */
#include "engine/particles/particle_system.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr float kDegrees = 3.14159265358979f / 180.0f;

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// Large steps (a stalled frame) are cut into pieces, so orbiting and accelerated particles
// keep their paths.
constexpr double kMaxStep = 1.0 / 30.0;

}  // namespace

// The generator is held by pointer and not owned, so it must outlive the system. Emission is
// capped at maxParticles, so births fit the storage reserved here.
ParticleSystem::ParticleSystem(ParticleDefinition definition, Random& random)
    : definition_(std::move(definition)), random_(&random) {
    particles_.reserve(static_cast<size_t>(definition_.maxParticles));
}

void ParticleSystem::start() {
    emitting_ = true;
    elapsed_ = 0;
    // The first particle is owed at once, so an effect shows on its first frame.
    emitAccumulator_ = 1;
}

void ParticleSystem::stop() {
    emitting_ = false;
}

void ParticleSystem::restart() {
    particles_.clear();
    start();
}

float ParticleSystem::vary(float value, float variance) {
    // A zero variance draws no random number, so making one non-zero shifts the later draws of a
    // seeded run. Otherwise the result lies around value: 10 with variance 4 and a fraction of
    // 0.25 gives 8.
    if (variance == 0) return value;
    return value + variance * static_cast<float>(random_->randomFraction() * 2.0 - 1.0);
}

void ParticleSystem::emitOne() {
    const auto& d = definition_;
    Particle p;
    // Life is a divisor for the rates below, so it is kept above zero.
    const float life = std::max(0.001f, vary(d.particleLifespan, d.particleLifespanVariance));
    p.timeToLive = life;
    p.x = vary(0, d.sourcePositionVariancex);
    p.y = vary(0, d.sourcePositionVariancey);

    const float angle = vary(d.angle, d.angleVariance);
    if (d.emitterType == EmitterType::gravity) {
        const float speed = vary(d.speed, d.speedVariance);
        // 90 degrees points up the screen, where y shrinks.
        p.vx = std::cos(angle * kDegrees) * speed;
        p.vy = -std::sin(angle * kDegrees) * speed;
        p.radialAccel = vary(d.radialAcceleration, d.radialAccelVariance);
        p.tangentialAccel = vary(d.tangentialAcceleration, d.tangentialAccelVariance);
    } else {
        const float startRadius = vary(d.maxRadius, d.maxRadiusVariance);
        const float endRadius = vary(d.minRadius, d.minRadiusVariance);
        p.angle = angle;
        p.radius = startRadius;
        // The particle travels from maxRadius to minRadius over its life: 100 to 0 in 2 s is -50
        // per second.
        p.radiusDelta = (endRadius - startRadius) / life;
        p.degreesPerSecond = vary(d.rotatePerSecond, d.rotatePerSecondVariance);
        p.x = std::cos(angle * kDegrees) * startRadius;
        p.y = -std::sin(angle * kDegrees) * startRadius;
    }

    const ParticleColour start{clamp01(vary(d.startColor.r, d.startColorVariance.r)),
                               clamp01(vary(d.startColor.g, d.startColorVariance.g)),
                               clamp01(vary(d.startColor.b, d.startColorVariance.b)),
                               clamp01(vary(d.startColor.a, d.startColorVariance.a))};
    const ParticleColour finish{clamp01(vary(d.finishColor.r, d.finishColorVariance.r)),
                                clamp01(vary(d.finishColor.g, d.finishColorVariance.g)),
                                clamp01(vary(d.finishColor.b, d.finishColorVariance.b)),
                                clamp01(vary(d.finishColor.a, d.finishColorVariance.a))};
    p.colour = start;
    p.colourDelta = {(finish.r - start.r) / life, (finish.g - start.g) / life,
                     (finish.b - start.b) / life, (finish.a - start.a) / life};

    const float startSize = std::max(0.0f, vary(d.startParticleSize, d.startParticleSizeVariance));
    // A negative finish size means the size stays as it started.
    const float finishSize =
        d.finishParticleSize < 0
            ? startSize
            : std::max(0.0f, vary(d.finishParticleSize, d.finishParticleSizeVariance));
    p.size = startSize;
    p.sizeDelta = (finishSize - startSize) / life;

    const float startRotation = vary(d.rotationStart, d.rotationStartVariance);
    const float endRotation = vary(d.rotationEnd, d.rotationEndVariance);
    p.rotation = startRotation;
    p.rotationDelta = (endRotation - startRotation) / life;
    particles_.push_back(p);
}

void ParticleSystem::advance(Particle& p, float dt) const {
    const auto& d = definition_;
    if (d.emitterType == EmitterType::radius) {
        p.angle += p.degreesPerSecond * dt;
        p.radius += p.radiusDelta * dt;
        p.x = std::cos(p.angle * kDegrees) * p.radius;
        p.y = -std::sin(p.angle * kDegrees) * p.radius;
    } else {
        // Radial acceleration pushes away from the emitter, tangential turns around it.
        float rx = 0, ry = 0;
        const float length = std::sqrt(p.x * p.x + p.y * p.y);
        // At the emitter itself there is no outward direction; the zero vector leaves gravity
        // alone to act and avoids dividing by zero.
        if (length > 0) {
            rx = p.x / length;
            ry = p.y / length;
        }
        // The outward direction turned a quarter: right of the emitter, (1, 0) gives (0, -1), up
        // the screen.
        const float tx = ry, ty = -rx;
        const float ax = d.gravityx + rx * p.radialAccel + tx * p.tangentialAccel;
        const float ay = d.gravityy + ry * p.radialAccel + ty * p.tangentialAccel;
        // Velocity changes first and the new velocity moves the particle; swapping the two would
        // alter the paths.
        p.vx += ax * dt;
        p.vy += ay * dt;
        p.x += p.vx * dt;
        p.y += p.vy * dt;
    }
    p.colour.r = clamp01(p.colour.r + p.colourDelta.r * dt);
    p.colour.g = clamp01(p.colour.g + p.colourDelta.g * dt);
    p.colour.b = clamp01(p.colour.b + p.colourDelta.b * dt);
    p.colour.a = clamp01(p.colour.a + p.colourDelta.a * dt);
    p.size = std::max(0.0f, p.size + p.sizeDelta * dt);
    p.rotation += p.rotationDelta * dt;
}

void ParticleSystem::emit(double step) {
    const double duration = definition_.duration;
    // Only the part of the step inside the duration emits; a negative duration has no end. With a
    // duration of 0.1 s and 0.09 s elapsed, a 1/30 s step counts for 0.01 s.
    const double emitTime =
        duration >= 0 ? std::max(0.0, std::min(step, duration - elapsed_)) : step;
    emitAccumulator_ += emitTime * definition_.emissionRate();
    while (emitAccumulator_ >= 1.0) {
        emitAccumulator_ -= 1.0;
        // At the cap the owed birth is dropped, not postponed, so no burst follows when places
        // free up.
        if (particles_.size() < static_cast<size_t>(definition_.maxParticles)) emitOne();
    }
    elapsed_ += step;
    if (duration >= 0 && elapsed_ >= duration) emitting_ = false;
}

void ParticleSystem::update(double seconds) {
    if (!(seconds > 0)) return;
    while (seconds > 0) {
        const double step = std::min(seconds, kMaxStep);
        seconds -= step;
        const auto dt = static_cast<float>(step);

        // Births come first, so a new particle already ages and moves within its first step.
        if (emitting_) emit(step);
        for (auto& p : particles_) p.timeToLive -= dt;
        std::erase_if(particles_, [](const Particle& p) { return p.timeToLive <= 0; });
        for (auto& p : particles_) advance(p, dt);
    }
}

}  // namespace engine
