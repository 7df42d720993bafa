#include "game/core/autoplay.h"

#include "engine/app/app.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/scenes/scene_manager.h"
#include "game/app/globals.h"
#include "game/core/machine/hud.h"
#include "game/core/machine/push_button.h"
#include "game/core/scene.h"
#include "game/app/scene_keys.h"
#include "game/utilities/developer_log.h"

namespace game::core {

namespace {

// The lock of a round, as the scene publishes it.
bool reelsSpinning(engine::App& app) {
    return app.scenes().variables().get<bool>(scene_keys::kAreReelsSpinning, false);
}

}  // namespace

// Playing begins with the first frame after construction. With 0 spins wanted, the first idle
// frame finishes without a tap.
Autoplay::Autoplay(engine::App& app, int64_t spins) : app_(app), wanted_(spins) {
    frameListener_ =
        app_.addFrameListener([this](const engine::FrameEvent& event) { frame(event); });
}

Autoplay::~Autoplay() = default;

void Autoplay::frame(const engine::FrameEvent& event) {
    if (finished_) return;
    // Progress is the machine moving on: a spin (paid or free) starting. Taps, pokes and
    // answered screens are not, so a screen that keeps coming back cannot hold autoplay.
    const int64_t spinCount = globals().storeTable.stats.spins;
    if (lastProgressMs_ < 0 || spinCount != lastSpinCount_) {
        lastProgressMs_ = event.timeMs;
        lastSpinCount_ = spinCount;
    }
    if (event.timeMs - lastProgressMs_ > kStallMs) {
        finish("autoplay: the machine did not come back; ending");
        return;
    }
    if (answerPlatformScreen(event.timeMs)) return;
    if (!machineIdle()) {
        playOverlay(event.timeMs);
        return;
    }
    overlaySinceMs_ = -1;
    if (started_ >= wanted_) {
        finish("autoplay: done");
        return;
    }
    if (!tapSpinButton()) {
        finish("autoplay: the machine has no spin button; ending");
        return;
    }
    // A tap below 100 credits only tops them up; the next idle frame taps again.
    if (reelsSpinning(app_)) {
        ++started_;
        lastProgressMs_ = event.timeMs;
    }
}

bool Autoplay::machineIdle() const {
    engine::SceneManager& scenes = app_.scenes();
    if (scenes.currentSceneName() != kMachineSceneName) return false;
    if (scenes.overlayShown() || scenes.transitioning()) return false;
    return !reelsSpinning(app_);
}

void Autoplay::playOverlay(double nowMs) {
    engine::SceneManager& scenes = app_.scenes();
    if (!scenes.overlayShown() || scenes.transitioning()) return;
    if (overlaySinceMs_ < 0) {
        overlaySinceMs_ = lastPokeMs_ = nowMs;
        return;
    }
    // Give the overlay time to play by itself first (celebrations, the wheel), then act like a
    // player who taps around and swipes across, so minigames that wait for a finger end too.
    if (nowMs - overlaySinceMs_ < kOverlayPatienceMs || nowMs - lastPokeMs_ < kPokeEveryMs) return;
    lastPokeMs_ = nowMs;
    engine::Random& random = app_.random();
    engine::Input& input = app_.input();
    const float y = static_cast<float>(random.random(300, 1100));
    if (random.random(1, 3) == 1) {
        for (int step = 0; step <= 8; ++step) {
            const auto phase = step == 0   ? engine::TouchPhase::began
                               : step == 8 ? engine::TouchPhase::ended
                                           : engine::TouchPhase::moved;
            input.touch(phase, 40.0f + step * 80.0f, y, 0, nowMs + step);
        }
    } else {
        const float x = static_cast<float>(random.random(80, 640));
        input.touch(engine::TouchPhase::began, x, y, 0, nowMs);
        input.touch(engine::TouchPhase::ended, x, y, 0, nowMs);
    }
}

namespace {

// The object of that name anywhere below group (an alert's buttons sit inside its panel).
std::shared_ptr<engine::DisplayObject> findNamed(const engine::Group& group,
                                                 const std::string& name) {
    for (const auto& child : group.children()) {
        if (child->name == name) return child;
        if (child->isGroup())
            if (auto found = findNamed(static_cast<const engine::Group&>(*child), name))
                return found;
    }
    return nullptr;
}

}  // namespace

// Full-screen ads and alerts sit above every scene, on the platform's own layers: a player closes
// the ad once its close button shows and takes an alert's first button; when there is no button
// to take after a while, the back key (which answers an alert). Returns true while one of them
// is up, so nothing below is played meanwhile.
bool Autoplay::answerPlatformScreen(double nowMs) {
    const auto& platform = globals().platform;
    if (!platform) return false;
    std::shared_ptr<engine::Group> screen;
    const char* buttonName = nullptr;
    if (auto* ads = dynamic_cast<engine::DesktopAdProvider*>(platform->ads.get());
        ads && ads->fullScreen()) {
        screen = ads->fullScreen();
        buttonName = "adClose";
    } else if (auto* alerts = dynamic_cast<engine::DrawnAlerts*>(platform->alerts.get());
               alerts && alerts->dialog()) {
        screen = alerts->dialog();
        buttonName = "alertButton1";
    }
    if (!screen) {
        screen_.reset();
        return false;
    }
    if (screen_.lock() != screen) {
        screen_ = screen;
        screenSinceMs_ = nowMs;
    }
    if (nowMs - lastPokeMs_ < kPokeEveryMs) return true;
    lastPokeMs_ = nowMs;
    auto button = findNamed(*screen, buttonName);
    if (button && !button->isRemoved() && button->effectivelyVisible()) {
        tapAt(button->contentBounds(), nowMs);
    } else if (nowMs - screenSinceMs_ > kOverlayPatienceMs) {
        engine::KeyEvent key;
        key.keyName = "back";
        key.isBack = true;
        app_.input().key(key);
        key.phase = engine::KeyPhase::up;
        app_.input().key(key);
    }
    return true;
}

void Autoplay::tapAt(const engine::RectF& box, double nowMs) {
    const float x = box.x + box.w / 2;
    const float y = box.y + box.h / 2;
    app_.input().touch(engine::TouchPhase::began, x, y, 0, nowMs);
    app_.input().touch(engine::TouchPhase::ended, x, y, 0, nowMs);
}

// False means there is no usable button, which makes frame end the run. taps_ counts taps and not
// spins, so it can run ahead of started_.
bool Autoplay::tapSpinButton() {
    auto* scene = dynamic_cast<CoreScene*>(app_.scenes().currentScene());
    Hud* hud = scene ? scene->hud() : nullptr;
    auto button = hud ? hud->button("spinButton") : nullptr;
    if (!button || button->isRemoved() || !button->effectivelyVisible()) return false;
    tapAt(button->contentBounds(), app_.frameTimeMs());
    ++taps_;
    return true;
}

// finished_ is set before the callback runs, so a frame arriving meanwhile returns at once.
void Autoplay::finish(const char* why) {
    finished_ = true;
    frameListener_.disconnect();
    utility::print(why, started_);
    if (onFinished) {
        onFinished();
    } else {
        app_.quit();
    }
}

std::unique_ptr<Autoplay> startAutoplay(engine::App& app, int64_t spins) {
    return std::make_unique<Autoplay>(app, spins);
}

}  // namespace game::core
