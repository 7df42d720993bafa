#pragma once

#include "game/core/wallet/credits.h"

namespace game {

// The one way a bet (negative) or a credited win changes the player's credits and score buckets
// (keys from the reference clock UTC-8); it moves the credits through the wallet. Saves the
// player record unless skipSaving; within a round that save waits for the round's end.
void updateScores(Credits credits, bool skipSaving = false);
// A computed amount, taken to the nearest thousandth of a credit.
void updateScores(double credits, bool skipSaving = false);

}  // namespace game
