#pragma once

// How a minigame's prizes scale with the player's level.
namespace game::minigames {

// Level factors: pick-a-card, wheel and rope scale by 3 x ceil(level / 5), the chests by the
// level itself.
int levelFactor(double level);
int chestLevelFactor(double level);

}  // namespace game::minigames
