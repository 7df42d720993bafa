#include "game/core/round/free_spins.h"

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/particles/particle_emitter.h"
#include "engine/scenes/scene_manager.h"
#include "engine/time/timers.h"
#include "engine/time/tweens.h"
#include "game/core/round/payout.h"
#include "game/core/machine/environment.h"
#include "game/core/round/celebrations.h"
#include "game/core/round/delays.h"
#include "game/core/round/round_record.h"
#include "game/utilities/developer_log.h"
#include "game/utilities/records.h"

namespace game::core::free_spins {

FreeSpins::FreeSpins(const payout::MachineLink& link, RoundPayout& payout)
    : link_(std::make_shared<payout::MachineLink>(link)), payout_(payout) {}

void FreeSpins::showFreeSpinPopup(double totalFreeSpins) {
    // A series ends at roundOver (removeFreespinBG); an award before that is a retrigger.
    if (inSeries_ && ++retriggers_ > kMaxRetriggersPerSeries) {
        utility::print("freeSpins: the series was retriggered", kMaxRetriggersPerSeries,
                       "times; no more free spins in it");
        payout_.runPayout(Json());
        return;
    }
    inSeries_ = true;
    link_->environment.device().freeSpins += static_cast<int64_t>(totalFreeSpins);
    engine::SceneOptions options;
    options.isModal = true;
    options.params.set("freeSpins", totalFreeSpins);
    engine::SceneManager& scenes = link_->app.scenes();
    if (!scenes.hasScene(kFreeSpinsScene) ||
        !scenes.showOverlay(kFreeSpinsScene, std::move(options))) {
        // Without the popup the series still has to start.
        utility::print("freeSpins: popup not available; the series starts at once");
        payout_.runPayout(Json());
        changeToFreespinBG();
    }
}

void FreeSpins::runRespins() {
    engine::App& app = link_->app;
    // The pot has grown by the last spin's win; a game stopped from here still pays it.
    round_record::keepOwed(link_->environment,
                           Credits::fromDouble(payout_.freeSpinWinnings() + payout_.spinWin()));
    engine::TimerOptions owned;
    owned.withOwner(alive_);
    app.timers().after(
        delays::kRespinMs,
        [this] { link_->spin.startFreeSpin(); },
        owned);
}

void FreeSpins::changeToFreespinBG() {
    if (hasBackground()) return;
    auto view = link_->surface.sceneView();
    if (!view) return;
    engine::App& app = link_->app;
    engine::Display& display = app.display();
    const MachineDefinition& def = link_->definition;
    const ReelWindow& window = def.reelData.data;

    auto group = display.newGroup(view.get());
    group->alpha = 0;
    auto dark = display.newRect(group.get(), engine::kContentWidth / 2, engine::kContentHeight / 2,
                                engine::kContentWidth, engine::kContentHeight);
    dark->fill = engine::Color::rgb(0, 0, 0);
    dark->alpha = 0.7f;
    if (link_->environment.specialEffectsOn()) {
        auto rain = engine::ParticleEmitter::create(app, group.get(), "images/particles/rain.json");
        if (rain) rain->setPosition(engine::kContentWidth / 2, 90);
    }
    // The machine's frame and title over the darkening, so they keep their light.
    auto frame = display.newImage(group.get(), "images/free-spins/machine-frame.png");
    frame->setAnchor(0, 0);
    frame->setPosition(0, 0);
    const float w = static_cast<float>(window.reelWidth);
    const float h = static_cast<float>(window.reelHeight);
    const float top = static_cast<float>(window.reelLocationY);
    for (const ReelColumn& column : def.reelData.reelData) {
        auto panel = display.newRect(group.get(), static_cast<float>(column.reelXPosition),
                                     top + h / 2, w, h);
        panel->fill = engine::LinearGradient{engine::Color::hex(0x6E58D8, 0.55f),
                                             engine::Color::hex(0x2A1870, 0.55f), 90};
    }
    // Between the background picture and the reels.
    group->toBack();
    {
        if (auto background = link_->surface.background()) background->toBack();
    }
    engine::TweenOptions fade;
    fade.timeMs = 1000;
    engine::TweenProps in;
    in.alpha = 1;
    app.tweens().to(group, in, fade);
    // Fully in even when an overlay cancelled every tween during the fade.
    background_ = group;
    engine::TimerOptions owned;
    owned.withOwner(alive_);
    app.timers().after(
        1000,
        [this] {
            if (auto g = background_.lock()) g->alpha = 1;  // not one already fading out
        },
        owned);
}

void FreeSpins::removeFreespinBG() {
    inSeries_ = false;
    retriggers_ = 0;
    auto group = background_.lock();
    background_.reset();
    if (!group) return;
    engine::TweenOptions fade;
    fade.timeMs = 500;
    std::weak_ptr<engine::Group> weak = group;
    fade.onComplete = [weak] {
        if (auto g = weak.lock()) g->removeSelf();
    };
    engine::TweenProps out;
    out.alpha = 0;
    link_->app.tweens().to(group, out, fade);
    // A cancelled fade (every tween cancelled by an overlay) must not leave it on screen.
    link_->app.timers().after(520, [weak] {
        if (auto g = weak.lock()) g->removeSelf();
    });
}

}  // namespace game::core::free_spins
