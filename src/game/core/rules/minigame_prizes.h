#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/core/definition.h"

// What the machine's minigames pay on average, measured by playing each many times with the
// prize rules the minigame scenes play with (the player's choices drawn at random).
namespace game::core {

struct MinigamePrize {
    std::string name;
    bool measured = false;  // false where the prize depends on the player's skill
    double mean = 0;        // credits per play
    double margin = 0;      // half the width of the mean's 95 % interval
};

struct MinigamePrizes {
    int level = 1;
    double bet = 0;                      // the bet the prizes are measured against
    std::vector<MinigamePrize> byEntry;  // one per entry of `minigames`, in list order
    // The mean prize of one minigame (an entry drawn uniformly from the list) over the
    // measured entries, and its margin.
    double mean = 0;
    double margin = 0;
    bool allMeasured = true;
};

// Plays each minigame of the machine `plays` times at level, seeded from seed.
MinigamePrizes measureMinigamePrizes(const MachineDefinition& definition, int level, double bet,
                                     uint64_t seed, int plays = 4000);

}  // namespace game::core
