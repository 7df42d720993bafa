#include "game/scenes/freespins.h"

#include <algorithm>
#include <string>

namespace game::scenes::freespins {

std::vector<DigitPlace> digitPlaces(int freeSpins) {
    const std::string digits = std::to_string(std::max(freeSpins, 0));
    std::vector<DigitPlace> places;
    const int count = static_cast<int>(digits.size());
    for (int i = 0; i < count; ++i) {
        places.push_back({digits[i] - '0', 320.0f - 190.0f * static_cast<float>(count - 1 - i)});
    }
    return places;
}

}  // namespace game::scenes::freespins

// ---------------------------------------------------------------------------------------------
// The overlay.

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/scenes/scene_manager.h"
#include "game/app/globals.h"
#include "game/scenes/fiveinrow.h"
#include "game/utilities/records.h"

namespace game::scenes::freespins {

void FreeSpinsScene::create(const engine::SceneParams& params) {
    engine::App& a = app();
    engine::Display& d = a.display();
    const float w = engine::kContentWidth, h = engine::kContentHeight;
    auto dark = d.newRect(&view(), w / 2, h / 2, w, h);
    dark->fill = engine::Color::rgb(0, 0, 0);
    dark->alpha = 0.5f;
    if (globals().storeTable.specialeffects) {
        auto burst = celebrationParticles(a, &view(), "images/particles/starburst.json",
                                          "images/particles/starburst.png", w / 2, h / 2, 1.2f);
        if (burst) burst->alpha = 0.5f;
    }
    const float centreY = h * 0.4f;
    d.newImage(&view(), "images/free-spins/free-spins-bg.png", w / 2 + 15, centreY);
    const int award = static_cast<int>(params.value<double>("freeSpins", 0));
    for (const DigitPlace& place : digitPlaces(award)) {
        auto digit =
            d.newImage(&view(), "images/free-spins/" + std::to_string(place.digit) + ".png",
                       place.x, centreY - 130);
        digit->setAnchor(0, 0);
    }
}

void FreeSpinsScene::show(engine::ScenePhase phase) {
    if (phase != engine::ScenePhase::did) return;
    after(2500, [this] { app().scenes().hideOverlay(engine::SceneEffect::fade); });
}

void FreeSpinsScene::hide(engine::ScenePhase phase) {
    if (phase != engine::ScenePhase::did || !onGone_) return;
    app().timers().after(0, onGone_);
}

}  // namespace game::scenes::freespins
