#include "game/core/machine/hud.h"

#include <utility>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/scenes/scene_manager.h"
#include "game/app/globals.h"
#include "game/core/events.h"
#include "game/core/machine/push_button.h"
#include "game/core/state.h"
#include "game/scenes/freespins.h"
#include "game/utilities/save_policy.h"
#include "game/utilities/sounds.h"
#include "game/utilities/toast.h"

namespace game::core {

Hud::Hud(const HudLink& link) : link_(link) {
    watchFreeSpinSeries();
}

// The spins of a series end in one `roundOver`: the first one after a free spin closes the
// series and the plate shows what it paid; the next spin takes it away.
void Hud::watchFreeSpinSeries() {
    seriesSpin_ = link_.events.on<SpinStarted>([this](const SpinStarted& spin) {
        if (auto plate = seriesTotal_.lock()) plate->removeSelf();
        seriesRunning_ = spin.freeSpin;
    });
    seriesOver_ = link_.events.on<RoundOver>([this](const RoundOver& over) {
        if (!std::exchange(seriesRunning_, false)) return;
        const auto& layer = state().groups.bigWin;
        if (!layer) return;
        const ReelWindow& window = definition().reelData.data;
        seriesTotal_ = scenes::freespins::showSeriesTotal(
            app(), *layer, over.won, engine::kContentWidth / 2,
            static_cast<float>(window.reelLocationY + window.reelHeight / 2));
    });
}

Hud::~Hud() = default;

std::shared_ptr<PushButton> Hud::button(const std::string& id) const {
    auto it = buttons_.find(id);
    return it == buttons_.end() ? nullptr : it->second;
}

std::shared_ptr<engine::Text> Hud::textField(const std::string& id) const {
    const auto& layer = state().groups.textFieldsGroup;
    if (!layer) return nullptr;
    for (const auto& child : layer->children())
        if (child->name == id) return std::dynamic_pointer_cast<engine::Text>(child);
    return nullptr;
}

std::shared_ptr<engine::DisplayObject> Hud::moreDiamondsImage() const {
    return moreDiamonds_ && !moreDiamonds_->isRemoved() ? moreDiamonds_ : nullptr;
}

void HudEnvironment::toast(const std::string& text, double durationMs) {
    if (auto& toasts = globals().toast) toasts->show(text, durationMs);
}

void HudEnvironment::playSound(const std::string& name) {
    if (auto& sounds = globals().sounds) {
        PlaySoundParams once;
        once.volume = 1;
        sounds->playSound(name, once);
    }
}

void HudEnvironment::mute() {
    if (auto& sounds = globals().sounds) sounds->mute();
}

void HudEnvironment::unmute() {
    if (auto& sounds = globals().sounds) sounds->unMute();
}

void HudEnvironment::saveRecords() {
    globals().saves.saveAt(SaveOccasion::hudChange);
}

bool HudEnvironment::showOverlay(const std::string& scene, bool fade) {
    if (!app) return false;
    // Screens that are not built yet are simply not there.
    auto& scenes = app->scenes();
    if (!scenes.hasScene(scene)) return false;
    engine::SceneOptions options;
    options.isModal = true;
    if (fade) options.effect = engine::SceneEffect::fade;
    return scenes.showOverlay(scene, std::move(options));
}

void HudEnvironment::submitUsersData(bool openLeaderboard, bool showNotices) {
    // Submits the player's data and opens the leaderboards once it went through; the
    // game-server client sets the hook.
    globals().hooks.server().submitUsersData(openLeaderboard, showNotices);
}

void Hud::playTap() const {
    link_.environment.playSound("tap");
}

void Hud::toast(const std::string& text, double durationMs) const {
    link_.environment.toast(text, durationMs);
}

void Hud::mute() const {
    link_.environment.mute();
}

void Hud::unmute() const {
    link_.environment.unmute();
}

void Hud::saveRecords() const {
    link_.environment.saveRecords();
}

bool Hud::showOverlay(const std::string& scene, bool fade) const {
    return link_.environment.showOverlay(scene, fade);
}

std::string Hud::font(size_t oneBased) const {
    const auto& fonts = globals().fonts;
    return oneBased >= 1 && oneBased <= fonts.size() ? fonts[oneBased - 1] : std::string();
}

}  // namespace game::core
