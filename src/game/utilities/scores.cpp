/*
 * Splits a signed amount between two wallet calls: -5 becomes chargeBet(5), zero and above go to
 * creditWin; the save comes last, after the balance has moved.
 */
#include "game/utilities/scores.h"

#include "game/app/globals.h"
#include "game/utilities/save_policy.h"

namespace game {

void updateScores(Credits credits, bool skipSaving) {
    Globals& g = globals();
    if (credits < Credits())
        g.wallet.chargeBet(-credits);
    else
        g.wallet.creditWin(credits);
    if (!skipSaving) g.saves.saveAt(SaveOccasion::scoresUpdated);
}

void updateScores(double credits, bool skipSaving) {
    updateScores(Credits::fromDouble(credits), skipSaving);
}

}  // namespace game
