/*
 * Shows the level-up popup, picks its reward from the level number and hands out what was won. The
 * free functions decide the reward and whether an advert follows, from numbers alone. create
 * builds the screen and at once grants free spins or a gift, then saves the player. Credits and
 * double diamonds wait until the overlay has gone and are paid in hide. The collect button and the
 * back key both end in close, so payment does not depend on how the player left.
 */
#include "game/scenes/levelup.h"

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/events/event_bus.h"
#include "engine/input/input.h"
#include "engine/scenes/scene_manager.h"
#include "game/app/globals.h"
#include "game/core/machine/push_button.h"
#include "game/scenes/fiveinrow.h"
#include "game/utilities/adClass.h"
#include "game/utilities/developer_log.h"
#include "game/utilities/records.h"
#include "game/utilities/sounds.h"

namespace game::scenes::levelup {

// Folds the last digit into a cycle of five: 17 gives 7 and then 2, while 5 stays 5. Multiples of
// ten give 0, which levelUpReward sends to its default case. A negative level has a negative
// remainder in C++, hence the change of sign.
int rewardDigit(int level) {
    int digit = level % 10;
    if (digit < 0) digit = -digit;
    return digit > 5 ? digit - 5 : digit;
}

Reward levelUpReward(int level, int levelsNeededToNextBet, int ladderValues, bool diamondsEnabled) {
    const Reward doubleDiamonds{"DOUBLE", "DIAMONDS", "double-diamond.png",
                                RewardEffect::doubleDiamonds};
    const Reward freeSpins{"10 Free", "Spins", "spins.png", RewardEffect::freeSpins};
    // The max-bet notice comes before the cycle of five. With a step of 5 and 10 ladder values,
    // level 15 qualifies because 15 / 3 = 5 is below 10; level 30 gives 10 and falls through to
    // double diamonds. The test for a step above 0 must stay first, or the remainder would divide
    // by zero.
    if (levelsNeededToNextBet > 0 && level % levelsNeededToNextBet == 0 && level / 3 < ladderValues)
        return {"MAX BET", "INCREASED", "max-bet.png", RewardEffect::maxBetNotice};
    switch (rewardDigit(level)) {
        case 5:
            return doubleDiamonds;
        case 4:
            // With diamonds disabled, levels ending in 4 or 9 give double diamonds in place of the
            // free spins.
            return diamondsEnabled ? freeSpins : doubleDiamonds;
        case 3:
            return doubleDiamonds;
        case 2:
            return {"Free", "Gift", "gift.png", RewardEffect::gift};
        case 1:
            return freeSpins;
        default:
            return doubleDiamonds;
    }
}

// Below 15 this is true for levels 1, 4, 7, 10 and 13; from 15 on it is true every time.
bool interstitialAfter(int level) {
    return level >= 15 || level % 3 == 1;
}

namespace {

constexpr float kW = engine::kContentWidth, kH = engine::kContentHeight;
constexpr float kPopupY = 640;

// A font index beyond the loaded list gives an empty font name instead of reading past the end of
// the vector.
std::shared_ptr<engine::Text> label(engine::Display& d, engine::Group* parent,
                                    const std::string& text, size_t font, float size, float x,
                                    float y, engine::Color color) {
    const auto& fonts = globals().fonts;
    engine::TextOptions options;
    options.text = text;
    options.font = font < fonts.size() ? fonts[font] : std::string();
    options.fontSize = size;
    options.align = engine::TextAlign::center;
    options.x = x;
    options.y = y;
    auto t = d.newText(parent, options);
    t->setFillColor(color);
    return t;
}

}  // namespace

void LevelUpScene::create(const engine::SceneParams& params) {
    engine::App& a = app();
    engine::Display& d = a.display();
    Globals& g = globals();
    if (g.sounds) g.sounds->loadSound("levelup", soundPath("levelup"));
    // The back key goes straight to close(), so it skips the one-second wait that collect()
    // applies to the button.
    keep(a.input().addKeyListener([this](const engine::KeyEvent& event) {
        if (!event.isBack) return false;
        if (event.phase == engine::KeyPhase::up) close();
        return true;
    }));

    // 1. The level and the moment of creation.
    level_ = static_cast<int>(params.value<double>("getLevel", 1));
    // Whole seconds are enough here: collect() only asks whether the second has changed since this
    // moment.
    createdAt_ = g.wallClock().nowSeconds();

    // 2. The dark layer and the particles.
    auto dark = d.newRect(&view(), kW / 2, kH / 2, kW, kH);
    dark->setFillColor(engine::Color::rgb(0, 0, 0, 1));
    dark->alpha = 0.6f;
    if (g.storeTable.specialeffects) {
        celebrationParticles(a, &view(), "images/particles/level-up.json",
                             "images/particles/level-up.png", kW / 2, kH / 2, 1.4f);
    }

    // 3. The popup.
    auto popup = d.newImage(&view(), "images/level-up/bg.png", kW / 2, kPopupY);
    // The edges come from the picture's own height, so the medallion number and the button follow
    // the artwork. An image 600 units high would span 340 to 940.
    const float top = kPopupY - popup->height / 2;
    const float bottom = kPopupY + popup->height / 2;

    // 4. The collect button, near the popup's bottom edge.
    auto normal = d.newImage(nullptr, "images/level-up/ok-button.png");
    // Both faces are made without a parent because the push button takes them over; the button
    // itself is what goes into the view.
    auto pressed = d.newImage(nullptr, "images/level-up/ok-button-pressed.png");
    auto collect = core::PushButton::create(a.input(), normal, pressed,
                                            [this](const engine::TouchEvent& event) {
                                                if (event.phase == engine::TouchPhase::ended)
                                                    this->collect();
                                                return true;
                                            });
    view().insert(collect);
    collect->setPosition(kW / 2, bottom - 10);
    collect_ = collect;

    // 5. The level number on the medallion.
    auto number = d.newEmbossedText(&view(), {.text = std::to_string(level_),
                                              .font = g.fonts.size() > 1 ? g.fonts[1] : "",
                                              .fontSize = 55,
                                              .align = engine::TextAlign::center,
                                              .x = kW / 2,
                                              .y = top + 160});
    number->setFillColor(engine::Color::rgb(0, 0, 0));

    // 6 and 7. The reward.
    utility::print("usersLevelEnding", rewardDigit(level_));
    if (!link_.ladder.levelsNeededToNextBet || *link_.ladder.levelsNeededToNextBet <= 0)
        utility::print(
            "levelup: levelsNeededToNextBet is missing or not above 0; no max-bet notice");
    // A missing step becomes 0, which levelUpReward reads as "no max-bet notice", so the player
    // still gets the reward of the cycle.
    reward_ = levelUpReward(level_, link_.ladder.levelsNeededToNextBet.value_or(0), link_.ladder.ladderValues,
                            link_.ladder.diamondsEnabled);
    const engine::Color pale = engine::Color::hex(0xFFF3B0);
    const float columnTop = kPopupY - 78;
    const float leftX = kW / 2 - 200, rightX = kW / 2 + 200;
    // Each column's two lines stay inside its plate: a long word shrinks rather than spill.
    constexpr float kPlate = 166;
    // Only text that is too wide is scaled: 200 units become 166 / 200 = 0.83 of their size.
    // Shorter text keeps its size, and a width of 0 never reaches the division.
    auto fit = [](const std::shared_ptr<engine::Text>& text) {
        if (text && text->width > kPlate) text->setScale(kPlate / text->width);
    };
    fit(label(d, &view(), reward_.headline, 1, 45, leftX, columnTop, pale));
    fit(label(d, &view(), reward_.subline, 0, 30, leftX, columnTop + 42,
              engine::Color::hex(0xFFFFFF)));
    d.newImage(&view(), "images/level-up/" + reward_.image, leftX, kPopupY + 80);
    // These two rewards are granted while the popup is being built, ahead of the save at the end
    // of create. Double diamonds are left to hide, and the max-bet notice grants nothing here.
    if (reward_.effect == RewardEffect::freeSpins) {
        g.deviceTable.freeSpins += 10;
    } else if (reward_.effect == RewardEffect::gift) {
        link_.round.giftOwed();
    }

    // 8. The credits.
    credits_ = static_cast<int>(g.random().random(2, 5)) * 50;
    fit(label(d, &view(), std::to_string(credits_), 1, 45, kW / 2, columnTop, pale));
    fit(label(d, &view(), "CREDITS", 0, 30, kW / 2, columnTop + 42, engine::Color::hex(0xFFFFFF)));
    // The third column's header, like the other two: what the button below offers.
    fit(label(d, &view(), "BONUS", 1, 45, rightX, columnTop, pale));
    fit(label(d, &view(), "GAME", 0, 30, rightX, columnTop + 42, engine::Color::hex(0xFFFFFF)));
    d.newImage(&view(), "images/level-up/money-bag.png", kW / 2, kPopupY + 80);

    // 9. The minigame button.
    auto mgNormal = d.newImage(nullptr, "images/level-up/minigame-button.png");
    auto mgPressed = d.newImage(nullptr, "images/level-up/minigame-button-pressed.png");
    auto minigame = core::PushButton::create(a.input(), mgNormal, mgPressed,
                                             [this](const engine::TouchEvent& event) {
                                                 if (event.phase == engine::TouchPhase::ended)
                                                     requestMinigameVideo();
                                                 return true;
                                             });
    view().insert(minigame);
    // Below its column's header, inside the plate.
    minigame->setScale(0.8f);
    minigame->setPosition(rightX, kPopupY + 80);
    minigame_ = minigame;

    // 10. The fanfare, the save and the silent upload.
    if (g.sounds) g.sounds->playSound("levelup", {.volume = 0.7});
    // Must follow the reward step, so that the ten free spins are already in the data being saved.
    link_.record.savePlayer();
    link_.record.upload();
}

void LevelUpScene::show(engine::ScenePhase phase) {
    if (phase == engine::ScenePhase::did) utility::printDebug("levelUP");
}

// The video's callback may run after the popup has gone, so it tests the lifetime token before any
// member. It ignores the result it is given: the unlocked picture appears whether or not the video
// was completed.
void LevelUpScene::requestMinigameVideo() {
    if (closing_) return;
    std::weak_ptr<const void> alive = lifetime();
    auto onComplete = [this, alive](bool) {
        if (!alive.lock() || closing_ || !minigame_ || minigame_->isRemoved()) return;
        // Position and scale are read before the button is removed, so the plain picture takes its
        // exact place. That picture has no handler, so the video cannot be asked for again from
        // there.
        const float x = minigame_->x, y = minigame_->y, scale = minigame_->xScale;
        minigame_->removeSelf();
        minigame_ =
            app().display().newImage(&view(), "images/level-up/minigame-unlocked.png", x, y);
        minigame_->setScale(scale);
    };
    app().events().dispatch(adRequest("video", "show", "levelUpMiniGame", onComplete));
    // Owed whatever becomes of the video.
    link_.round.minigameOwed();
}

void LevelUpScene::collect() {
    if (closing_) return;
    // The button waits for the clock's whole second to move on; a clock set back counts.
    const int64_t now = globals().wallClock().nowSeconds();
    // The wait lasts up to one second, depending on where in the second the popup opened. Testing
    // for equality instead of "later than" means a clock moved backwards cannot lock the button.
    if (now == createdAt_) return;
    if (reward_.effect == RewardEffect::maxBetNotice) utility::print("betMaxIncrease");
    close();
}

// Does not set closing_ itself; hide does so in its first phase, however the overlay was
// dismissed.
void LevelUpScene::close() {
    if (closing_) return;
    scenes().hideOverlay();
}

// Runs once for each phase. The first blocks further taps and may ask for the advert; the second
// pays.
void LevelUpScene::hide(engine::ScenePhase phase) {
    if (phase == engine::ScenePhase::will) {
        closing_ = true;
        if (interstitialAfter(level_))
            app().events().dispatch(adRequest("inter", "show", "levelup"));
        return;
    }
    // Gone: the credits and the double diamonds, once, however it closed.
    closing_ = true;
    // paid_ guards against a second "did" phase, which would otherwise credit the same prize
    // twice. It is set before the payments, so a call that came back here during them would stop
    // at the test.
    if (paid_) return;
    paid_ = true;
    if (globals().sounds) globals().sounds->destroySound("levelup");
    link_.round.prizeInCredits(Json(credits_));
    if (reward_.effect == RewardEffect::doubleDiamonds)
        link_.boosts.runPowerupItem("doubleDiamonds", Json(150));
}

}  // namespace game::scenes::levelup
