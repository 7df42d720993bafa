// The particle emitter in the display tree: it follows the app's frames and draws its
// particles where it stands.
#include "engine/particles/particle_emitter.h"

#include <gtest/gtest.h>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/display/group.h"
#include "engine/testing/test_app.h"
#include "resource_dir.h"

namespace {

// Points the app at the resource directory, against which the tests' relative image and definition
// paths are resolved.
engine::TestApp::Options withResources() {
    engine::TestApp::Options options;
    options.resourceDir = resourceDir();
    return options;
}

// Adds the three colour channels and leaves alpha out, so a particle of any hue counts as bright.
float brightness(const engine::Pixels& pixels, int x, int y) {
    const auto c = pixels.at(x, y);
    return c.r + c.g + c.b;
}

TEST(ParticleEmitter, DrawsOnItsOwnAroundItsPlaceAndStopsWhenRemoved) {
    engine::TestApp test(withResources());
    auto emitter =
        engine::ParticleEmitter::create(test.app(), nullptr, "images/particles/starburst.json");
    ASSERT_TRUE(emitter);
    EXPECT_FALSE(emitter->texture().missing());
    emitter->setPosition(200, 300);
    // The test never updates the system itself; particles can only appear because the emitter
    // follows the app's frames.
    test.advance(500);
    EXPECT_FALSE(emitter->system().particles().empty());

    const auto shot = test.capture();
    ASSERT_FALSE(shot.empty());
    EXPECT_GT(brightness(shot, 200, 300), 0.3f);    // the burst's bright centre
    EXPECT_LT(brightness(shot, 620, 1100), 0.05f);  // far from it the screen stays dark

    emitter->removeSelf();
    // The handle still reaches the emitter after its removal. An unchanged count over three
    // seconds means that particles are neither born nor dying, so the simulation stands still.
    const auto before = emitter->system().particles().size();
    test.advance(3000);
    EXPECT_EQ(emitter->system().particles().size(), before);
}

TEST(ParticleEmitter, TextureCanBeReplacedAndAMissingDefinitionGivesNothing) {
    engine::TestApp test(withResources());
    auto emitter = engine::ParticleEmitter::create(test.app(), nullptr,
                                                   "images/particles/dollar-particle.json",
                                                   "images/particles/starburst.png");
    ASSERT_TRUE(emitter);
    // The fourth argument wins over the texture named in the definition. Only part of the path is
    // compared, as it may carry a directory in front.
    EXPECT_NE(emitter->texture().path.find("starburst.png"), std::string::npos);
    EXPECT_EQ(emitter->blendMode, engine::BlendMode::normal);
    emitter->setTexture("images/particles/dollar-particle.png");
    EXPECT_NE(emitter->texture().path.find("dollar-particle.png"), std::string::npos);

    // A definition that cannot be loaded yields an empty pointer, so callers have to test the
    // result before using it.
    EXPECT_FALSE(engine::ParticleEmitter::create(test.app(), nullptr, "images/particles/no.json"));
}

}  // namespace
