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

namespace {
// Where each digit picture (230 wide) has ink, from its left edge: the glyphs stand right of
// their boxes' middles, the 1 most of all.
constexpr float kInkLeft[10] = {54, 95, 54, 57, 56, 59, 59, 64, 59, 57};
constexpr float kInkRight[10] = {214, 209, 209, 208, 211, 207, 208, 214, 209, 206};
}  // namespace

float digitGroupShift(const std::vector<DigitPlace>& places) {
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
        if (burst) burst->alpha = 0.5f;
    }
    const float centreY = h * 0.4f;
    d.newImage(&view(), "images/free-spins/free-spins-bg.png", w / 2 + 15, centreY);
    const int award = static_cast<int>(params.value<double>("freeSpins", 0));
    const std::vector<DigitPlace> places = digitPlaces(award);
    auto digits = d.newGroup(&view());
    digits->name = "digits";
    digits->x = digitGroupShift(places);
    for (const DigitPlace& place : places) {
        auto digit =
            d.newImage(digits.get(), "images/free-spins/" + std::to_string(place.digit) + ".png",
                       place.x, centreY - 130);
        digit->setAnchor(0, 0);
    }
}

namespace {

// The series-total plate: its picture, where its panel's middle lies below the picture's
// centre, and how long it shows.
constexpr float kPanelBelowCentre = 22;
constexpr float kAmountWidth = 430;
constexpr double kGrowMs = 350;
constexpr double kShownMs = 2600;
constexpr double kFadeMs = 400;

}  // namespace

std::shared_ptr<engine::Group> showSeriesTotal(engine::App& app, engine::Group& layer, double paid,
                                               float x, float y) {
    engine::Display& d = app.display();
    auto plate = d.newGroup(&layer);
    plate->name = "seriesTotal";
    plate->setPosition(x, y);
    d.newImage(plate.get(), "images/free-spins/series-total.png", 0, 0);
    const auto& fonts = globals().fonts;
    auto amount = core::newGradientText(d, plate.get(),
                                        {.text = utility::number_format(std::max(paid, 0.0), 0),
                                         .font = fonts.size() >= 2 ? fonts[1] : std::string(),
                                         .fontSize = 110,
                                         .align = engine::TextAlign::center,
                                         .x = 0,
                                         .y = kPanelBelowCentre});
    amount->setGradient(engine::Color::hex(0xFFFBE0), engine::Color::hex(0xF5B324));
    amount->embossed = true;
    amount->setEmbossColor(engine::Color::hex(0xFFF3B0, 0.6f), engine::Color::hex(0x4A2500));
    if (amount->width > kAmountWidth) amount->setScale(kAmountWidth / amount->width);

    plate->setScale(0.5f);
    plate->alpha = 0;
    engine::TweenOptions grow;
    grow.timeMs = kGrowMs;
    grow.easing = engine::Easing::outBack;
    engine::TweenProps in = engine::TweenProps{}.scale(1.0f);
    in.alpha = 1;
    app.tweens().to(plate, in, grow);
    engine::TweenOptions fade;
    fade.timeMs = kFadeMs;
    fade.delayMs = kGrowMs + kShownMs;
    engine::TweenProps out;
    out.alpha = 0;
    app.tweens().to(plate, out, fade);
    // Gone at the end even when an overlay cancelled every tween on the way.
    std::weak_ptr<engine::Group> weak = plate;
    app.timers().after(kGrowMs + kShownMs + kFadeMs, [weak] {
        if (auto p = weak.lock()) p->removeSelf();
    });
    return plate;
}

namespace {
std::string fontOf(size_t oneBased) {
    const auto& fonts = globals().fonts;
    return oneBased >= 1 && oneBased <= fonts.size() ? fonts[oneBased - 1] : std::string();
}
constexpr float kPlateW = 186, kPlateH = 106;
}  // namespace

std::shared_ptr<engine::Group> newSeriesPlate(engine::App& app, engine::Group& layer, float x,
                                              float y) {
    engine::Display& d = app.display();
    auto plate = d.newGroup(&layer);
    plate->name = "seriesPlate";
    plate->setPosition(x, y);
    auto rim = d.newRoundedRect(plate.get(), 0, 0, kPlateW, kPlateH, 12);
    rim->fill = engine::LinearGradient{engine::Color::hex(0xFFF3B0), engine::Color::hex(0xB86E00),
                                       90};
    rim->setStrokeColor(engine::Color::hex(0x4A2500));
    rim->strokeWidth = 2;
    auto glass = d.newRoundedRect(plate.get(), 0, 0, kPlateW - 8, kPlateH - 8, 9);
    glass->fill = engine::LinearGradient{engine::Color::hex(0x6E58D8), engine::Color::hex(0x1E0F5C),
                                         90};
    auto title = d.newText(plate.get(), {.text = "FREE SPIN",
                                         .font = fontOf(1),
                                         .fontSize = 20,
                                         .align = engine::TextAlign::center,
                                         .y = -28});
    title->setFillColor(engine::Color::hex(0xFFF3B0));
    auto count = core::newGradientText(d, plate.get(),
                                       {.text = "",
                                        .font = fontOf(2),
                                        .fontSize = 46,
                                        .align = engine::TextAlign::center,
                                        .y = 18});
    count->name = "count";
    count->setGradient(engine::Color::hex(0xFFFBE0), engine::Color::hex(0xF5B324));
    count->embossed = true;
    count->setEmbossColor(engine::Color::hex(0xFFF3B0, 0.4f), engine::Color::hex(0x4A2500));
    return plate;
}

void setSeriesPlate(engine::Group& plate, int played, int total) {
    auto count = std::dynamic_pointer_cast<engine::Text>(plate.findByName("count"));
    if (!count) return;
    count->setText(std::to_string(played) + " OF " + std::to_string(std::max(played, total)));
    count->setScale(count->width > kPlateW - 24 ? (kPlateW - 24) / count->width : 1.0f);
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
