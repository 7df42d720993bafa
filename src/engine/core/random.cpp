#include "engine/core/random.h"

#include <utility>

namespace engine {

int Random::random(int a, int b) {
    if (b < a) std::swap(a, b);
    return std::uniform_int_distribution<int>(a, b)(engine_);
}

double Random::randomFraction() {
    // 53 random bits give every double in [0, 1) on a uniform grid; never 1.0.
    return static_cast<double>(engine_() >> 11) * (1.0 / 9007199254740992.0);
}

}  // namespace engine
