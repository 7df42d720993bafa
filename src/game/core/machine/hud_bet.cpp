// The HUD's bet buttons: one press moves the bet along the ladder (game/core/bet.h) and, on a
// machine with diamonds, shows the "more diamonds" notice for a second.
#include "engine/app/app.h"
#include "engine/display/display.h"
#include "engine/time/timers.h"
#include "game/core/bet.h"
#include "game/core/machine/hud.h"
#include "game/core/state.h"
#include "game/utilities/records.h"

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
    auto& store = link_.environment.store();
    const double next = bet::stepped(
        machine().betValues, store.betAmount.toDouble(), static_cast<double>(store.level),
        machine().levelsNeededToNextBet, bet::directionFromName(direction));
    store.betAmount = Credits::fromDouble(next);
    updateTextFields();
    saveRecords();
}

void Hud::maxBet() {
    if (machine().betValues.empty()) return;
    link_.environment.store().betAmount = Credits::fromDouble(machine().betValues.back());
    updateTextFields();  // stored with the next spin
}

void Hud::removeDiamondOverlay() {
    moreDiamondsTimer_.cancel();
    if (moreDiamonds_) moreDiamonds_->removeSelf();
    moreDiamonds_.reset();
}

}  // namespace game::core
