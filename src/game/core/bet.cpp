#include "game/core/bet.h"

#include <algorithm>
#include <cmath>

#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/time/timers.h"
#include "game/app/globals.h"
#include "game/core/machine/hud.h"
#include "game/core/state.h"
#include "game/utilities/save_policy.h"

namespace game::core::bet {

Direction directionFromName(std::string_view name) {
    if (name == "higher") return Direction::higher;
    if (name == "lower") return Direction::lower;
    return Direction::keep;
}

int cap(double level, double levelsNeeded, int ladderSize) {
    if (ladderSize <= 0) return 0;
    if (!(levelsNeeded > 0)) return ladderSize;
    const double open = std::floor(level / levelsNeeded) + 6;
    if (!(open < ladderSize)) return ladderSize;  // also catches a NaN level
    return std::max(0, static_cast<int>(open));
}

int position(const std::vector<double>& ladder, double bet) {
    int found = 0;
    for (size_t i = 0; i < ladder.size(); ++i)
        if (ladder[i] == bet) found = static_cast<int>(i) + 1;
    return found;
}

double stepped(const std::vector<double>& ladder, double bet, double level, double levelsNeeded,
               Direction direction) {
    if (ladder.empty()) return bet;
    const int open = cap(level, levelsNeeded, static_cast<int>(ladder.size()));
    int next = position(ladder, bet);
    if (direction == Direction::higher) ++next;
    if (direction == Direction::lower) --next;
    if (next >= 1 && next <= open) return ladder[next - 1];
    if (next == 0 && open >= 1) return ladder[open - 1];
    return ladder.front();
}

double affordable(const std::vector<double>& ladder, double bet, double credits) {
    if (!(credits < bet)) return bet;
    double chosen = bet;
    for (double value : ladder)
        if (value < credits) chosen = value;
    return chosen;
}

}  // namespace game::core::bet

namespace game::core {

void Hud::updateBetAmount(const std::string& direction) {
    if (machine().diamonds.enabled) {
        removeDiamondOverlay();
        if (const auto& layer = state().groups.topBarGroup) {
            moreDiamonds_ =
                app().display().newImage(layer.get(), "images/more-diamonds.png",
                                         engine::kContentWidth / 2, engine::kContentHeight / 2);
            std::weak_ptr<int> alive = alive_;
            moreDiamondsTimer_ = app().timers().after(1000, [this, alive] {
                if (alive.lock()) removeDiamondOverlay();
            });
        }
    }
    auto& store = globals().storeTable;
    const double next = bet::stepped(
        machine().betValues, store.betAmount.toDouble(), static_cast<double>(store.level),
        machine().levelsNeededToNextBet, bet::directionFromName(direction));
    store.betAmount = Credits::fromDouble(next);
    updateTextFields();
    globals().saves.saveAt(SaveOccasion::hudChange);
}

void Hud::maxBet() {
    if (machine().betValues.empty()) return;
    globals().storeTable.betAmount = Credits::fromDouble(machine().betValues.back());
    updateTextFields();  // stored with the next spin
}

void Hud::removeDiamondOverlay() {
    moreDiamondsTimer_.cancel();
    if (moreDiamonds_) moreDiamonds_->removeSelf();
    moreDiamonds_.reset();
}

}  // namespace game::core
