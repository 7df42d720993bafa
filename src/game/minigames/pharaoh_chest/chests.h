#pragma once

namespace engine {
class Random;
}

// The treasure chests' prize rules, apart from the scene so that the odds can play them.
namespace game::minigames::pharaoh_chest {

inline constexpr int kChests = 9;
inline constexpr int kPicks = 3;

// What an opened chest holds: L x 25 x k, k from 3 to 10.
double chestValue(int levelFactor, engine::Random& random);
// One game's prize at levelFactor: the sum of the three chests opened.
double playPrize(int levelFactor, engine::Random& random);

}  // namespace game::minigames::pharaoh_chest
