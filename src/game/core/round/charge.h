#pragma once

#include <vector>

#include "game/core/wallet/credits.h"

namespace game {
class SavePolicy;
class Wallet;
}  // namespace game

// What a tap on the spin button at rest costs. Decided once, by the round, before anything
// moves: either the player is topped up and no spin starts, or a bet the credits cover is
// charged and the spin starts.
namespace game::core::charge {

// Below this many credits a tap tops up instead of spinning.
inline const Credits kLowCredits{100};
inline const Credits kTopUp{500};

struct Decision {
    enum class Kind { topUp, spin };
    Kind kind = Kind::spin;
    // The bet to charge (spin), possibly lowered along the ladder to what the credits cover.
    Credits bet;
    // The bet differs from the stored one (the HUD shows the new one).
    bool betLowered = false;
};

// Below kLowCredits: a top-up. Otherwise the bet itself when the credits cover it, else the
// last ladder value (scanning from the first) strictly below the credits. When no rung is
// below them either, nothing the player can bet is affordable, and the tap tops up as if the
// credits were low: a charge never takes the credits below zero.
Decision decide(Credits credits, Credits bet, const std::vector<double>& ladder);

// Decides and applies it: the top-up granted, or the bet (stored as the player's bet when it
// was lowered) charged, each through the wallet and saved as the save policy says.
Decision take(Wallet& wallet, SavePolicy& saves, Credits& storedBet,
              const std::vector<double>& ladder);

}  // namespace game::core::charge
