#pragma once

#include <optional>
#include <string>

#include "game/core/rules/outcome.h"

// The payline return and hit frequency summed over every grid the draw can make, each with its
// probability, instead of sampled. Possible where the visible cells are the drawn ones and
// nothing after the draw changes them: no icon taller than a cell (it would cover the cells
// below it) and no wild spread (its orbs draw more, and a second one in a grid is replaced).
namespace game::core {

struct ExactPaylines {
    double paylineReturn = 0;  // in bets per spin, as the report's Total Winnings per spin
    double hitFrequency = 0;   // the share of spins with a winning payline
    double grids = 0;          // how many distinct grids were summed over
};

struct ExactResult {
    std::optional<ExactPaylines> value;
    std::string whyNot;  // when there is no value
};

// More grids than this are not enumerated (they would take too long).
inline constexpr double kMaxExactGrids = 5e6;

// With the minigame-odds boost off and no developer switch, as the odds simulation draws.
ExactResult exactPaylines(const MachineRules& rules);

}  // namespace game::core
