/*
 * Shows the welcome picture over a darkened screen and pays the welcome bonus through the round
 * once the overlay is gone; a tap only starts the fade, and the payment waits for hide's did
 * phase.
 */
#include "game/scenes/welcome.h"

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/scenes/scene_manager.h"

namespace game::scenes::welcome {

void WelcomeScene::create(const engine::SceneParams&) {
    engine::Display& d = app().display();
    const float w = engine::kContentWidth, h = engine::kContentHeight;
    auto dark = d.newRect(&view(), w / 2, h / 2, w, h);
    dark->setFillColor(engine::Color::rgb(0, 0, 0, 1));
    dark->alpha = 0.8f;
    dark->onTouch([](const engine::TouchEvent&) { return true; });
    picture_ = d.newImage(&view(), "images/welcome.png", w / 2, h / 2);
    picture_->onTap([this](const engine::TapEvent&) {
        // A second tap during the 400 ms fade must not ask for another hide.
        if (!closing_) {
            closing_ = true;
            scenes().hideOverlay(engine::SceneEffect::fade, 400);
        }
        return true;
    });
}

void WelcomeScene::hide(engine::ScenePhase phase) {
    if (phase != engine::ScenePhase::did || paid_) return;
    // Once, whether the player dismissed it or another overlay replaced it.
    paid_ = true;
    // The hold is in place before the prize arrives.
    round_.holdForPayout();
    round_.prizeInCredits(nlohmann::ordered_json(kWelcomeBonus));
}

}  // namespace game::scenes::welcome
