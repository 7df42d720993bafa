/*
 * Runs the part of a minigame's life that does not depend on the game played. create reads the
 * level, loads the sounds, takes the back key and lays the touch blocker before the subclass
 * builds its view. finish and the back key both close the overlay, and hide then works in two
 * phases: the first stops timers, tweens and play, the second releases the sounds and pays. From
 * the first phase on, hiding_ keeps new sounds, timers and particles from starting.
 */
#include "game/minigames/minigame.h"

#include <algorithm>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/input/input.h"
#include "engine/particles/particle_emitter.h"
#include "engine/scenes/scene_manager.h"
#include "engine/time/tweens.h"
#include "game/app/globals.h"
#include "game/core/operations.h"
#include "game/core/state.h"
#include "game/minigames/launch.h"
#include "game/utilities/developer_log.h"
#include "game/utilities/records.h"
#include "game/utilities/sounds.h"

namespace game::minigames {

MinigameScene::MinigameScene(const MinigameMachine& machine, Setup setup)
    : machine_(machine), setup_(std::move(setup)) {}

MinigameScene::~MinigameScene() = default;

void MinigameScene::create(const engine::SceneParams&) {
    // Read before build, where subclasses derive their prize factors from level().
    level_ = playerLevel();
    if (auto& sounds = globals().sounds) {
        for (const std::string& name : setup_.sounds) {
            sounds->loadSound(name, assetPath("sounds/" + name + "." + soundExtension()));
            registeredSounds_.push_back(name);
        }
    }
    backKey_ = app().input().addKeyListener([this](const engine::KeyEvent& e) { return onKey(e); });

    // The whole screen belongs to the minigame: nothing reaches the machine below.
    auto blocker =
        app().display().newRect(&view(), engine::kContentWidth / 2, engine::kContentHeight / 2,
                                engine::kContentWidth, engine::kContentHeight);
    // Nothing is painted, so the rectangle must be marked hit-testable to catch touches. It is
    // created before build runs, so the game's own objects lie above it.
    blocker->fill = engine::Paint::none();
    blocker->isHitTestable = true;
    blocker->onTouch([](const engine::TouchEvent&) { return true; });
    view().modal = true;
    build();
}

void MinigameScene::show(engine::ScenePhase phase) {
    if (phase != engine::ScenePhase::did || hiding_) return;
    if (!setup_.traceTag.empty()) utility::printDebug(setup_.traceTag);
    began();
}

void MinigameScene::hide(engine::ScenePhase phase) {
    if (phase == engine::ScenePhase::will) {
        // Both flags are set before anything is stopped, so code run by stopPlay can no longer
        // schedule a step or start a sound.
        hiding_ = true;
        gameOver_ = true;
        for (const engine::TimerHandle& timer : pending_) timer.cancel();
        pending_.clear();
        // App-wide on purpose: a tween still running in the machine below stops too.
        app().tweens().cancelAll();
        stopPlay();
        return;
    }
    releaseSounds();
    pay();
    // The listener is kept until now so that onKey still takes back presses while the overlay
    // fades out.
    backKey_ = {};
}

bool MinigameScene::onKey(const engine::KeyEvent& event) {
    if (!event.isBack) return false;
    // Press and release are both taken, so leaving the app never happens while we are up.
    if (event.phase != engine::KeyPhase::up || hiding_) return true;
    if (!setup_.backKeyLogLine.empty()) utility::print(setup_.backKeyLogLine);
    gameOver_ = true;
    // Checked so that another scene's overlay is not closed by mistake. Hiding leads to pay, so
    // the amount won up to this moment is still handed over.
    if (scenes().overlay() == this) scenes().hideOverlay(engine::SceneEffect::none);
    return true;
}

// If the back key closes the overlay during the delay, hide cancels this timer. Once hiding has
// begun, schedule refuses it and only the flag is set.
void MinigameScene::finish(double endDelayMs) {
    gameOver_ = true;
    schedule(endDelayMs, [this] {
        if (scenes().overlay() == this) scenes().hideOverlay(engine::SceneEffect::fade, kFadeMs);
    });
}

void MinigameScene::releaseSounds() {
    if (auto& sounds = globals().sounds) {
        for (const std::string& name : registeredSounds_) sounds->destroySound(name);
    }
    registeredSounds_.clear();
}

void MinigameScene::pay() {
    // Keeps the prize from being handed over twice if the hidden phase is reported again.
    if (paid_) return;
    paid_ = true;
    // The flow may open the next overlay; it runs once this one is fully gone.
    core::PayoutControl* payout = &machine_.payout;
    const double amount = amountWon_;
    // Captures the payout pointer and the amount but not this, because the scene may be gone when
    // it runs. Unlike the timers of schedule it has no owner and is not in pending_, so hiding
    // does not cancel it.
    app().timers().after(0, [payout, amount] { payout->runPayout(core::Json(amount)); });
}

std::string MinigameScene::assetPath(const std::string& relative) const {
    return "minigames/" + setup_.name + "/" + relative;
}

void MinigameScene::playSound(const std::string& shortName) {
    if (hiding_) return;
    if (auto& sounds = globals().sounds) sounds->playSound(shortName);
}

bool MinigameScene::specialEffectsOn() const {
    return globals().storeTable.specialeffects;
}

engine::Random& MinigameScene::random() {
    return globals().random();
}

engine::TimerHandle MinigameScene::schedule(double delayMs, std::function<void()> fn) {
    if (hiding_) return {};
    // Drops handles that have fired or been cancelled, so the list does not grow with every step
    // of a long game.
    std::erase_if(pending_, [](const engine::TimerHandle& t) { return !t.pending(); });
    engine::TimerOptions options;
    // Ties the timer to the scene's lifetime, as the callbacks usually capture this.
    options.withOwner(lifetime());
    engine::TimerHandle handle = app().timers().after(delayMs, std::move(fn), options);
    pending_.push_back(handle);
    return handle;
}

std::shared_ptr<engine::DisplayObject> MinigameScene::particles(engine::Group* parent,
                                                                const std::string& definition,
                                                                const std::string& texture, float x,
                                                                float y, float scale) {
    // Hiding also yields null, so callers must not rely on getting an emitter.
    if (!specialEffectsOn() || hiding_) return nullptr;
    auto emitter = engine::ParticleEmitter::create(app(), parent, definition, texture);
    if (!emitter) return nullptr;
    emitter->setPosition(x, y);
    emitter->setScale(scale);
    return emitter;
}

}  // namespace game::minigames
