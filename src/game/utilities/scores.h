#pragma once

namespace game {

// The one way a bet or a credited win changes the player's credits and score buckets (keys
// from the reference clock UTC-8). Saves the player record unless skipSaving.
void updateScores(double credits, bool skipSaving = false);

}  // namespace game
