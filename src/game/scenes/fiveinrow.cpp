/*
 * Shows a timed celebration picture over the dimmed game and tells the round when it has gone.
 * Once fully shown, the overlay waits 3000 ms and hides itself; once fully hidden, it reports to
 * the round through a timer. The particle helper here also serves the free-spins popup.
 */
#include "game/scenes/fiveinrow.h"

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/particles/particle_emitter.h"
#include "engine/scenes/scene_manager.h"
#include "engine/time/timers.h"
#include "game/app/globals.h"
#include "game/utilities/developer_log.h"
#include "game/utilities/records.h"

namespace game::scenes {

std::shared_ptr<engine::DisplayObject> celebrationParticles(engine::App& app, engine::Group* parent,
                                                            const std::string& definition,
                                                            const std::string& texture, float x,
                                                            float y, float scale) {
    // A null result is passed on before the emitter is touched, so callers that change the effect
    // must check for it.
    auto emitter = engine::ParticleEmitter::create(app, parent, definition, texture);
    if (!emitter) return nullptr;
    emitter->setPosition(x, y);
    emitter->setScale(scale);
    return emitter;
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
    if (globals().storeTable.specialeffects) {
        celebrationParticles(a, &view(), "images/particles/dollar-particle.json",
                             "images/particles/dollar-particle.png", w / 2, h / 2, 1.2f);
    }
    // This second layer is made after the particles and before the banner, so it dims the
    // particles but not the banner. Together the two black layers leave 0.5 x 0.8 = 0.4 of the
    // game's brightness.
    auto veil = d.newRect(&view(), w / 2, h / 2, w, h);
    veil->fill = engine::Color::rgb(0, 0, 0);
    veil->alpha = 0.2f;
    d.newImage(&view(), "images/fiveofakind.png", w / 2, h * 0.4f);
}

void FiveInRowScene::show(engine::ScenePhase phase) {
    // show is called for more than one phase; without this test the 3000 ms could be started
    // twice.
    if (phase != engine::ScenePhase::did) return;
    utility::printDebug("fiveofakindRewarded");
    after(3000, [this] { app().scenes().hideOverlay(engine::SceneEffect::fade); });
}

void FiveInRowScene::hide(engine::ScenePhase phase) {
    if (phase != engine::ScenePhase::did) return;
    // Run after the overlay is fully gone, so the flow may open the next one.
    core::CelebrationsGone* round = &round_;
    // The callback captures the round and not this, so it does not need the scene to exist when it
    // runs.
    app().timers().after(0, [round] { round->celebrationGone(); });
}

}  // namespace game::scenes::fiveinrow
