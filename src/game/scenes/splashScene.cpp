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

    const double timeMs = params.value<double>("splashTimer", 4000.0);
    const double dissolve = std::min(kDissolveMs, std::max(timeMs, 0.0));
    // A dip through the night sky rather than a cross-fade: the splash sinks into a veil of the
    // background's indigo, then the veil lifts off the machine. The logo is never seen over
    // the machine's fields.
    auto veil = display.newRect(&view(), kWidth / 2, kHeight / 2, kWidth, kHeight);
    veil->fill = engine::LinearGradient{engine::Color::hex(0x0B0630), engine::Color::hex(0x1E0F5C),
                                        90};
    veil->alpha = 0;
    const double sink = dissolve * 0.45;
    engine::TweenOptions darken;
    darken.timeMs = sink;
    darken.delayMs = std::max(timeMs, 0.0) - dissolve;
    darken.easing = engine::Easing::inSine;
    std::weak_ptr<engine::DisplayObject> weakPicture = picture, weakSupport = support;
    darken.onComplete = [weakPicture, weakSupport] {
        if (auto p = weakPicture.lock()) p->isVisible = false;
        if (auto s = weakSupport.lock()) s->isVisible = false;
    };
    engine::TweenProps dark;
    dark.alpha = 1;
    app().tweens().to(veil, dark, darken);
    engine::TweenOptions fade;
    fade.timeMs = dissolve - sink;
    fade.delayMs = std::max(timeMs, 0.0) - dissolve + sink;
    fade.easing = engine::Easing::outSine;
    engine::TweenProps gone;
    gone.alpha = 0;
    app().tweens().to(viewPtr(), gone, fade);
    after(timeMs, [this] { scenes().hideOverlay(); });
}

void SplashScene::hide(engine::ScenePhase phase) {
    if (phase == engine::ScenePhase::did) next_->splashHidden();
}

void registerSplashScene(engine::App& app, std::shared_ptr<SplashHandOver> next) {
    app.scenes().registerScene(SplashScene::kName,
                               [next] { return std::make_unique<SplashScene>(next); });
}

}  // namespace game::scenes
