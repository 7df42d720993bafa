#include "engine/physics/fixed_step.h"

#include <algorithm>

namespace engine::physics {

int FixedStep::take(double elapsedMs) {
    if (stepMs_ <= 0 || !(elapsedMs > 0)) return 0;
    carriedMs_ += elapsedMs;
    // A hair of tolerance so 1000/60 ms frames on a 1000/120 ms step never lose a step to
    // rounding.
    const double steps = (carriedMs_ + 1e-9) / stepMs_;
    int n = static_cast<int>(steps);
    carriedMs_ = std::max(0.0, carriedMs_ - n * stepMs_);
    if (n > maxSteps_) {
        n = maxSteps_;
        carriedMs_ = 0;
    }
    return n;
}

}  // namespace engine::physics
