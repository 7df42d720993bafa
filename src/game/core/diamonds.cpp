#include "game/core/diamonds.h"

#include <algorithm>
#include <cmath>

#include "game/core/bet.h"

namespace game::core::diamonds {

double nextLevelDiamonds(double level, const std::vector<double>& ladder, double levelsNeeded) {
    const double n = level + 1;
    if (ladder.empty() || !(n > 1)) return 0;
    const int rung = bet::cap(n, levelsNeeded, static_cast<int>(ladder.size()));
    const double value = ladder[rung - 1];
    const double a = std::log10(n) * value * 10;
    return std::ceil(a / 100) * 100 * 2;
}

Climb climb(double level, double collected, const std::vector<double>& ladder,
            double levelsNeeded) {
    Climb result{level, collected, nextLevelDiamonds(level, ladder, levelsNeeded), 0};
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
    if (width > 0 && width < 10) return 15;
    return width;
}

int flyingImages(double award) {
    if (!(award > 0)) return 0;
    return static_cast<int>(std::min(15.0, std::ceil(award / 25)));
}

double corrected(double collected, double threshold) {
    if (collected > threshold || collected < 0) return 0;
    return collected;
}

}  // namespace game::core::diamonds
