#include "game/scenes/splashScene.h"

#include <algorithm>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/scenes/scene_manager.h"
#include "engine/time/tweens.h"
#include "game/app/globals.h"
#include "game/utilities/developer_log.h"

namespace game::scenes {

namespace {

constexpr float kWidth = 720, kHeight = 1280;
// The splash dissolves into the machine over the last part of its display time, so the hide
// at the end of that time reveals a machine that is already in view.
constexpr double kDissolveMs = 450;

void openSupport() {
    globals().hooks.server().showSupportOverlay();
}

}  // namespace

void SplashScene::create(const engine::SceneParams& params) {
    auto& display = app().display();
    auto picture = display.newImageRect(&view(), "splash.png", kWidth, kHeight);
    picture->setPosition(kWidth / 2, kHeight / 2);
    // Touches on the picture are swallowed, so nothing below reacts.
    picture->onTouch([](const engine::TouchEvent&) { return true; });

    auto support = display.newImage(&view(), "images/support.png");
    support->setScale(1.2f);
    support->setAnchor(1, 0);
    support->setPosition(kWidth - 20, 1000);
    support->onTouch([](const engine::TouchEvent& event) {
        if (event.phase == engine::TouchPhase::ended) openSupport();
        return true;
    });

    if (const auto* done = params.object<std::function<void()>>("onComplete")) onComplete_ = *done;
    const double timeMs = params.value<double>("splashTimer", 4000.0);
    const double dissolve = std::min(kDissolveMs, std::max(timeMs, 0.0));
    engine::TweenOptions fade;
    fade.timeMs = dissolve;
    fade.delayMs = std::max(timeMs, 0.0) - dissolve;
    fade.easing = engine::Easing::inOutSine;
    engine::TweenProps gone;
    gone.alpha = 0;
    app().tweens().to(viewPtr(), gone, fade);
    after(timeMs, [this] { scenes().hideOverlay(); });
}

void SplashScene::hide(engine::ScenePhase phase) {
    if (phase != engine::ScenePhase::did || !onComplete_) return;
    auto done = std::move(onComplete_);
    onComplete_ = {};
    done();
}

void registerSplashScene(engine::App& app) {
    app.scenes().registerScene(SplashScene::kName, [] { return std::make_unique<SplashScene>(); });
}

}  // namespace game::scenes
