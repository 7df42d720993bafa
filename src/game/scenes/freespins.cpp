/*
 * Turns a free-spins award into a centred row of digit pictures, shows it for 2500 ms and then
 * lets the round go on. The number is split into digits with fixed spacing, a single shift is
 * worked out from the visible edges of the first and last digit, and the whole group is moved by
 * it. After the overlay has hidden, a timer reports to the round.
 */
#include "game/scenes/freespins.h"

#include <algorithm>
#include <string>

namespace game::scenes::freespins {

// For 15 the 1 stands at 320 - 190 = 130 and the 5 at 320. A negative award is shown as a single
// 0, so the result is never empty.
std::vector<DigitPlace> digitPlaces(int freeSpins) {
    const std::string digits = std::to_string(std::max(freeSpins, 0));
    std::vector<DigitPlace> places;
    const int count = static_cast<int>(digits.size());
    for (int i = 0; i < count; ++i) {
        places.push_back({digits[i] - '0', 320.0f - 190.0f * static_cast<float>(count - 1 - i)});
    }
    return places;
}

namespace {
// Where each digit picture (230 wide) has ink, from its left edge: the glyphs stand right of
// their boxes' middles, the 1 most of all.
constexpr float kInkLeft[10] = {54, 95, 54, 57, 56, 59, 59, 64, 59, 57};
// Both tables are indexed by the digit itself and must change together with the pictures.
constexpr float kInkRight[10] = {214, 209, 209, 208, 211, 207, 208, 214, 209, 206};
}  // namespace

// Centres the visible ink, not the picture boxes, on x = 360. For 15 the ink runs from 130 + 95 =
// 225 to 320 + 207 = 527; its middle is 376, so the shift is -16.
float digitGroupShift(const std::vector<DigitPlace>& places) {
    // front and back must not be called on an empty list.
    if (places.empty()) return 0;
    const DigitPlace& first = places.front();
    const DigitPlace& last = places.back();
    const float left = first.x + kInkLeft[std::clamp(first.digit, 0, 9)];
    const float right = last.x + kInkRight[std::clamp(last.digit, 0, 9)];
    return 360.0f - (left + right) / 2;
}

}  // namespace game::scenes::freespins

// ---------------------------------------------------------------------------------------------
// The overlay.

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/scenes/scene_manager.h"
#include "engine/time/timers.h"
#include "engine/time/tweens.h"
#include "game/app/globals.h"
#include "game/core/machine/text_fields.h"
#include "game/scenes/fiveinrow.h"
#include "game/utilities/number_format.h"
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
        // The effect is null if its definition did not load; the popup then appears without it.
        if (burst) burst->alpha = 0.5f;
    }
    const float centreY = h * 0.4f;
    d.newImage(&view(), "images/free-spins/free-spins-bg.png", w / 2 + 15, centreY);
    const int award = static_cast<int>(params.value<double>("freeSpins", 0));
    const std::vector<DigitPlace> places = digitPlaces(award);
    auto digits = d.newGroup(&view());
    digits->name = "digits";
    // The shift goes on the group, so each digit keeps its own x from digitPlaces.
    digits->x = digitGroupShift(places);
    for (const DigitPlace& place : places) {
        auto digit =
            d.newImage(digits.get(), "images/free-spins/" + std::to_string(place.digit) + ".png",
                       place.x, centreY - 130);
        // With the anchor at the top left, x is the picture's left edge, which is what digitPlaces
        // and the ink tables measure from.
        digit->setAnchor(0, 0);
    }
}

void FreeSpinsScene::show(engine::ScenePhase phase) {
    if (phase != engine::ScenePhase::did) return;
    after(2500, [this] { app().scenes().hideOverlay(engine::SceneEffect::fade); });
}

void FreeSpinsScene::hide(engine::ScenePhase phase) {
    if (phase != engine::ScenePhase::did) return;
    // After the overlay has gone, so the series' first spin does not start inside its hiding.
    core::CelebrationsGone* round = &round_;
    // Captures the round alone, so the callback does not depend on this scene still existing.
    app().timers().after(0, [round] { round->freeSpinsAwardGone(); });
}

}  // namespace game::scenes::freespins
