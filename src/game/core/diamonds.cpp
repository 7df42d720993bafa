/*
 * Turns collected diamonds into levels and shows the result on the top bar. The rules in the
 * diamonds namespace work on plain numbers, while the Hud methods feed them the saved level, the
 * diamond total and the machine's bet ladder. An award starts as flying images; when the last
 * one's timer fires, the total grows and the bar update asks the payout link to collect, which
 * yields the level and remainder to draw.
 */
#include "game/core/diamonds.h"

#include <algorithm>
#include <cmath>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/time/tweens.h"
#include "game/app/globals.h"
#include "game/core/bet.h"
#include "game/core/events.h"
#include "game/core/machine/hud.h"
#include "game/core/state.h"
#include "game/utilities/save_policy.h"

namespace game::core::diamonds {

double nextLevelDiamonds(double level, const std::vector<double>& ladder, double levelsNeeded) {
    const double n = level + 1;
    // Written as a negated comparison so that a NaN level also ends here. At n = 1 the logarithm
    // would be 0.
    if (ladder.empty() || !(n > 1)) return 0;
    const int rung = bet::cap(n, levelsNeeded, static_cast<int>(ladder.size()));
    const double value = ladder[rung - 1];
    const double a = std::log10(n) * value * 10;
    // With level 9 and a ladder value of 25, a is 1 * 25 * 10 = 250, which rounds up to 300 and
    // doubles to 600.
    return std::ceil(a / 100) * 100 * 2;
}

Climb climb(double level, double collected, const std::vector<double>& ladder,
            double levelsNeeded) {
    Climb result{level, collected, nextLevelDiamonds(level, ladder, levelsNeeded), 0};
    // Reaching the threshold exactly counts as a level. With a ladder value of 25, level 9 and 700
    // collected, 600 is paid, leaving level 10 with 100 towards its own 600.
    while (result.levelsGained < kMaxLevelsPerClimb && result.threshold > 0 &&
           result.threshold <= result.collected) {
        result.level += 1;
        result.collected -= result.threshold;
        result.threshold = nextLevelDiamonds(result.level, ladder, levelsNeeded);
        ++result.levelsGained;
    }
    return result;
}

double barWidth(double maxWidth, double threshold, double collected) {
    if (!(threshold > 0)) return 0;
    const double width = maxWidth / threshold * collected;
    // For a maximum width of 200 and a threshold of 600, 12 diamonds give 4 and are drawn as 15; a
    // width of exactly 10 stays 10.
    if (width > 0 && width < 10) return 15;
    return width;
}

int flyingImages(double award) {
    if (!(award > 0)) return 0;
    // 30 diamonds fly as 2 images and 400 as 15. The limit is applied before the cast, so a huge
    // award cannot overflow the int.
    return static_cast<int>(std::min(15.0, std::ceil(award / 25)));
}

double corrected(double collected, double threshold) {
    if (collected > threshold || collected < 0) return 0;
    return collected;
}

}  // namespace game::core::diamonds

namespace game::core {

double Hud::getNextLevelDiamonds() const {
    return diamonds::nextLevelDiamonds(static_cast<double>(globals().storeTable.level),
                                       machine().betValues, machine().levelsNeededToNextBet);
}

void Hud::correctStartupDiamonds() {
    // A reference, so the correction lands in the saved table itself. The level must already be
    // restored, because the threshold is computed from it.
    auto& bag = globals().storeTable.diamonds;
    bag.totalDiamonds = diamonds::corrected(bag.totalDiamonds, getNextLevelDiamonds());
}

void Hud::updateDiamondBar() {
    if (getNextLevelDiamonds() == 0) return;
    // Returning here also skips the collection below, so the total stays as it is while the bar is
    // off.
    if (!machine().diamonds.enabled || !machine().topBarEnabled) return;
    // The round raises the level; the bar only draws where it stands.
    const diamonds::Climb climb = link_.payout.collectDiamonds();
    drawDiamondBar(climb.level, climb.collected, climb.threshold);
}

void Hud::runDiamondPayout(double xLocation, double yLocation, double totalDiamonds) {
    const int images = diamonds::flyingImages(totalDiamonds);
    if (images == 0 || !state().groups.topBarGroup) return;
    for (int i = 1; i <= images; ++i)
        flyDiamond(static_cast<float>(xLocation), static_cast<float>(yLocation), i == images,
                   totalDiamonds);
}

void Hud::flyDiamond(float fromX, float fromY, bool last, double totalDiamonds) {
    auto diamond = app().display().newImage(
        state().groups.topBarGroup.get(),
        "machines/" + definition().levelPath + "/images/diamond.png", fromX, fromY);
    diamond->name = "flyingDiamond";
    std::weak_ptr<engine::DisplayObject> weak = diamond;
    std::weak_ptr<int> alive = alive_;
    const double flightMs = app().random().random(500, 1000);
    engine::TweenOptions options;
    options.timeMs = flightMs;
    options.easing = engine::Easing::inOutSine;
    engine::TweenProps to;
    to.x = engine::kContentWidth / 2;
    to.y = -50;
    app().tweens().to(diamond, to, options);
    // The landing rides on a timer, not on the tween's completion: overlays that cancel every
    // running tween when they hide (minigames, celebrations) must not swallow the award.
    app().timers().after(flightMs, [this, weak, alive, last, totalDiamonds] {
        // The image may already have gone with its group, hence the weak pointer.
        if (auto landed = weak.lock()) landed->removeSelf();
        // An expired alive_ means the Hud is gone, so this check must come before any use of
        // `this`. Only the last image carries the award, so it is added once.
        if (!last || !alive.lock()) return;
        // Added before the bar update, which collects from this total.
        globals().storeTable.diamonds.totalDiamonds += totalDiamonds;
        updateDiamondBar();
    });
}

bool Hud::isDoubleDiamonds() const {
    return diamonds::isRunning(static_cast<double>(globals().storeTable.diamonds.doubleTime),
                               globals().wallClock().nowSeconds());
}

bool Hud::isDoubleCredits() const {
    return diamonds::isRunning(static_cast<double>(globals().deviceTable.doubleCredits),
                               globals().wallClock().nowSeconds());
}

}  // namespace game::core
