/*
 * Moves a bet along the ladder or lowers it to what the credits can pay for, keeping no state
 * between calls. stepped does its arithmetic on the 1-based rung from position and checks the
 * result against cap, subtracting 1 only when it indexes the ladder.
 */
#include "game/core/bet.h"

#include <algorithm>
#include <cmath>

namespace game::core::bet {

Direction directionFromName(std::string_view name) {
    if (name == "higher") return Direction::higher;
    if (name == "lower") return Direction::lower;
    return Direction::keep;
}

int cap(double level, double levelsNeeded, int ladderSize) {
    if (ladderSize <= 0) return 0;
    if (!(levelsNeeded > 0)) return ladderSize;
    // Level 12 with 5 levels per rung gives floor(2.4) + 6, so 8 rungs. The sum stays a double
    // until it is known to be below ladderSize, so a huge level cannot overflow the cast.
    const double open = std::floor(level / levelsNeeded) + 6;
    if (!(open < ladderSize)) return ladderSize;  // also catches a NaN level
    return std::max(0, static_cast<int>(open));
}

int position(const std::vector<double>& ladder, double bet) {
    int found = 0;
    for (size_t i = 0; i < ladder.size(); ++i)
        if (ladder[i] == bet) found = static_cast<int>(i) + 1;
    return found;
}

double stepped(const std::vector<double>& ladder, double bet, double level, double levelsNeeded,
               Direction direction) {
    if (ladder.empty()) return bet;
    const int open = cap(level, levelsNeeded, static_cast<int>(ladder.size()));
    int next = position(ladder, bet);
    if (direction == Direction::higher) ++next;
    if (direction == Direction::lower) --next;
    if (next >= 1 && next <= open) return ladder[next - 1];
    if (next == 0 && open >= 1) return ladder[open - 1];
    return ladder.front();
}

double affordable(const std::vector<double>& ladder, double bet, double credits) {
    if (!(credits < bet)) return bet;
    double chosen = bet;
    for (double value : ladder)
        if (value < credits) chosen = value;
    return chosen;
}

}  // namespace game::core::bet
