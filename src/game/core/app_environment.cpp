/*
 * Answers the machine's requests by passing them on to the globals, looked up afresh on each call,
 * so a module loaded or dropped meanwhile is noticed at once. Sounds and toasts are silently
 * skipped while their module is absent, as before start-up loads it and after shutdownGame.
 * Overlays go through the app pointer instead, which must be set from outside before showOverlay
 * can open anything.
 */
#include "game/core/app_environment.h"

#include "engine/app/app.h"
#include "engine/scenes/scene_manager.h"
#include "game/app/globals.h"
#include "game/utilities/sounds.h"
#include "game/utilities/toast.h"

namespace game::core {

// Gives the live record, not a copy: what is written through it is what auto-spin reads for its
// credit check.
records::PlayerRecord& AppEnvironment::store() {
    return globals().storeTable;
}

records::DeviceRecord& AppEnvironment::device() {
    return globals().deviceTable;
}

SavePolicy& AppEnvironment::saves() {
    return globals().saves;
}

int64_t AppEnvironment::sessionStartSpins() const {
    return globals().sessionStartSpins;
}

std::string AppEnvironment::font(std::size_t oneBased) const {
    const auto& fonts = globals().fonts;
    // Counts from 1: font(1) is fonts[0]. Zero needs its own test, since 0 - 1 would wrap round to
    // a huge index. Outside the list the answer is an empty name.
    return oneBased >= 1 && oneBased <= fonts.size() ? fonts[oneBased - 1] : std::string();
}

engine::Random& AppEnvironment::random() {
    return globals().random();
}

Wallet& AppEnvironment::wallet() {
    return globals().wallet;
}

int64_t AppEnvironment::nowSeconds() {
    return globals().wallClock().nowSeconds();
}

void AppEnvironment::toast(const std::string& text, double durationMs) {
    if (auto& toasts = globals().toast) toasts->show(text, durationMs);
}

void AppEnvironment::playSound(const std::string& name) {
    if (auto& sounds = globals().sounds) {
        PlaySoundParams once;
        once.volume = 1;
        sounds->playSound(name, once);
    }
}

void AppEnvironment::playMachineSound(const std::string& name, bool playMultiple) {
    if (auto& sounds = globals().sounds) {
        // Unlike playSound, this leaves the volume at the default of PlaySoundParams and lets the
        // caller choose playMultiple.
        PlaySoundParams params;
        params.playMultiple = playMultiple;
        sounds->playSound(name, std::move(params));
    }
}

void AppEnvironment::playLoopedSound(const std::string& name) {
    if (auto& sounds = globals().sounds) {
        PlaySoundParams params;
        // The name is the only hold on the loop afterwards: stopSound takes the same one.
        params.loops = -1;
        sounds->playSound(name, std::move(params));
    }
}

void AppEnvironment::stopSound(const std::string& name) {
    if (auto& sounds = globals().sounds) sounds->stopSound(name);
}

void AppEnvironment::mute() {
    if (auto& sounds = globals().sounds) sounds->mute();
}

void AppEnvironment::unmute() {
    if (auto& sounds = globals().sounds) sounds->unMute();
}

void AppEnvironment::saveRecords() {
    // Only names the occasion; the writing is left to the save policy.
    globals().saves.saveAt(SaveOccasion::hudChange);
}

bool AppEnvironment::showOverlay(const std::string& scene, bool fade) {
    if (!app) return false;
    // Screens that are not built yet are simply not there.
    auto& scenes = app->scenes();
    // An unknown scene gives false rather than an attempt to open it, so the caller can tell that
    // no overlay came up.
    if (!scenes.hasScene(scene)) return false;
    engine::SceneOptions options;
    options.isModal = true;
    if (fade) options.effect = engine::SceneEffect::fade;
    return scenes.showOverlay(scene, std::move(options));
}

void AppEnvironment::submitUsersData(bool openLeaderboard, bool showNotices) {
    // Submits the player's data and opens the leaderboards once it went through; the
    // game-server client sets the hook.
    globals().hooks.server().submitUsersData(openLeaderboard, showNotices);
}

}  // namespace game::core
