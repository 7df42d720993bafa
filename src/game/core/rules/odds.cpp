/*
 * Simulates slot spins, gathers what they paid in an OddsTally and writes the tally out as text.
 * For each spin simulateSpins draws a grid, brings it to rest, resolves it and passes the outcome
 * to count. runOddsSimulation does this in one pass on the caller's generator, while
 * simulateInBlocks cuts the run into seeded blocks for several threads and merges them in order
 * with OddsTally::add. The report functions only read a finished tally. Payline payouts and the
 * win in play are tallied apart, so a figure must take its mean and its squares from the same
 * pair.
 */
#include "game/core/rules/odds.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <thread>

#include "game/utilities/number_format.h"

namespace game::core {

namespace {

using utility::numberText;

// The special kinds the report counts, in the order a cell is tested.
enum Kind { kWild, kMinigame, kDiamonds, kDiamondChest, kScatter, kBonus, kKinds };

// The first match wins, so an icon that is both wild and bonus is reported as wild; its bonus flag
// is kept separately in IconKinds. The result -1 becomes slot 0 in count.
int reportKind(const Special& s) {
    if (s.wild) return kWild;
    if (s.minigame) return kMinigame;
    if (s.diamonds) return kDiamonds;
    if (s.diamondChest) return kDiamondChest;
    if (s.scatter) return kScatter;
    if (s.bonus) return kBonus;
    return -1;
}

// Counts n in 1..5 into x[n - 1]; longer runs have no counter.
void countRun(IconCounters& icon, long long n) {
    if (n >= 1 && n <= 5) ++icon.x[static_cast<std::size_t>(n - 1)];
}

std::string fixed(double value, int decimals) {
    // NaN and infinity are left to numberText, as printf spells them differently between
    // platforms.
    if (!std::isfinite(value)) return numberText(value);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

std::string percentOf(long long count, long long spins) {
    // No spins give 0.000 % instead of a division by zero; 5 of 2000 give 0.250 %.
    return fixed(spins > 0 ? 100.0 * static_cast<double>(count) / spins : 0, 3) + " %";
}

std::string oneIn(long long count, long long spins) {
    // Also keeps the division below away from zero; 8 hits in 100 spins read as 1 in 12.5.
    if (count == 0) return "never";
    return "1 in " + fixed(static_cast<double>(spins) / count, 1);
}

// Each step can be reversed modulo 2^64, so different inputs never give the same output. The
// unsigned overflow is intended.
uint64_t splitmix64(uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// Blocks depend on the number of spins only, never on the threads, and there are at most
// 4096 of them so their tallies stay small.
long long blockSize(long long spins) {
    // Rounds spins / 4096 up, with a floor of 1024. 100000 spins make 98 blocks of up to 1024; 10
    // million make 4096 blocks of up to 2442.
    return std::max<long long>(1024, (spins + 4095) / 4096);
}

}  // namespace

void OddsTally::add(const OddsTally& other) {
    spins += other.spins;
    // Lets a tally built without an icon count take in a full one; the added counters start at 0.
    if (icons.size() < other.icons.size()) icons.resize(other.icons.size());
    for (std::size_t i = 0; i < other.icons.size(); ++i) {
        for (std::size_t n = 0; n < 5; ++n) icons[i].x[n] += other.icons[i].x[n];
        icons[i].winnings += other.icons[i].winnings;
    }
    winningSpins += other.winningSpins;
    winningPaylines += other.winningPaylines;
    winnings += other.winnings;
    sumOfSquares += other.sumOfSquares;
    largestSpin = std::max(largestSpin, other.largestSpin);
    bonusFactorWinnings += other.bonusFactorWinnings;
    scatterSpins += other.scatterSpins;
    minigameSpins += other.minigameSpins;
    bonusSpins += other.bonusSpins;
    wholeGame.add(other.wholeGame);
    spinWin.add(other.spinWin);
    for (std::size_t k = 0; k < winBuckets.size(); ++k) winBuckets[k] += other.winBuckets[k];
    for (std::size_t k = 0; k < winHistogram.size(); ++k) winHistogram[k] += other.winHistogram[k];
    // Blocks are added in run order: on a tie the earlier spin stays.
    if (other.largestWin > largestWin) {
        largestWin = other.largestWin;
        largestWinSpin = other.largestWinSpin;
    }
}

// The result indexes winBuckets and the labels in designerDetails, so all three must change
// together. Upper edges belong to the lower bucket from 5 on: a win of 5 is in 1-5, while exactly
// 1 is no longer below 1.
int winBucket(double bets) {
    if (bets <= 0) return 0;
    if (bets < 1) return 1;
    if (bets <= 5) return 2;
    if (bets <= 20) return 3;
    if (bets <= 100) return 4;
    return 5;
}

int winHistogramBin(double bets) {
    // Written as a negation so that NaN lands in bin 0 too.
    if (!(bets > 0)) return 0;
    // The small subtraction keeps a win on an edge in the lower bin despite rounding in the
    // logarithm: 10 bets give 4 + 8 = 12, whose upper edge is 10. A win of 2 gives 1.2, rounded up
    // to 2, so bin 10.
    const double k = std::ceil(4 * std::log10(bets) - 1e-9) + 8;
    if (k <= 1) return 1;
    // Limited while still a double, because converting an infinite value to int is undefined.
    if (k >= 25) return 25;
    return static_cast<int>(k);
}

double winHistogramEdge(int bin) {
    // The inverse of the binning: bin 12 gives 10^1 = 10 bets and bin 8 gives 1.
    return std::pow(10.0, (bin - 8) / 4.0);
}

// Works on spinWin, the win with orbs and bonus factor, so it differs from the standard deviation
// in designerFigures, which covers payline payouts alone. Fewer than two spins have no sample
// variance and give 0.
double volatilityIndex(const OddsTally& tally) {
    const long long n = tally.spins;
    if (n < 2) return 0;
    const double mean = tally.spinWin.mean(n);
    const double count = static_cast<double>(n);
    const double variance =
        std::max(0.0, (tally.spinWin.sumOfSquares - count * mean * mean) / (count - 1));
    return 1.645 * std::sqrt(variance);
}

const char* volatilityClass(double index) {
    // Exactly 5 and exactly 15 are both medium.
    if (index < 5) return "low";
    if (index <= 15) return "medium";
    return "high";
}

namespace {

// What the report counts of each icon, looked up once instead of tested cell by cell.
class IconKinds {
  public:
    // Icon value v is stored at v - 1. The pointers belong to the definition, which must outlive
    // this object.
    explicit IconKinds(const MachineDefinition& def) {
        for (const ReelIcon& icon : def.reelData.reelIcons) {
            const Special* s = icon.special.get();
            specials_.push_back(s);
            kinds_.push_back(static_cast<int8_t>(s ? reportKind(*s) : -1));
            flags_.push_back(
                static_cast<uint8_t>((s && s->minigame ? 1 : 0) | (s && s->bonus ? 2 : 0)));
        }
    }

    // The report kind of a cell (-1: none) and its minigame (1) and bonus (2) flags.
    void of(const CellView& cell, int& kind, int& flags) const {
        // The stored answer holds only if the cell still carries its icon's own special. A cell
        // with another special, or a value outside the list, is tested directly.
        const int v = cell.value;
        if (v >= 1 && v <= static_cast<int>(specials_.size()) &&
            specials_[static_cast<std::size_t>(v - 1)] == cell.special) {
            kind = kinds_[static_cast<std::size_t>(v - 1)];
            flags = flags_[static_cast<std::size_t>(v - 1)];
            return;
        }
        const Special* s = cell.special;
        kind = s ? reportKind(*s) : -1;
        flags = (s && s->minigame ? 1 : 0) | (s && s->bonus ? 2 : 0);
    }

  private:
    std::vector<const Special*> specials_;
    std::vector<int8_t> kinds_;
    std::vector<uint8_t> flags_;
};

// Adds one spin in two parts: the special icons of the landed cells, then the money. The tally's
// spin count goes up here, so an outcome must be passed only once.
void count(const MachineRules& rules, const IconKinds& kinds, const SpinOutcome& outcome,
           long long spinNumber, OddsTally& tally) {
    const MachineDefinition& def = rules.definition();
    if (tally.icons.size() < static_cast<std::size_t>(def.iconCount()))
        tally.icons.resize(static_cast<std::size_t>(def.iconCount()));

    // Slot 0 collects the cells of no kind, so every cell is counted the same way.
    std::array<int, kKinds + 1> kindCount{};
    std::array<int, kKinds + 1> kindIcon{};
    int minigames = 0, bonusCells = 0;
    for (const CellView& cell : outcome.landed.cells()) {
        int kind = -1, flags = 0;
        kinds.of(cell, kind, flags);
        ++kindCount[static_cast<std::size_t>(kind + 1)];
        // The last cell of a kind gives the icon number that the whole count is booked under.
        kindIcon[static_cast<std::size_t>(kind + 1)] = cell.value;
        minigames |= flags & 1;
        bonusCells |= flags >> 1;
    }
    // Slot 0 is skipped by the + 1. Three scatters add one to x[2] of the scatter icon, not three.
    for (int kind = 0; kind < kKinds; ++kind)
        if (kindCount[kind + 1] > 0)
            countRun(tally.icons[kindIcon[kind + 1] - 1], kindCount[kind + 1]);

    double payout = 0;
    if (!outcome.winningPaylines.empty()) {
        ++tally.winningSpins;
        for (const WinningPayline& record : outcome.winningPaylines) {
            // Taken without the bonus factor, which is applied to the spin's whole payout further
            // down.
            const double pay = rules.paylines().pay(record);
            ++tally.winningPaylines;
            tally.winnings += pay;
            payout += pay;
            IconCounters& icon = tally.icons[record.firstIconValue - 1];
            countRun(icon, record.reelsInARow);
            icon.winnings += pay;
        }
    }
    // At least 1, or a machine that asks for 0 scatters would count every spin as a scatter spin.
    const int scattersNeeded = std::max(1, def.machineData.reels.scatterIconsNeeded);
    ++tally.spins;
    tally.sumOfSquares += payout * payout;
    tally.largestSpin = std::max(tally.largestSpin, payout);
    tally.bonusFactorWinnings += payout * outcome.bonusFactor;
    tally.scatterSpins += outcome.scatterIcons >= scattersNeeded;
    tally.minigameSpins += minigames > 0;
    tally.bonusSpins += bonusCells > 0;
    // The stake is one bet: the win in play is in bets.
    const double win = outcome.totalSpinWinnings;
    tally.spinWin.add(win);
    ++tally.winBuckets[static_cast<std::size_t>(winBucket(win))];
    ++tally.winHistogram[static_cast<std::size_t>(winHistogramBin(win))];
    // A strict comparison keeps the earliest of equal wins and leaves the spin number at 0 while
    // nothing has been won.
    if (win > tally.largestWin) {
        tally.largestWin = win;
        tally.largestWinSpin = spinNumber;
    }
}

}  // namespace

void countSpin(const MachineRules& rules, const SpinOutcome& outcome, OddsTally& tally) {
    // Builds the icon table anew on each call, which simulateSpins avoids by building it once per
    // run. The number is the tally's count before this spin plus one.
    count(rules, IconKinds(rules.definition()), outcome, tally.spins + 1, tally);
}

void simulateSpins(const MachineRules& rules, SymbolSelector& selector, engine::Random& random,
                   long long spins, bool minigameOddsRunning, OddsTally& tally,
                   engine::Random* seriesRandom, long long firstSpin) {
    // The simulation measures the machine, so a developer switch waiting for the next real
    // spin is neither used nor cleared here.
    DeveloperSwitches flags;
    ResultGrid grid;
    VisibleGrid visible;
    SpinOutcome outcome;
    // The bet only scales the credits and diamonds, which the report does not use.
    const SpinStake stake{1, false};
    const IconKinds kinds(rules.definition());
    for (long long spin = 0; spin < spins; ++spin) {
        selector.drawGrid(random, flags, minigameOddsRunning, grid);
        rules.restingGrid(grid, visible);
        rules.resolveSpin(visible, random, stake, outcome);
        count(rules, kinds, outcome, firstSpin + spin, tally);
        // The outcome is already counted here, and the series draw from their own generator so
        // that the next grid is unaffected.
        if (seriesRandom) countWholeGame(rules, selector, *seriesRandom, outcome, tally.wholeGame);
    }
}

std::string oddsReport(const OddsTally& tally) {
    const double spins = static_cast<double>(tally.spins);
    std::string out;
    for (std::size_t i = 0; i < tally.icons.size(); ++i) {
        const IconCounters& icon = tally.icons[i];
        out += "Icon " + std::to_string(i + 1);
        for (std::size_t n = 0; n < 5; ++n) {
            const double count = static_cast<double>(icon.x[n]);
            // The counters hold winning paylines as well as spins, and one spin can win several,
            // so the share may exceed 100 %.
            out += "\tx" + std::to_string(n + 1) + ": " + numberText(count) + " (" +
                   numberText(count / spins * 100) + "%)";
        }
        out += "\twinnings: " + numberText(icon.winnings) + "\n";
    }
    // Without a winning spin there is no average, so numberText gets NaN. Five paylines over two
    // winning spins give 2.5.
    const double perWin = tally.winningSpins > 0
                              ? static_cast<double>(tally.winningPaylines) / tally.winningSpins
                              : std::numeric_limits<double>::quiet_NaN();
    out += "Total Spins: " + numberText(spins) + "\n";
    out += "Total Winnings: " + numberText(tally.winnings) + " (" +
           numberText(tally.winnings / spins) + " per spin)\n";
    out += "Total Winning Paylines: " + numberText(static_cast<double>(tally.winningPaylines)) +
           " (" + numberText(perWin) + " per win)\n";
    out += "Total Winning Spins: " + numberText(static_cast<double>(tally.winningSpins)) + " (" +
           numberText(static_cast<double>(tally.winningSpins) / spins * 100) + "%)\n";
    return out;
}

// The result follows from the state of the caller's generator, not from a seed as in
// simulateInBlocks.
std::string runOddsSimulation(const MachineDefinition& def, engine::Random& random,
                              bool minigameOddsRunning, long long spins) {
    const MachineRules rules(def);
    SymbolSelector selector(def);
    OddsTally tally(def.iconCount());
    simulateSpins(rules, selector, random, spins, minigameOddsRunning, tally);
    return oddsReport(tally);
}

int oddsWorkers(long long spins, int threads) {
    spins = std::max<long long>(spins, 0);
    const long long size = blockSize(spins);
    const long long blocks = (spins + size - 1) / size;
    // Zero spins make zero blocks, so the cap is raised to 1 to keep the clamp's bounds in order.
    // 5000 spins make 5 blocks, so a request for 8 threads gets 5.
    const long long cap = std::min<long long>(kMaxOddsThreads, std::max(blocks, 1LL));
    return static_cast<int>(std::clamp<long long>(threads, 1, cap));
}

uint64_t blockSeed(uint64_t seed, uint64_t block) {
    // The multiplier is odd and the mixing reversible, so under one seed no two block numbers
    // share a result. Any change here alters all seeded figures, the minigame prizes included.
    return splitmix64(splitmix64(seed) ^ (block * 0xD1B54A32D192ED03ULL));
}

OddsTally simulateInBlocks(const MachineDefinition& def, long long spins, uint64_t seed,
                           int threads, bool minigameOddsRunning, bool wholeGame,
                           std::vector<OddsTracePoint>* trace) {
    spins = std::max<long long>(spins, 0);
    const long long size = blockSize(spins);
    const long long blocks = (spins + size - 1) / size;
    // One slot per block, allocated before the threads start, so workers store results without a
    // lock.
    std::vector<OddsTally> results(static_cast<std::size_t>(blocks), OddsTally(def.iconCount()));
    std::atomic<long long> next{0};
    const MachineRules rules(def);
    auto worker = [&] {
        // Drawing takes the selector by non-const reference, so each worker has its own; the rules
        // are const and shared.
        SymbolSelector selector(def);
        for (long long b = next++; b < blocks; b = next++) {
            engine::Random random(blockSeed(seed, static_cast<uint64_t>(b)));
            // The series draw apart, so the paid spins are the same with or without them.
            engine::Random series(blockSeed(~seed, static_cast<uint64_t>(b)));
            // The last block takes the remainder: of 5000 spins, block 4 plays 5000 - 4096 = 904
            // and starts at spin 4097.
            const long long count = std::min(size, spins - b * size);
            // Counted on the worker's own tally: neighbouring blocks share cache lines.
            OddsTally block(def.iconCount());
            simulateSpins(rules, selector, random, count, minigameOddsRunning, block,
                          wholeGame ? &series : nullptr, b * size + 1);
            results[static_cast<std::size_t>(b)] = std::move(block);
        }
    };
    const int workers = oddsWorkers(spins, threads);
    std::vector<std::jthread> pool;
    for (int t = 1; t < workers; ++t) pool.emplace_back(worker);
    worker();
    // results may be read only after this, once no worker can still be writing.
    pool.clear();  // joins

    OddsTally total(def.iconCount());
    for (const OddsTally& block : results) {
        total.add(block);
        if (!trace) continue;
        // A point holds the running totals up to and including this block, not the block's own
        // figures.
        OddsTracePoint point;
        point.spins = total.spins;
        point.payline.sum = total.winnings;
        point.payline.sumOfSquares = total.sumOfSquares;
        point.whole = total.wholeGame.whole;
        point.minigamesOwed = total.wholeGame.minigamesOwed;
        trace->push_back(point);
    }
    return total;
}

std::string designerFigures(const MachineDefinition& def, const OddsTally& tally) {
    const double n = static_cast<double>(tally.spins);
    const double mean = n > 0 ? tally.winnings / n : 0;
    const double variance =
        n > 1 ? std::max(0.0, (tally.sumOfSquares - n * mean * mean) / (n - 1)) : 0;
    const double sd = std::sqrt(variance);
    // With a deviation of 5 bets over a million spins the margin is 1.96 x 5 / 1000 = 0.0098, so a
    // mean of 0.95 is shown as 0.9402 to 0.9598.
    const double margin = n > 0 ? 1.96 * sd / std::sqrt(n) : 0;
    // The same floor of 1 as in count, so the printed number is the one the spins were tested
    // against.
    const int needed = std::max(1, def.machineData.reels.scatterIconsNeeded);

    std::string out;
    out += "Return per spin (RTP): " + fixed(mean, 4) + " bets (95 % CI " +
           fixed(mean - margin, 4) + " to " + fixed(mean + margin, 4) + ")\n";
    out += "Return per spin with the bonus factor of play: " +
           fixed(n > 0 ? tally.bonusFactorWinnings / n : 0, 4) + " bets\n";
    out += "Hit frequency: " + percentOf(tally.winningSpins, tally.spins) + " of spins (" +
           oneIn(tally.winningSpins, tally.spins) + ")\n";
    out += "Volatility (standard deviation of one spin's payout): " + fixed(sd, 4) + " bets\n";
    out += "Largest single-spin payout: " + numberText(tally.largestSpin) + " bets\n";
    out += std::to_string(needed) +
           " or more scatters: " + percentOf(tally.scatterSpins, tally.spins) + " of spins (" +
           oneIn(tally.scatterSpins, tally.spins) + ")\n";
    out += "A minigame icon: " + percentOf(tally.minigameSpins, tally.spins) + " of spins (" +
           oneIn(tally.minigameSpins, tally.spins) + ")\n";
    out += "A bonus icon: " + percentOf(tally.bonusSpins, tally.spins) + " of spins (" +
           oneIn(tally.bonusSpins, tally.spins) + ")\n";
    return out;
}

std::string designerDetails(const OddsTally& tally, uint64_t seed) {
    const long long n = tally.spins;
    std::string out;
    static const char* const kBuckets[] = {"0", "below 1", "1-5", "5-20", "20-100", "above 100"};
    out += "Spin wins in play (bets):";
    for (std::size_t k = 0; k < tally.winBuckets.size(); ++k)
        out += std::string(k == 0 ? " " : ", ") + kBuckets[k] + ": " +
               percentOf(tally.winBuckets[k], n);
    out += "\n";
    out += "Share of the payline return by icon:";
    bool any = false;
    for (std::size_t i = 0; i < tally.icons.size(); ++i) {
        // Icons that paid nothing are left out, and a run without winnings skips them all, which
        // also avoids dividing by zero. An icon with 30 of 120 bets shows 25.0 %.
        if (tally.icons[i].winnings <= 0 || tally.winnings <= 0) continue;
        out += std::string(any ? ", " : " ") + "icon " + std::to_string(i + 1) + " " +
               fixed(100.0 * tally.icons[i].winnings / tally.winnings, 1) + " %";
        any = true;
    }
    out += any ? "\n" : " none\n";
    const double index = volatilityIndex(tally);
    out += "Volatility index: " + fixed(index, 2) + " (" + volatilityClass(index) +
           "; 1.645 standard deviations of a spin's win in play)\n";
    out += "Largest spin win in play: " + numberText(tally.largestWin) + " bets";
    // The number is 0 when no spin won, and then no spin is named. The seed is only printed, so
    // the caller must pass the one the tally was made with.
    if (tally.largestWinSpin > 0)
        out +=
            ", spin " + std::to_string(tally.largestWinSpin) + " of seed " + std::to_string(seed);
    out += "\n";
    return out;
}

}  // namespace game::core
