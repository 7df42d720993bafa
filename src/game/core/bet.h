#pragma once

#include <string_view>
#include <vector>

// The bet ladder: which rungs the player's level opens, and how the bet buttons and the spin
// tap move the bet along it. Pure rules over the ladder values; the HUD applies them.
namespace game::core::bet {

enum class Direction { higher, lower, keep };

// "higher" and "lower"; any other text keeps the current rung.
Direction directionFromName(std::string_view name);

// How many rungs are open: the first six always, one more for every `levelsNeeded` levels, never
// more than the ladder has. A non-positive `levelsNeeded` opens the whole ladder.
int cap(double level, double levelsNeeded, int ladderSize);

// The 1-based position of the last ladder value equal to bet (so of equal values the later one
// counts); 0 when the bet is not on the ladder.
int position(const std::vector<double>& ladder, double bet);

// The bet after one press of a bet button. Stepping below the first rung wraps to the highest open
// rung; stepping past the cap (or from a bet off the ladder) wraps to the first rung. An empty
// ladder leaves the bet as it is.
double stepped(const std::vector<double>& ladder, double bet, double level, double levelsNeeded,
               Direction direction);

// The bet a spin can pay for: the bet itself when the credits cover it, otherwise the last ladder
// value (scanning from the first) strictly below the credits, the level cap not applying; the
// bet unchanged when no value is below them.
double affordable(const std::vector<double>& ladder, double bet, double credits);

}  // namespace game::core::bet
