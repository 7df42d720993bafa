/*
 * Rolls the treasure prizes: at level factor 2 one chest gives 150 to 500, and a game, three
 * separate rolls summed, 450 to 1500.
 */
#include "game/minigames/pharaoh_chest/chests.h"

#include "engine/core/random.h"

namespace game::minigames::pharaoh_chest {

double chestValue(int levelFactor, engine::Random& random) {
    return static_cast<double>(levelFactor) * 25 * random.random(3, 10);
}

double playPrize(int levelFactor, engine::Random& random) {
    double prize = 0;
    for (int i = 0; i < kPicks; ++i) prize += chestValue(levelFactor, random);
    return prize;
}

}  // namespace game::minigames::pharaoh_chest
