/*
 * Turns the player's level into whole-number prize factors.
 */
#include "game/minigames/level_factors.h"

#include <cmath>

namespace game::minigames {

// Rises once per five levels: level 5 gives 3, level 6 gives 6.
int levelFactor(double level) {
    return 3 * static_cast<int>(std::ceil(level / 5));
}

int chestLevelFactor(double level) {
    return static_cast<int>(level);
}

}  // namespace game::minigames
