#include "engine/core/random.h"

#include <utility>

namespace engine {

// The draw is written out rather than left to std::uniform_int_distribution, whose algorithm
// each standard library chooses for itself: this one is GCC's (Lemire's multiply-and-reject on
// the generator's 64 bits), so a seed plays the same game with any library, in the browser too.
int Random::random(int a, int b) {
    if (b < a) std::swap(a, b);
    const uint64_t range = static_cast<uint64_t>(static_cast<int64_t>(b) - a) + 1;
    unsigned __int128 product = static_cast<unsigned __int128>(engine_()) * range;
    auto low = static_cast<uint64_t>(product);
    if (low < range) {
        const uint64_t threshold = (0 - range) % range;
        while (low < threshold) {
            product = static_cast<unsigned __int128>(engine_()) * range;
            low = static_cast<uint64_t>(product);
        }
    }
    return static_cast<int>(static_cast<int64_t>(a) + static_cast<int64_t>(product >> 64));
}

double Random::randomFraction() {
    // 53 random bits give every double in [0, 1) on a uniform grid; never 1.0.
    return static_cast<double>(engine_() >> 11) * (1.0 / 9007199254740992.0);
}

}  // namespace engine
