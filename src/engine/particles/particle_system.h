#pragma once

#include <vector>

#include "engine/core/random.h"
#include "engine/particles/particle_definition.h"

namespace engine {

// One live particle, in the emitter's own coordinates (the emitter sits at 0, 0).
struct Particle {
    float x = 0, y = 0;
    float vx = 0, vy = 0;  // gravity emitters
    float radialAccel = 0, tangentialAccel = 0;
    float angle = 0, radius = 0;                  // radius emitters: polar place, degrees
    float degreesPerSecond = 0, radiusDelta = 0;  // radius emitters: change per second
    ParticleColour colour, colourDelta;           // delta per second
    float size = 0, sizeDelta = 0;                // diameter
    float rotation = 0, rotationDelta = 0;        // degrees
    float timeToLive = 0;                         // seconds left
};

// The simulation of one emitter: births, motion and deaths of its particles. It draws nothing;
// ParticleEmitter shows it. All chance goes through the given generator, so a seeded run
// repeats exactly.
class ParticleSystem {
  public:
    ParticleSystem(ParticleDefinition definition, Random& random);

    // Starts emitting for the definition's duration; particles still alive carry on.
    void start();
    // Stops emitting; the particles alive live out their lives.
    void stop();
    // Drops every particle and starts emitting anew.
    void restart();

    // Advances the simulation by seconds (negative counts as 0).
    void update(double seconds);

    bool isEmitting() const { return emitting_; }
    // Emitting, or particles still alive.
    bool isActive() const { return emitting_ || !particles_.empty(); }
    const std::vector<Particle>& particles() const { return particles_; }
    const ParticleDefinition& definition() const { return definition_; }

  private:
    float vary(float value, float variance);
    void emit(double step);
    void emitOne();
    void advance(Particle& p, float dt) const;

    ParticleDefinition definition_;
    Random* random_;
    std::vector<Particle> particles_;
    bool emitting_ = false;
    double elapsed_ = 0;          // seconds since start
    double emitAccumulator_ = 0;  // fractional births owed
};

}  // namespace engine
