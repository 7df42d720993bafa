// Particle definitions of the resource directory and the simulation that plays them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/core/random.h"
#include "engine/particles/particle_definition.h"
#include "engine/particles/particle_emitter.h"
#include "engine/particles/particle_system.h"
#include "resource_dir.h"

namespace {

using engine::EmitterType;
using engine::ParticleDefinition;
using engine::ParticleSystem;

// Each parameter is the name of a definition file without its extension.
class ShippedDefinition : public ::testing::TestWithParam<const char*> {};

TEST_P(ShippedDefinition, LoadsFindsItsTextureAndEmits) {
    const auto path = resourceDir() / "images/particles" / (std::string(GetParam()) + ".json");
    std::string error;
    const auto definition = engine::loadParticleDefinition(path, &error);
    ASSERT_TRUE(definition) << error;
    // The texture name is taken relative to the definition's own folder.
    EXPECT_TRUE(std::filesystem::is_regular_file(path.parent_path() / definition->textureFileName))
        << definition->textureFileName;

    // A fixed seed keeps the run repeatable, so a failure for one definition can be reproduced.
    engine::Random random(7);
    ParticleSystem system(*definition, random);
    system.start();
    // Twenty frames are a third of a second, by which time each of these definitions must have a
    // living particle.
    for (int frame = 0; frame < 20; ++frame) system.update(1.0 / 60);
    EXPECT_FALSE(system.particles().empty());
    EXPECT_LE(system.particles().size(), static_cast<size_t>(definition->maxParticles));
    for (const auto& p : system.particles()) {
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        EXPECT_GE(p.size, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Particles, ShippedDefinition,
                         ::testing::Values("wild-particle", "bonus-particle", "scatter-icon",
                                           "rain", "timer", "dollar-particle", "starburst",
                                           "level-up"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             // Test names may hold only letters, digits and underscores, so
                             // "wild-particle" becomes "wild_particle".
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

// The base for the simulation tests: 50 particles living 1 s give a rate of 50 / 1 = 50 births a
// second, sent straight up at 100 a second. Tests change single fields, and a change to
// maxParticles or particleLifespan also changes the rate.
ParticleDefinition fountain() {
    ParticleDefinition d;
    d.maxParticles = 50;
    d.particleLifespan = 1;
    d.speed = 100;
    d.angle = 90;
    return d;
}

TEST(ParticleSystem, TimedEmitterStopsEmittingAndItsParticlesDie) {
    auto d = fountain();
    d.duration = 0.5;
    engine::Random random(1);
    ParticleSystem system(d, random);
    system.start();
    system.update(0.5);
    EXPECT_FALSE(system.isEmitting());
    EXPECT_NEAR(static_cast<double>(system.particles().size()), 26, 1);  // 1 at once, 50 a second
    // One whole lifespan after the last birth even the youngest particle is dead. The system
    // counts as inactive once emission has ended and no particle is left.
    system.update(1.0);
    EXPECT_TRUE(system.particles().empty());
    EXPECT_FALSE(system.isActive());
}

TEST(ParticleSystem, EndlessEmitterKeepsAtMostMaxParticles) {
    auto d = fountain();
    d.maxParticles = 10;
    d.particleLifespan = 5;
    // The rate is 10 / 5 = 2 a second. A lifespan stretched to 9 s leaves room for 18 births, so
    // the limit itself has to hold births back.
    d.particleLifespanVariance = 4;  // some live far longer than the rate allows for
    engine::Random random(1);
    ParticleSystem system(d, random);
    system.start();
    for (int second = 0; second < 30; ++second) {
        system.update(1);
        EXPECT_LE(system.particles().size(), 10u);
    }
    EXPECT_TRUE(system.isEmitting());
    // The limit must not starve the emitter either: places freed by deaths are filled again.
    EXPECT_GE(system.particles().size(), 8u);
}

TEST(ParticleSystem, StopLetsParticlesLiveOutAndRestartClearsThem) {
    engine::Random random(1);
    ParticleSystem system(fountain(), random);
    system.start();
    system.update(0.5);
    const auto alive = system.particles().size();
    system.stop();
    // Only 0.6 s have passed since the start, less than the 1 s lifespan, so the particles must
    // still be there, and with emission stopped there cannot be more of them.
    system.update(0.1);
    EXPECT_FALSE(system.isEmitting());
    EXPECT_GT(system.particles().size(), 0u);
    EXPECT_LE(system.particles().size(), alive);
    // Restarting works from the stopped state too. No update follows, so the list is checked
    // before anything new can be born.
    system.restart();
    EXPECT_TRUE(system.particles().empty());
    EXPECT_TRUE(system.isEmitting());
}

TEST(ParticleSystem, GravityEmitterMovesUpForNinetyDegreesAndFallsUnderGravity) {
    auto d = fountain();
    d.gravityy = 400;  // content y grows downwards
    engine::Random random(1);
    ParticleSystem system(d, random);
    system.start();
    // The step is kept short so that gravity has hardly acted: the first particle has risen at
    // most 100 / 60, about 1.7, and its y is negative.
    system.update(1.0 / 60);
    ASSERT_FALSE(system.particles().empty());
    EXPECT_LT(system.particles().front().y, 0);
    system.stop();
    // Speed turns from -100 to about -100 + 400 * 0.6 = 140, downwards, while the particle is
    // still within its lifespan of 1 s.
    system.update(0.6);
    ASSERT_FALSE(system.particles().empty());
    EXPECT_GT(system.particles().front().vy, 0);  // 100 up, 400/s² down: falling after 0.25 s
}

TEST(ParticleSystem, RadiusEmitterMovesFromMaxToMinRadiusWhileTurning) {
    ParticleDefinition d;
    d.emitterType = EmitterType::radius;
    d.maxParticles = 1;
    d.particleLifespan = 2;
    // One particle per 2 s lifespan puts the second birth at 2 s, after emission has ended at 1 s,
    // so exactly one particle can be examined.
    d.duration = 1;
    d.angle = 0;
    d.maxRadius = 100;
    d.minRadius = 20;
    d.rotatePerSecond = 90;
    engine::Random random(3);
    ParticleSystem system(d, random);
    system.start();
    system.update(1.0);  // born at once; no second one within the emission time
    ASSERT_EQ(system.particles().size(), 1u);
    const auto& p = system.particles().front();
    EXPECT_NEAR(std::hypot(p.x, p.y), 60, 3);  // half way from 100 to 20
    EXPECT_NEAR(p.angle, 90, 3);               // 90 degrees a second
    // An angle of 90 points up in radius mode as well, which is negative y.
    EXPECT_LT(p.y, 0);                         // turned to the top
}

TEST(ParticleSystem, ColourAndSizeGoFromStartToFinishOverTheLifespan) {
    auto d = fountain();
    // With one particle and a lifespan of 1 s the next birth is due at 1 s, so at 0.5 s there is a
    // single particle, half way through its life: size 40 - 30 / 2 = 25.
    d.maxParticles = 1;
    d.startColor = {1, 0, 0, 1};
    d.finishColor = {0, 0, 1, 0};
    d.startParticleSize = 40;
    d.finishParticleSize = 10;
    engine::Random random(1);
    ParticleSystem system(d, random);
    system.start();
    system.update(0.5);
    ASSERT_EQ(system.particles().size(), 1u);
    const auto& p = system.particles().front();
    EXPECT_NEAR(p.colour.r, 0.5, 0.05);
    EXPECT_NEAR(p.colour.b, 0.5, 0.05);
    EXPECT_NEAR(p.size, 25, 2);
}

TEST(ParticleSystem, SameSeedSameParticles) {
    auto d = fountain();
    d.angleVariance = 180;
    d.speedVariance = 50;
    // Each system gets its own generator with the same seed. If they shared one, the second would
    // draw different numbers from the first.
    engine::Random a(42), b(42);
    ParticleSystem first(d, a), second(d, b);
    first.start();
    second.start();
    first.update(0.7);
    second.update(0.7);
    ASSERT_EQ(first.particles().size(), second.particles().size());
    for (size_t i = 0; i < first.particles().size(); ++i) {
        // Exact equality is meant here: the same draws and the same steps must give identical
        // values, not just close ones.
        EXPECT_EQ(first.particles()[i].x, second.particles()[i].x);
        EXPECT_EQ(first.particles()[i].y, second.particles()[i].y);
    }
}

TEST(ParticleDefinition, RejectsWhatCannotBePlayedAndDefaultsTheRest) {
    struct Case {
        const char* json;
        bool valid;
    };
    // An empty object is valid because every field has a default. Zero particles, a zero lifespan,
    // an unknown emitter type, a value of the wrong type or a root that is not an object rejects
    // the whole definition.
    const Case cases[] = {
        {R"({})", true},
        {R"({"maxParticles": 0})", false},
        {R"({"particleLifespan": 0})", false},
        {R"({"emitterType": 2})", false},
        {R"({"speed": "fast"})", false},
        {R"({"textureFileName": 5})", false},
        {R"([1, 2])", false},
        {R"({"FinishParticleSizeVariance": 3, "emitterType": 1, "maxRadius": 50})", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine::parseParticleDefinition(nlohmann::json::parse(c.json)).has_value(),
                  c.valid)
            << c.json;
    }
    // The first key is spelt with a capital F, and its value must still reach the field. A
    // negative duration is kept as given, and the absent maxParticles becomes 100.
    const auto d = engine::parseParticleDefinition(
        nlohmann::json::parse(R"({"FinishParticleSizeVariance": 3, "duration": -1})"));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->finishParticleSizeVariance, 3);
    EXPECT_EQ(d->duration, -1);
    EXPECT_EQ(d->maxParticles, 100);
}

TEST(ParticleDefinition, MissingOrBrokenFileGivesNoValue) {
    EXPECT_FALSE(engine::loadParticleDefinition(resourceDir() / "images/particles/none.json"));
    // The second path names an image, which does not parse as JSON. Both failures come back as an
    // empty result, and the error argument can be left out.
    EXPECT_FALSE(engine::loadParticleDefinition(resourceDir() / "images/particles/orb.png"));
}

// The pair decides, not one factor alone: 771 as the second gives normal after 770 but multiply
// after 774.
TEST(ParticleBlend, GlFactorsMapToBlendModes) {
    EXPECT_EQ(engine::blendModeFor(770, 1), engine::BlendMode::add);
    EXPECT_EQ(engine::blendModeFor(1, 1), engine::BlendMode::add);
    EXPECT_EQ(engine::blendModeFor(770, 771), engine::BlendMode::normal);
    EXPECT_EQ(engine::blendModeFor(774, 771), engine::BlendMode::multiply);
    EXPECT_EQ(engine::blendModeFor(1, 769), engine::BlendMode::screen);
}

}  // namespace
