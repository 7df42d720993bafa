/*
 * Turns particle JSON into a checked ParticleDefinition. loadParticleDefinition() reads the file
 * and hands the decoded JSON to parseParticleDefinition(), which runs the internal parse().
 * Inside, problems are thrown as exceptions; parseParticleDefinition() is the border where they
 * become an empty result and a message. Each member starts at its struct default and is
 * overwritten only when the JSON supplies a value.
 */
#include "engine/particles/particle_definition.h"

#include <fstream>
#include <stdexcept>

namespace engine {

namespace {

// Reads a number member into out when present; a present non-number is an error.
template <typename T>
void readNumber(const nlohmann::json& json, const char* key, T& out) {
    const auto it = json.find(key);
    // A null counts as missing, so out keeps the value it had before the call.
    if (it == json.end() || it->is_null()) return;
    if (!it->is_number()) throw std::invalid_argument(std::string(key) + " is not a number");
    // Converts to the type of the field: 12.7 read into an int becomes 12.
    out = it->get<T>();
}

// Builds the four member names from the prefix: "startColor" reads startColorRed, startColorGreen,
// startColorBlue and startColorAlpha. Channels are independent, so a missing one keeps its
// default, and values are not clamped to 0..1.
void readColour(const nlohmann::json& json, const std::string& prefix, ParticleColour& out) {
    readNumber(json, (prefix + "Red").c_str(), out.r);
    readNumber(json, (prefix + "Green").c_str(), out.g);
    readNumber(json, (prefix + "Blue").c_str(), out.b);
    readNumber(json, (prefix + "Alpha").c_str(), out.a);
}

// Throws on the first problem found. Members it does not ask for are ignored, so extra data in a
// file does no harm.
ParticleDefinition parse(const nlohmann::json& j) {
    if (!j.is_object()) throw std::invalid_argument("the definition is not an object");
    ParticleDefinition d;
    readNumber(j, "maxParticles", d.maxParticles);
    readNumber(j, "duration", d.duration);
    readNumber(j, "particleLifespan", d.particleLifespan);
    readNumber(j, "particleLifespanVariance", d.particleLifespanVariance);
    readNumber(j, "angle", d.angle);
    readNumber(j, "angleVariance", d.angleVariance);
    readNumber(j, "speed", d.speed);
    readNumber(j, "speedVariance", d.speedVariance);
    readNumber(j, "sourcePositionVariancex", d.sourcePositionVariancex);
    readNumber(j, "sourcePositionVariancey", d.sourcePositionVariancey);
    readNumber(j, "gravityx", d.gravityx);
    readNumber(j, "gravityy", d.gravityy);
    readNumber(j, "radialAcceleration", d.radialAcceleration);
    readNumber(j, "radialAccelVariance", d.radialAccelVariance);
    readNumber(j, "tangentialAcceleration", d.tangentialAcceleration);
    readNumber(j, "tangentialAccelVariance", d.tangentialAccelVariance);
    readColour(j, "startColor", d.startColor);
    readColour(j, "startColorVariance", d.startColorVariance);
    readColour(j, "finishColor", d.finishColor);
    readColour(j, "finishColorVariance", d.finishColorVariance);
    readNumber(j, "startParticleSize", d.startParticleSize);
    readNumber(j, "startParticleSizeVariance", d.startParticleSizeVariance);
    readNumber(j, "finishParticleSize", d.finishParticleSize);
    // Particle Designer writes this one member with a capital letter.
    readNumber(j, "FinishParticleSizeVariance", d.finishParticleSizeVariance);
    // Read after the capitalised spelling into the same field, so this one wins when both are
    // present.
    readNumber(j, "finishParticleSizeVariance", d.finishParticleSizeVariance);
    readNumber(j, "rotationStart", d.rotationStart);
    readNumber(j, "rotationStartVariance", d.rotationStartVariance);
    readNumber(j, "rotationEnd", d.rotationEnd);
    readNumber(j, "rotationEndVariance", d.rotationEndVariance);
    // Goes through an int so that the value can be checked before the cast to the enum. When the
    // member is missing, 0 selects gravity.
    int type = 0;
    readNumber(j, "emitterType", type);
    if (type != 0 && type != 1) throw std::invalid_argument("emitterType must be 0 or 1");
    d.emitterType = static_cast<EmitterType>(type);
    readNumber(j, "maxRadius", d.maxRadius);
    readNumber(j, "maxRadiusVariance", d.maxRadiusVariance);
    readNumber(j, "minRadius", d.minRadius);
    readNumber(j, "minRadiusVariance", d.minRadiusVariance);
    readNumber(j, "rotatePerSecond", d.rotatePerSecond);
    readNumber(j, "rotatePerSecondVariance", d.rotatePerSecondVariance);
    readNumber(j, "blendFuncSource", d.blendFuncSource);
    readNumber(j, "blendFuncDestination", d.blendFuncDestination);
    if (const auto it = j.find("textureFileName"); it != j.end() && !it->is_null()) {
        if (!it->is_string()) throw std::invalid_argument("textureFileName is not a text");
        d.textureFileName = it->get<std::string>();
    }
    // Checked after the conversion to int, so 0.5 has become 0 by now and is rejected. The
    // defaults pass both this check and the next.
    if (d.maxParticles <= 0) throw std::invalid_argument("maxParticles must be above 0");
    // Written as a negated comparison so that NaN fails too. emissionRate() divides by this value
    // and needs it above zero.
    if (!(d.particleLifespan > 0)) throw std::invalid_argument("particleLifespan must be above 0");
    return d;
}

}  // namespace

double ParticleDefinition::emissionRate() const {
    // With 100 particles living 2 seconds this gives 50 births per second. The lifespan variance
    // plays no part.
    return maxParticles / particleLifespan;
}

std::optional<ParticleDefinition> parseParticleDefinition(const nlohmann::json& json,
                                                          std::string* error) {
    try {
        return parse(json);
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
}

std::optional<ParticleDefinition> loadParticleDefinition(const std::filesystem::path& path,
                                                         std::string* error) {
    std::ifstream in(path);
    if (!in) {
        if (error) *error = "cannot read " + path.string();
        return std::nullopt;
    }
    // The false turns off exceptions: malformed text yields a discarded value, tested below, so no
    // try block is needed here.
    const auto json = nlohmann::json::parse(in, nullptr, false);
    if (json.is_discarded()) {
        if (error) *error = path.string() + " is not valid JSON";
        return std::nullopt;
    }
    return parseParticleDefinition(json, error);
}

}  // namespace engine
