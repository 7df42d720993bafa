#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "game/core/definition.h"

// What the machine's minigames pay on average, measured by playing each many times with the
// prize rules the minigame scenes play with (the player's choices drawn at random). The rope,
// whose prize depends on when the player cuts, is played with its scene's own bodies in the
// physics engine by a player who cuts at a random moment of the first swing.
namespace game::core {

// A prize splits into a part that grows with the minigames' level factor L = 3 x ceil(level / 5)
// and a part that grows with the level itself (the chests, the rope's miss): a play's prize at a
// level is perFactor x L + perLevel x level. Both parts' sums are kept so that the mean and its
// interval follow at any level from one measurement.
struct MinigamePrize {
    std::string name;
    bool measured = false;  // false for a name this build has no prize rules for
    long long plays = 0;
    double sumFactor = 0, sumLevel = 0;  // the two parts, summed over the plays
    double squaresFactor = 0, squaresLevel = 0, products = 0;
    long long barrelPlays = 0;  // the rope: plays whose ball landed in a barrel

    void add(double perFactor, double perLevel);
    double mean(int level) const;    // credits per play
    double margin(int level) const;  // half the width of the mean's 95 % interval
};

struct MinigamePrizes {
    std::vector<MinigamePrize> byEntry;  // one per entry of `minigames`, in list order
    bool allMeasured = true;

    // One minigame's prize at level (an entry drawn uniformly from the list), over the measured
    // entries, and its margin.
    double mean(int level) const;
    double margin(int level) const;
};

// The rope player's cut: a moment drawn uniformly from this span after the first push.
inline constexpr double kRopeCutFromMs = 0;
inline constexpr double kRopeCutToMs = 5000;

// One rope game on random: its prize's two parts (barrel: 250 x k per unit of L; miss: 100 per
// level) and whether the ball landed in a barrel.
struct MinigamePlay {
    double perFactor = 0;
    double perLevel = 0;
    bool inBarrel = false;
};
MinigamePlay playRope(engine::Random& random);

// Plays each minigame of the machine: `plays` times each, the rope ropePlays times (its physics
// cost the most), on `threads` threads; the figures depend on seed only.
MinigamePrizes measureMinigamePrizes(const MachineDefinition& definition, uint64_t seed,
                                     int plays = 20000, int ropePlays = 300, int threads = 1);

}  // namespace game::core
