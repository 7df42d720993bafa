#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace engine {

// A colour of the emitter format, channels 0..1.
struct ParticleColour {
    float r = 1, g = 1, b = 1, a = 1;
};

enum class EmitterType { gravity = 0, radius = 1 };

// One emitter definition in the Particle Designer JSON format. Times are seconds, angles
// degrees, lengths content units. Directions as drawn on screen: angle 0 points right and 90
// up; gravity and source offsets use content coordinates (y grows downwards).
struct ParticleDefinition {
    int maxParticles = 100;
    double duration = -1;  // seconds of emission; -1 emits without end
    float particleLifespan = 1, particleLifespanVariance = 0;
    float angle = 90, angleVariance = 0;
    float speed = 0, speedVariance = 0;
    float sourcePositionVariancex = 0, sourcePositionVariancey = 0;
    float gravityx = 0, gravityy = 0;
    float radialAcceleration = 0, radialAccelVariance = 0;
    float tangentialAcceleration = 0, tangentialAccelVariance = 0;
    ParticleColour startColor, startColorVariance{0, 0, 0, 0};
    ParticleColour finishColor, finishColorVariance{0, 0, 0, 0};
    float startParticleSize = 32, startParticleSizeVariance = 0;
    float finishParticleSize = 32, finishParticleSizeVariance = 0;  // -1: keep the start size
    float rotationStart = 0, rotationStartVariance = 0;
    float rotationEnd = 0, rotationEndVariance = 0;
    EmitterType emitterType = EmitterType::gravity;
    float maxRadius = 0, maxRadiusVariance = 0;
    float minRadius = 0, minRadiusVariance = 0;
    float rotatePerSecond = 0, rotatePerSecondVariance = 0;
    int blendFuncSource = 770;       // GL_SRC_ALPHA
    int blendFuncDestination = 771;  // GL_ONE_MINUS_SRC_ALPHA
    std::string textureFileName;

    // Particles born per second: enough to keep maxParticles alive over one lifespan.
    double emissionRate() const;
};

// Reads a definition from decoded JSON. Missing members take their defaults; a member of the
// wrong type, a non-positive particle count or lifespan, or an unknown emitter type is an error
// (described in *error when given).
std::optional<ParticleDefinition> parseParticleDefinition(const nlohmann::json& json,
                                                          std::string* error = nullptr);

// Reads and parses a definition file; missing or malformed files give no value.
std::optional<ParticleDefinition> loadParticleDefinition(const std::filesystem::path& path,
                                                         std::string* error = nullptr);

}  // namespace engine
