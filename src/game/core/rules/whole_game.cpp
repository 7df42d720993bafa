/*
 * Splits the return of a paid spin into its sources and writes it as report text with 95 %
 * margins. countWholeGame takes one resolved paid spin, plays out any free-spin series it won and
 * adds one sample per part to a WholeGameTally. Tallies are merged with WholeGameTally::add before
 * being read. wholeGameFigures then builds the text, using minigameShare for the minigame prizes
 * at a chosen stake. The tally counts in bets, so one tally serves every stake; prizes are divided
 * by the bet and need a ReferenceStake.
 */
#include "game/core/rules/whole_game.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/core/bet.h"
#include "game/core/rules/free_spin_series.h"

namespace game::core {

namespace {

std::string fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// "0.1234 bets (95 % CI 0.1000 to 0.1468)"
std::string withInterval(const Moments& m, long long n) {
    const double mean = m.mean(n);
    const double margin = m.margin(n);
    return fixed(mean, 4) + " bets (95 % CI " + fixed(mean - margin, 4) + " to " +
           fixed(mean + margin, 4) + ")";
}

}  // namespace

// Half the width of the 95 % interval around the mean, from the running sums alone: 1.96 times the
// standard error, with the sample variance (divisor n - 1). Samples 0 and 2 give sum 2, squares 4,
// variance 2 and margin 1.96. Fewer than two samples have no variance, hence 0.
double Moments::margin(long long n) const {
    if (n < 2) return 0;
    const double count = static_cast<double>(n);
    const double mean = sum / count;
    // Rounding can push the difference slightly below zero when the samples are nearly equal;
    // without the clamp the square root would be NaN.
    const double variance = std::max(0.0, (sumOfSquares - count * mean * mean) / (count - 1));
    return 1.96 * std::sqrt(variance / count);
}

// Sums and counts merge by plain addition, and means and margins are worked out afterwards. A new
// tally field must be added here too, or merging drops it.
void WholeGameTally::add(const WholeGameTally& other) {
    spins += other.spins;
    paylines.add(other.paylines);
    wildSpreads.add(other.wildSpreads);
    bonusFactor.add(other.bonusFactor);
    freeSpins.add(other.freeSpins);
    whole.add(other.whole);
    series += other.series;
    seriesSpins += other.seriesSpins;
    retriggeredSeries += other.retriggeredSeries;
    cappedSeries += other.cappedSeries;
    seriesPay += other.seriesPay;
    minigamesOwed += other.minigamesOwed;
}

// Books one paid spin so that its parts add up to the whole. Landed pay 2, pay with orbs 5 and
// bonus factor 3 give paylines 2, wild spreads 3, bonus 10 and, without a series, a whole of 15.
void countWholeGame(const MachineRules& rules, SymbolSelector& selector,
                    engine::Random& seriesRandom, const SpinOutcome& paid, WholeGameTally& tally) {
    // The paylines as the reels landed: the orbs' wilds are what the spread adds. Diamonds that
    // pay change no payline, so the landed grid walks as the grid before the first orb.
    const double withOrbs = paid.paylinePay;
    // Without orbs the landed pay is the paid pay itself, so the spread's share is exactly 0 and
    // the second walk is saved.
    double landed = withOrbs;
    if (!paid.orbs.empty()) {
        Evaluation evaluation;
        rules.paylines().evaluate(paid.landed.cells(), true, evaluation);
        landed = 0;
        for (const WinningPayline& record : evaluation.winningPaylines)
            landed += rules.paylines().pay(record);
    }
    const double bonus = withOrbs * (paid.bonusFactor - 1);
    tally.minigamesOwed += paid.minigame;

    double series = 0;
    if (paid.freeSpinsWon > 0) {
        ++tally.series;
        // No developer switch is on and the minigame-odds boost is passed as off, so a series is
        // drawn by forced combinations and weights alone.
        DeveloperSwitches none;
        ResultGrid grid;
        VisibleGrid visible;
        SpinOutcome free;
        // With a stake of 1 the winnings come out in bets and can be added to the paid spin's pay
        // directly.
        const SpinStake stake{1, false};
        double left = paid.freeSpinsWon;
        long long played = 0;
        int retriggers = 0;
        bool capped = false;
        // Ends because only a limited number of retriggers may add to left, while each pass takes
        // one away.
        while (left > 0) {
            selector.drawGrid(seriesRandom, none, false, grid);
            rules.restingGrid(grid, visible);
            rules.resolveSpin(visible, seriesRandom, stake, free);
            // The free spin's win with its bonus factor joins the pot, in bets of the paid spin.
            series += free.totalSpinWinnings;
            // Minigames won inside the series are charged to the paid spin that started it, so the
            // rate per paid spin includes them.
            tally.minigamesOwed += free.minigame;
            // As in play, a series takes so many retriggers and then wins no more free spins.
            if (free.freeSpinsWon > 0) {
                if (retriggers < free_spins::kMaxRetriggersPerSeries) {
                    left += free.freeSpinsWon;
                    ++retriggers;
                } else {
                    // Set when a further win is turned down; a series that uses its last retrigger
                    // and wins no more is not counted here.
                    capped = true;
                }
            }
            // The spin just played is taken off after its own award: with 1 left and 5 won, 5
            // remain.
            left -= 1;
            ++played;
        }
        tally.seriesSpins += played;
        tally.retriggeredSeries += retriggers > 0;
        tally.cappedSeries += capped;
        tally.seriesPay += series;
    }

    ++tally.spins;
    // Each part gets a sample on every paid spin, zeros included, because the means and margins
    // divide by the number of spins.
    tally.paylines.add(landed);
    tally.wildSpreads.add(withOrbs - landed);
    tally.bonusFactor.add(bonus);
    tally.freeSpins.add(series);
    // The whole is sampled as one sum per spin, so its margin reflects how the parts vary
    // together; it can't be derived from their separate margins.
    tally.whole.add(withOrbs + bonus + series);
}

// Finds the lowest level at which the whole bet ladder is open and pairs it with the ladder's last
// bet. The level limit ends the search if the ladder never opens fully; an empty ladder gives a
// default stake.
ReferenceStake referenceStake(const MachineDefinition& def) {
    const auto& ladder = def.machineData.betValues;
    if (ladder.empty()) return {};
    const int rungs = static_cast<int>(ladder.size());
    const double needed = def.machineData.levelsNeededToNextBet;
    int level = 1;
    while (level < 1000000 && bet::cap(level, needed, rungs) < rungs) ++level;
    return {level, ladder.back()};
}

// Lists the stakes where the return at the top open bet turns. If rungs open at levels 1, 5 and
// 10, the levels are 1, 4, 5, 9, 10, then 20 and 50 at the top bet.
std::vector<ReferenceStake> tableStakes(const MachineDefinition& def) {
    const auto& ladder = def.machineData.betValues;
    std::vector<ReferenceStake> stakes;
    if (ladder.empty()) return stakes;
    const int rungs = static_cast<int>(ladder.size());
    const double needed = def.machineData.levelsNeededToNextBet;
    const ReferenceStake top = referenceStake(def);
    // A rung's first level is where its bet weighs the most; the level before the next rung
    // opens is where the minigames weigh the most at that bet.
    int open = 0;
    for (int level = 1; level <= top.level; ++level) {
        const int cap = bet::cap(level, needed, rungs);
        if (cap > open && cap > 0) {
            // Skips the closing entry when the previous rung opened just one level earlier, since
            // that level is already listed.
            if (open > 0 && stakes.back().level < level - 1)
                stakes.push_back({level - 1, ladder[static_cast<std::size_t>(open - 1)]});
            stakes.push_back({level, ladder[static_cast<std::size_t>(cap - 1)]});
        }
        open = cap;
    }
    // Past the top level the bet stays put, so these two show the effect of the level on the
    // prizes alone.
    stakes.push_back({2 * top.level, top.bet});
    stakes.push_back({5 * top.level, top.bet});
    return stakes;
}

// Minigames per paid spin times the mean prize, in bets. 30 owed in 1000 spins plus one every 50
// spins make 0.05 per spin; a mean prize of 400 at a bet of 100 then adds 0.2 bets.
MinigameShare minigameShare(const MachineDefinition& def, const WholeGameTally& t,
                            const MinigamePrizes* prizes, ReferenceStake stake) {
    MinigameShare share;
    if (t.spins <= 0) return share;
    const double paid = static_cast<double>(t.spins);
    // The periodic minigame comes every N paid spins.
    const int every = def.machineData.reels.miniGameAfterXSpins;
    const double periodic = every > 0 ? 1.0 / every : 0;
    share.perSpin = static_cast<double>(t.minigamesOwed) / paid + periodic;
    // The rate above is filled in even without prizes, as the report prints it either way;
    // measured tells whether mean and margin were worked out.
    if (prizes && stake.bet > 0 && !prizes->byEntry.empty()) {
        share.measured = true;
        share.mean = share.perSpin * prizes->mean(stake.level) / stake.bet;
        share.margin = share.perSpin * prizes->margin(stake.level) / stake.bet;
    }
    return share;
}

// The means add, while the margins combine as the root of their squares, as for independent
// errors: 0.03 and 0.04 give 0.05.
WholeGameReturn wholeGameReturn(const WholeGameTally& t, const MinigameShare& minigames) {
    const double spins = t.whole.margin(t.spins);
    return {t.whole.mean(t.spins) + minigames.mean,
            std::sqrt(spins * spins + minigames.margin * minigames.margin)};
}

std::string wholeGameFigures(const MachineDefinition& def, const WholeGameTally& t,
                             const MinigamePrizes* prizes) {
    const long long n = t.spins;
    const ReferenceStake top = referenceStake(def);
    const MinigameShare minigames = minigameShare(def, t, prizes, top);
    const WholeGameReturn whole = wholeGameReturn(t, minigames);
    std::string out;
    out += "Whole game per paid spin at level " + std::to_string(top.level) + " and a bet of " +
           fixed(top.bet, 0) + " (the top bet, open from that level): " + fixed(whole.mean, 4) +
           " bets (95 % CI " + fixed(whole.mean - whole.margin, 4) + " to " +
           fixed(whole.mean + whole.margin, 4) + ")\n";
    out += "  paylines as landed: " + withInterval(t.paylines, n) + "\n";
    out += "  wild spreads: " + withInterval(t.wildSpreads, n) + "\n";
    out += "  bonus factor: " + withInterval(t.bonusFactor, n) + "\n";
    out += "  free-spin series: " + withInterval(t.freeSpins, n) + "\n";
    if (minigames.measured) {
        out += "  minigame prizes: " + fixed(minigames.mean, 4) + " bets (95 % CI " +
               fixed(minigames.mean - minigames.margin, 4) + " to " +
               fixed(minigames.mean + minigames.margin, 4) + ")\n";
        // Only the minigames' prizes do not grow with the bet.
        auto at = [&](ReferenceStake stake) {
            // The tally's mean in bets is the same at every stake, so just the minigame share is
            // worked out again.
            return fixed(t.whole.mean(n) + minigameShare(def, t, prizes, stake).mean, 3);
        };
        out += "Whole game at each level's top open bet:";
        bool first = true;
        for (const ReferenceStake& stake : tableStakes(def)) {
            out += std::string(first ? " " : ", ") + "level " + std::to_string(stake.level) + " (" +
                   fixed(stake.bet, 0) + ") " + at(stake);
            first = false;
        }
        out += "\nWhole game at level 1 by bet:";
        const auto& ladder = def.machineData.betValues;
        // Rungs open at level 1; the loop below lists these bets and no higher ones.
        const int open =
            bet::cap(1, def.machineData.levelsNeededToNextBet, static_cast<int>(ladder.size()));
        for (int rung = 0; rung < open; ++rung)
            out += std::string(rung == 0 ? " " : ", ") +
                   fixed(ladder[static_cast<std::size_t>(rung)], 0) + ": " +
                   at({1, ladder[static_cast<std::size_t>(rung)]});
        out += " (minigame prizes do not grow with the bet)\n";
    }
    const double series = static_cast<double>(t.series);
    if (t.series > 0) {
        out += "Free-spin series: " + std::to_string(t.series) + ", average length " +
               fixed(static_cast<double>(t.seriesSpins) / series, 2) + " spins, average pay " +
               fixed(t.seriesPay / series, 2) + " bets, retriggered in " +
               fixed(100.0 * static_cast<double>(t.retriggeredSeries) / series, 2) + " %";
        if (t.cappedSeries > 0)
            out += ", " + std::to_string(t.cappedSeries) + " reached the cap of " +
                   std::to_string(free_spins::kMaxRetriggersPerSeries) + " retriggers";
        out += "\n";
    } else {
        out += "Free-spin series: none won\n";
    }
    const int every = def.machineData.reels.miniGameAfterXSpins;
    out += "Minigames: " + fixed(1000.0 * minigames.perSpin, 2) + " per 1000 paid spins (" +
           fixed(n > 0 ? 1000.0 * static_cast<double>(t.minigamesOwed) / n : 0, 2) +
           " by minigame icons";
    if (every > 0) out += ", the rest every " + std::to_string(every) + " paid spins";
    out += ")";
    if (prizes) {
        out += "; one pays at level " + std::to_string(top.level) + ":";
        for (const MinigamePrize& p : prizes->byEntry)
            out +=
                " " + p.name + " " + (p.measured ? fixed(p.mean(top.level), 0) : std::string("?"));
        out += " credits";
        // Adds the barrel rate for the first matching entry; requiring plays above 0 keeps the
        // division valid.
        for (const MinigamePrize& p : prizes->byEntry)
            if (p.name == "cut_rope" && p.measured && p.plays > 0) {
                out +=
                    " (the rope played by one who cuts at a random moment of the first "
                    "swing: the ball lands in a barrel in " +
                    fixed(100.0 * static_cast<double>(p.barrelPlays) / p.plays, 1) + " % of " +
                    std::to_string(p.plays) + " plays)";
                break;
            }
        if (!prizes->allMeasured)
            out += " (? has no prize rules here; the share averages the others)";
    } else {
        out += "; prizes not measured";
    }
    out += "\n";
    out += "Diamonds pay diamonds, not credits: not in the whole game's figure\n";
    return out;
}

}  // namespace game::core
