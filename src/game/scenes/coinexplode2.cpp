#include "game/scenes/coinexplode2.h"

#include <algorithm>
#include <cmath>

namespace game::scenes::coinexplode2 {

CountPlan countPlan(double creditsWon) {
    CountPlan plan;
    plan.total = std::isfinite(creditsWon) ? std::max(std::floor(creditsWon), 0.0) : 0;
    plan.runningMs = std::clamp(plan.total * 0.5, 2000.0, 5000.0);
    plan.steps = static_cast<int>(std::floor(plan.runningMs / 50));
    plan.step = std::floor(plan.total / plan.steps);
    return plan;
}

}  // namespace game::scenes::coinexplode2
