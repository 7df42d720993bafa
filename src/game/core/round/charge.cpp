/*
 * Settles what a spin costs: decide works out the outcome from plain values without changing
 * anything, and take applies it to the wallet and stored bet, then saves.
 */
#include "game/core/round/charge.h"

#include "game/core/bet.h"
#include "game/core/wallet/wallet.h"
#include "game/utilities/save_policy.h"

namespace game::core::charge {

Decision decide(Credits credits, Credits bet, const std::vector<double>& ladder) {
    Decision decision;
    if (credits < kLowCredits) {
        decision.kind = Decision::Kind::topUp;
        return decision;
    }
    Credits chosen = bet;
    if (credits < bet) {
        // Credits of 300 with a bet of 500 and rungs 100, 200, 500 lower the bet to 200.
        chosen = Credits::fromDouble(bet::affordable(ladder, bet.toDouble(), credits.toDouble()));
        decision.betLowered = chosen != bet;
    }
    // A rung of the ladder above the credits is never charged.
    if (credits < chosen) {
        decision.kind = Decision::Kind::topUp;
        decision.betLowered = false;
        return decision;
    }
    decision.bet = chosen;
    return decision;
}

Decision take(Wallet& wallet, SavePolicy& saves, Credits& storedBet,
              const std::vector<double>& ladder) {
    const Decision decision = decide(wallet.credits(), storedBet, ladder);
    if (decision.kind == Decision::Kind::topUp) {
        wallet.grant(kTopUp, "topUp");
        saves.saveAt(SaveOccasion::hudChange);
        return decision;
    }
    // The lowered bet is stored and charged before the save, so that one save covers both.
    if (decision.betLowered) storedBet = decision.bet;
    wallet.chargeBet(decision.bet);
    saves.saveAt(SaveOccasion::betTaken);
    return decision;
}

}  // namespace game::core::charge
