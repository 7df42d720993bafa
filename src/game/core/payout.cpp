#include "game/core/payout.h"

#include <algorithm>
#include <cmath>

#include "game/utilities/number_format.h"

namespace game::core::payout {

double amountFrom(const Json& value) {
    double amount = 0;
    if (value.is_number()) {
        amount = value.get<double>();
    } else if (value.is_string()) {
        amount = utility::parseNumber(value.get<std::string>()).value_or(0);
    }
    return std::isfinite(amount) ? amount : 0;
}

WinTier winTier(double win, double maxWin, double bet) {
    const double t = maxWin * bet;
    if (t <= 0 || win <= 0) return WinTier::none;
    if (win >= 0.75 * t) return WinTier::mega;
    if (win >= 0.5 * t) return WinTier::awesome;
    if (win >= 0.25 * t) return WinTier::big;
    return WinTier::none;
}

CountPlan countPlan(double bet, double win) {
    constexpr double kMaximumMs = 7500;
    constexpr double kStepMs = 50;
    double minimumMs = 750;
    if (bet <= 25) {
        minimumMs = 250;
    } else if (bet <= 50) {
        minimumMs = 500;
    }
    CountPlan plan;
    plan.runningMs = std::clamp(std::fabs(bet - win) / 2, minimumMs, kMaximumMs);
    plan.steps = static_cast<int>(std::floor(plan.runningMs / kStepMs));
    plan.increment = plan.steps > 0 ? std::floor(win / plan.steps) : 0;
    plan.increment = std::max(plan.increment, 0.0);
    plan.remainder = win - plan.increment * plan.steps;
    return plan;
}

PotStep potStep(double freeSpinsLeft, double pot, double spinWin) {
    PotStep step;
    if (freeSpinsLeft > 0) {
        step.respin = true;
        step.pot = pot + spinWin;
        step.spinWin = 0;
        return step;
    }
    step.spinWin = pot + spinWin;
    step.pot = 0;
    step.zeroHudWin = true;
    return step;
}

}  // namespace game::core::payout
