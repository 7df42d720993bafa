#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "game/core/definition.h"
#include "game/core/rules/minigame_prizes.h"
#include "game/core/rules/outcome.h"
#include "game/core/rules/selection.h"

// What the whole game returns per paid spin, source by source: the paylines as the reels landed,
// what the wild spread's orbs add to them, the bonus factor, the free-spin series a spin wins
// played out spin by spin, and the minigames it owes. Every figure comes from the rules that
// play resolves its spins with.
namespace game::core {

// The sum and sum of squares of one figure per spin: its mean and 95 % confidence interval.
struct Moments {
    double sum = 0;
    double sumOfSquares = 0;

    void add(double x) {
        sum += x;
        sumOfSquares += x * x;
    }
    void add(const Moments& other) {
        sum += other.sum;
        sumOfSquares += other.sumOfSquares;
    }
    double mean(long long n) const { return n > 0 ? sum / static_cast<double>(n) : 0; }
    // Half the width of the 95 % interval of the mean over n spins.
    double margin(long long n) const;
};

struct WholeGameTally {
    long long spins = 0;  // paid spins
    // In bets per paid spin.
    Moments paylines;     // walked over the grid as it landed
    Moments wildSpreads;  // what the orbs' wilds add to the paylines
    Moments bonusFactor;  // what the bonus factor adds to both
    Moments freeSpins;    // the series the spin wins, every free spin's win with its factor
    Moments whole;        // the sum of the above, spin by spin

    long long series = 0;             // free-spin series won by paid spins
    long long seriesSpins = 0;        // free spins played in them, retriggers included
    long long retriggeredSeries = 0;  // series in which scatters won more free spins
    long long cappedSeries = 0;       // series whose scatters won more than play allows
    double seriesPay = 0;             // in bets
    long long minigamesOwed = 0;      // by minigame icons, in paid spins and their series

    void add(const WholeGameTally& other);
};

// Counts one resolved paid spin and plays out the free-spin series it wins. The series draws
// its grids and orbs from seriesRandom, so the paid spins' own draws stay what they are without
// the series.
void countWholeGame(const MachineRules& rules, SymbolSelector& selector,
                    engine::Random& seriesRandom, const SpinOutcome& paid, WholeGameTally& tally);

// The stake the whole game is stated at: the ladder's top bet at the first level that opens
// it. Minigame prizes grow with the level, not with the bet, so below this bet they weigh more
// in bets, and at much higher levels more again.
struct ReferenceStake {
    int level = 1;
    double bet = 1;
};
ReferenceStake referenceStake(const MachineDefinition& definition);

// The minigames' share at a level and bet: how many a paid spin owes (by minigame icons, in the
// spin and its series, and the periodic one every `miniGameAfterXSpins`) times what one pays on
// average at that level, in bets.
struct MinigameShare {
    double perSpin = 0;  // minigames owed per paid spin
    double mean = 0;     // bets per paid spin
    double margin = 0;   // from the prizes' estimate
    bool measured = false;
};
MinigameShare minigameShare(const MachineDefinition& definition, const WholeGameTally& tally,
                            const MinigamePrizes* prizes, ReferenceStake stake);

// The whole game's return per paid spin with the minigames' share, and its 95 % margin.
struct WholeGameReturn {
    double mean = 0;
    double margin = 0;
};
WholeGameReturn wholeGameReturn(const WholeGameTally& tally, const MinigameShare& minigames);

// The stakes of the report's table: each level that opens a rung and the level before it, at
// their top open bets, then two higher levels at the top bet.
std::vector<ReferenceStake> tableStakes(const MachineDefinition& definition);

// The whole game's lines of the command's report; prizes may be null (not measured).
std::string wholeGameFigures(const MachineDefinition& definition, const WholeGameTally& tally,
                             const MinigamePrizes* prizes = nullptr);

}  // namespace game::core
