#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "game/core/definition.h"
#include "game/core/rules/outcome.h"
#include "game/core/rules/selection.h"
#include "game/core/rules/whole_game.h"

// The odds simulation: plays many spins without drawing anything and counts how often each
// icon landed as a special icon or won a payline, and what the machine paid. Each spin is drawn
// and resolved by the same rules as play (the grid at rest, the wild spread's orbs), on scratch
// values of its own: the reels, the bet, the spin count, the records and the developer
// switches stay as they were.
namespace game::core {

inline constexpr long long kOddsSpins = 100000;

struct IconCounters {
    // x[n - 1]: spins with n of this special icon, plus winning paylines of run n it started.
    std::array<long long, 5> x{};
    double winnings = 0;
};

struct OddsTally {
    long long spins = 0;
    std::vector<IconCounters> icons;  // by icon number - 1
    long long winningSpins = 0;
    long long winningPaylines = 0;
    double winnings = 0;  // in bets, without the bonus factor

    // Figures beyond the developer report, for the command line.
    double sumOfSquares = 0;         // of each spin's payout in bets
    double largestSpin = 0;          // one spin's payout in bets
    double bonusFactorWinnings = 0;  // payouts times the bonus factor of play
    long long scatterSpins = 0;      // spins with at least `scatterIconsNeeded` scatters
    long long minigameSpins = 0;     // spins with a minigame icon
    long long bonusSpins = 0;        // spins with a bonus icon
    WholeGameTally wholeGame;        // when the whole game is measured

    // A spin's win in play (paylines with the orbs, times the bonus factor), in bets.
    Moments spinWin;
    // Spins whose win was 0, below 1, 1-5, 5-20, 20-100 and above 100 bets.
    std::array<long long, 6> winBuckets{};
    double largestWin = 0;
    long long largestWinSpin = 0;  // its number in the run, from 1; 0 before any win
    // The same wins in quarter decades of bets, for the chart (see winHistogramBin).
    std::array<long long, 26> winHistogram{};

    explicit OddsTally(int iconCount = 0) : icons(static_cast<std::size_t>(iconCount)) {}
    // Adds other's counts; adding blocks in a fixed order keeps the sums reproducible.
    void add(const OddsTally& other);
};

// Plays `spins` spins on random with the developer switches off; adds them to tally. With
// seriesRandom the whole game is measured too, each free-spin series drawn from it. The first
// spin is number firstSpin of the run.
void simulateSpins(const MachineRules& rules, SymbolSelector& selector, engine::Random& random,
                   long long spins, bool minigameOddsRunning, OddsTally& tally,
                   engine::Random* seriesRandom = nullptr, long long firstSpin = 1);

// The bucket of a spin's win in bets: 0, below 1, 1-5, 5-20, 20-100, above 100.
int winBucket(double bets);
// The chart's bin of a spin's win in bets: 0 for no win; k from 1 to 24 for wins above
// 10^((k - 9) / 4) up to 10^((k - 8) / 4) (bin 1 also takes the smaller ones, so it spans up to
// 0.0178 bets); 25 for more than 10000.
int winHistogramBin(double bets);
// The upper edge of bin k from 1 to 24, in bets.
double winHistogramEdge(int bin);

// The volatility index (1.645 standard deviations of a spin's win in bets, the 90 % one-sided
// spread designers quote) and its class: low below 5, medium to 15, high above.
double volatilityIndex(const OddsTally& tally);
const char* volatilityClass(double index);
// Adds one resolved spin to tally.
void countSpin(const MachineRules& rules, const SpinOutcome& outcome, OddsTally& tally);

// The developer report: the per-icon table and the four total lines.
std::string oddsReport(const OddsTally& tally);

// The "odds" intent of the machine scene: 100000 spins on the app's generator, report text.
std::string runOddsSimulation(const MachineDefinition& definition, engine::Random& random,
                              bool minigameOddsRunning, long long spins = kOddsSpins);

// The running sums after each block, in run order: how the figures settle as spins add up.
struct OddsTracePoint {
    long long spins = 0;
    Moments payline;  // the payline return as played
    Moments whole;    // the whole game but the minigames
    long long minigamesOwed = 0;
};

// The same simulation split into fixed blocks, each seeded from (seed, block index), run on
// `threads` threads and added up in block order: the tally depends on seed and spins only.
// With trace, one point per block is appended.
OddsTally simulateInBlocks(const MachineDefinition& definition, long long spins, uint64_t seed,
                           int threads, bool minigameOddsRunning = false, bool wholeGame = false,
                           std::vector<OddsTracePoint>* trace = nullptr);

// How many threads simulateInBlocks runs for a request of `threads`: at least 1, at most
// kMaxOddsThreads and never more than there are blocks.
inline constexpr int kMaxOddsThreads = 256;
int oddsWorkers(long long spins, int threads);

// The seed of one block.
uint64_t blockSeed(uint64_t seed, uint64_t block);

// The designer's figures after the report: RTP with its 95 % confidence interval, hit
// frequency, volatility, the largest spin, and how often the special icons land.
std::string designerFigures(const MachineDefinition& definition, const OddsTally& tally);

// More of them: how a spin's win in play is spread, each icon's share of the payline return,
// the volatility index and its class, and the largest win with its spin number for the seed.
std::string designerDetails(const OddsTally& tally, uint64_t seed);

}  // namespace game::core
