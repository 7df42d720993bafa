#include "game/scenes/fiveinrow.h"

#include <algorithm>
#include <cmath>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/files/paths.h"
#include "engine/particles/particle_definition.h"
#include "engine/scenes/scene_manager.h"
#include "engine/time/timers.h"
#include "engine/time/tweens.h"
#include "game/app/globals.h"
#include "game/utilities/developer_log.h"
#include "game/utilities/records.h"

namespace game::scenes {

namespace {

float vary(engine::Random& random, float value, float variance) {
    return value + variance * static_cast<float>(random.randomFraction() * 2 - 1);
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

void emit(engine::App& app, engine::Group& group, const engine::ParticleDefinition& def,
          const std::string& texture) {
    engine::Random& random = app.random();
    const float life = std::max(0.05f, vary(random, def.particleLifespan,
                                            def.particleLifespanVariance));
    const float angle = vary(random, def.angle, def.angleVariance) * static_cast<float>(M_PI) / 180;
    const float speed = vary(random, def.speed, def.speedVariance);
    const float x0 = vary(random, 0, def.sourcePositionVariancex);
    const float y0 = vary(random, 0, def.sourcePositionVariancey);
    // Angle 90 points up on screen; gravity is in content coordinates.
    const float x1 = x0 + std::cos(angle) * speed * life + 0.5f * def.gravityx * life * life;
    const float y1 = y0 - std::sin(angle) * speed * life + 0.5f * def.gravityy * life * life;
    auto particle = app.display().newImage(&group, texture, x0, y0);
    const float startSize = std::max(1.0f, vary(random, def.startParticleSize,
                                                def.startParticleSizeVariance));
    const float finishSize =
        def.finishParticleSize < 0
            ? startSize
            : std::max(0.0f, vary(random, def.finishParticleSize, def.finishParticleSizeVariance));
    const float base = particle->width > 0 ? particle->width : 32;
    particle->setScale(startSize / base);
    const auto& c = def.startColor;
    const auto& f = def.finishColor;
    particle->setFillColor(engine::Color::rgb(clamp01(c.r), clamp01(c.g), clamp01(c.b)));
    particle->alpha = clamp01(c.a);
    particle->rotation = vary(random, def.rotationStart, def.rotationStartVariance);
    if (def.blendFuncDestination == 1) particle->blendMode = engine::BlendMode::add;
    engine::TweenProps to;
    to.x = x1;
    to.y = y1;
    to.scale(finishSize / base);
    to.alpha = clamp01(f.a);
    to.rotation = vary(random, def.rotationEnd, def.rotationEndVariance);
    engine::TweenOptions options;
    options.timeMs = life * 1000.0;
    std::weak_ptr<engine::Image> weak = particle;
    options.onComplete = [weak] {
        if (auto p = weak.lock()) p->removeSelf();
    };
    app.tweens().to(particle, to, options);
}

}  // namespace

std::shared_ptr<engine::Group> celebrationParticles(engine::App& app, engine::Group* parent,
                                                    const std::string& definition,
                                                    const std::string& texture, float x, float y,
                                                    float scale) {
    const auto path = app.files().resourcePath(definition);
    const auto def = path ? engine::loadParticleDefinition(*path) : std::nullopt;
    if (!def) {
        utility::print("particles: " + definition + " did not load");
        return nullptr;
    }
    auto group = app.display().newGroup(parent);
    group->setPosition(x, y);
    group->setScale(scale);
    const double rate = std::max(1.0, def->emissionRate());
    const double every = std::max(1000.0 / rate, 1000.0 / 60);
    const int perFiring = std::max(1, static_cast<int>(std::round(rate * every / 1000.0)));
    const int firings = def->duration < 0 ? 0 : std::max(1, static_cast<int>(def->duration * 1000 / every));
    engine::TimerOptions owned;
    owned.withOwner(group);
    std::weak_ptr<engine::Group> weak = group;
    const engine::ParticleDefinition copy = *def;
    app.timers().every(every, firings, [&app, weak, copy, texture, perFiring](int) {
        auto g = weak.lock();
        if (!g || g->isRemoved()) return;
        for (int i = 0; i < perFiring && static_cast<int>(g->numChildren()) < copy.maxParticles;
             ++i) {
            emit(app, *g, copy, texture);
        }
    }, owned);
    return group;
}

}  // namespace game::scenes

namespace game::scenes::fiveinrow {

void FiveInRowScene::create(const engine::SceneParams&) {
    engine::App& a = app();
    engine::Display& d = a.display();
    const float w = engine::kContentWidth, h = engine::kContentHeight;
    auto dark = d.newRect(&view(), w / 2, h / 2, w, h);
    dark->fill = engine::Color::rgb(0, 0, 0);
    dark->alpha = 0.5f;
    if (records::flag(globals().storeTable, "specialeffects", true)) {
        celebrationParticles(a, &view(), "images/particles/dollar-particle.json",
                             "images/particles/dollar-particle.png", w / 2, h / 2, 1.2f);
    }
    auto veil = d.newRect(&view(), w / 2, h / 2, w, h);
    veil->fill = engine::Color::rgb(0, 0, 0);
    veil->alpha = 0.2f;
    d.newImage(&view(), "images/fiveofakind.png", w / 2, h * 0.4f);
}

void FiveInRowScene::show(engine::ScenePhase phase) {
    if (phase != engine::ScenePhase::did) return;
    utility::printDebug("fiveofakindRewarded");
    after(3000, [this] { app().scenes().hideOverlay(engine::SceneEffect::fade); });
}

void FiveInRowScene::hide(engine::ScenePhase phase) {
    if (phase != engine::ScenePhase::did || !onGone_) return;
    // Run after the overlay is fully gone, so the flow may open the next one.
    app().timers().after(0, onGone_);
}

}  // namespace game::scenes::fiveinrow
