/*
 * Lets the player open a gift box, draws a random prize and hands it to the round when the popup
 * has gone. Opening draws the prize and swaps the closed picture for the opened one; a tap on
 * that, the button or the back key then closes the popup. Nothing is paid while it is on screen:
 * hide reads the stored prize after the overlay has gone. The flags and the stored prize keep the
 * opening, the closing and the payment to one time each.
 */
#include "game/scenes/giftpopup.h"

#include <algorithm>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/input/input.h"
#include "engine/scenes/scene_manager.h"
#include "game/app/globals.h"
#include "game/ui/kit.h"
#include "game/utilities/developer_log.h"
#include "game/utilities/fit_image.h"
#include "game/utilities/number_format.h"
#include "game/utilities/records.h"

namespace game::scenes::giftpopup {

// The first draw picks the kind, a second one the amount for credits and free spins. With a bet of
// 10 the product is 30 to 70, so the minimum of 100 applies; with a bet of 50 it is 150 to 350.
GiftPrize getGiftPrize(double bet, engine::Random& random) {
    switch (random.random(1, 3)) {
        case 1: {
            const double credits = std::max(100.0, bet * static_cast<double>(random.random(3, 7)));
            return {Json(credits), utility::number_format(credits, 0) + " CREDITS", "coins.png"};
        }
        case 2:
            return {Json("minigame"), "FREE MINIGAME", "minigame.png"};
        default: {
            const int spins = static_cast<int>(random.random(1, 4)) * 5;
            return {Json(std::to_string(spins) + "fs"), std::to_string(spins) + " FREE SPINS",
                    "freespins.png"};
        }
    }
}

// Accepts one to four digits followed by "fs", so "15fs" gives 15, while "fs", "0fs" and "12345fs"
// give nothing. The length limit and the digit check also mean that stoi can neither throw nor
// overflow.
std::optional<int> freeSpinsOf(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    const std::string text = value.get<std::string>();
    if (text.size() < 3 || text.size() > 6 || text.substr(text.size() - 2) != "fs")
        return std::nullopt;
    const std::string digits = text.substr(0, text.size() - 2);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int n = std::stoi(digits);
    return n > 0 ? std::optional<int>(n) : std::nullopt;
}

namespace {
constexpr float kW = engine::kContentWidth, kH = engine::kContentHeight;
}

void GiftPopupScene::create(const engine::SceneParams&) {
    engine::Display& d = app().display();
    // 1. A dark layer that swallows taps.
    auto dark = d.newRect(&view(), kW / 2, kH / 2, kW, kH);
    dark->setFillColor(engine::Color::rgb(0, 0, 0, 1));
    dark->alpha = 0.6f;
    dark->onTouch([](const engine::TouchEvent&) { return true; });
    // 2 and 3. The closed gift, opened by a tap.
    closed_ = d.newImage(&view(), "images/gift-boxes/giftbg-ALL.png", kW / 2, kH / 2);
    closed_->onTap([this](const engine::TapEvent&) {
        open();
        return true;
    });
}

void GiftPopupScene::open() {
    // An existing prize blocks a second draw, and closing_ blocks opening a gift that is already
    // on its way out.
    if (prize_ || closing_ || !closed_) return;
    engine::Display& d = app().display();
    // 1. The opened gift; a tap on it closes the popup.
    opened_ = d.newImage(&view(), "images/gift-boxes/giftselectedbg.png", kW / 2, kH / 2);
    opened_->onTap([this](const engine::TapEvent&) {
        close();
        return true;
    });
    // 2. The prize.
    Globals& g = globals();
    const double bet = g.storeTable.betAmount.toDouble();
    prize_ = getGiftPrize(bet, g.random());
    // 3. Its picture, 20 in from the closed gift's left edge, fitted to 170 x 170.
    const engine::RectF box = closed_->contentBounds();
    auto picture = d.newImage(&view(), "images/gift-boxes/" + prize_->image);
    utility::fitImage(*picture, 170, 170, true);
    picture->setAnchor(0, 0.5f);
    picture->setPosition(box.x + 20, kH / 2);
    // 4. Its text, 75 right of the picture.
    engine::TextOptions options;
    options.text = prize_->text;
    options.fontSize = 40;
    options.wrapWidth = 550;
    auto text = d.newText(&view(), options);
    text->setAnchor(0, 0.5f);
    // The text starts 20 + 170 + 75 = 265 right of the box's edge, allowing the full 170 for the
    // picture even if it was fitted narrower.
    text->setPosition(box.x + 20 + 170 + 75, kH / 2);
    text->setFillColor(engine::Color::hex(0xFFF3B0));
    // 5. The closed gift goes: it opens once only.
    closed_->removeSelf();
    // A button says how to take the prize (a tap anywhere on the opened gift does the same).
    const float below = kH / 2 + opened_->height / 2 + 60;
    kit::goldButton(d, &view(), "COLLECT", kW / 2, below, 300, 90, [this] { close(); });
}

void GiftPopupScene::show(engine::ScenePhase phase) {
    if (phase == engine::ScenePhase::will) {
        utility::printDebug("SHOWING GIFT");
        return;
    }
    // show may run again for the same scene; the key listener must be added only once.
    if (listening_) return;
    listening_ = true;
    keep(app().input().addKeyListener([this](const engine::KeyEvent& event) {
        if (!event.isBack) return false;
        // The popup closes when the back key is released, but its other phases are swallowed too,
        // so they do not reach other handlers. Other keys pass through.
        if (event.phase == engine::KeyPhase::up) close();
        return true;
    }));
}

void GiftPopupScene::close() {
    if (closing_) return;
    closing_ = true;
    scenes().hideOverlay(engine::SceneEffect::fade, 300);
}

void GiftPopupScene::hide(engine::ScenePhase phase) {
    if (phase != engine::ScenePhase::did) {
        // Also covers a hide that did not start in close(): from here on the gift can no longer be
        // opened.
        closing_ = true;
        return;
    }
    if (paid_) return;
    paid_ = true;
    round_.giftGiven();
    // If the popup was closed with the gift unopened, the value is null: no minigame or spins are
    // owed, yet giftGiven and prizeInCredits are still called.
    const Json value = prize_ ? prize_->value : Json();
    if (value.is_string() && value.get<std::string>() == "minigame")
        round_.minigameOwed();
    else if (auto spins = freeSpinsOf(value))
        round_.freeSpinsOwed(*spins);
    // Called last and for every kind of prize, after any minigame or free spins have been noted;
    // for those kinds the value passed is their text, not a number.
    round_.prizeInCredits(value);
}

}  // namespace game::scenes::giftpopup
