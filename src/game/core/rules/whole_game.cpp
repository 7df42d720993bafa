#include "game/core/rules/whole_game.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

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

double Moments::margin(long long n) const {
    if (n < 2) return 0;
    const double count = static_cast<double>(n);
    const double mean = sum / count;
    const double variance = std::max(0.0, (sumOfSquares - count * mean * mean) / (count - 1));
    return 1.96 * std::sqrt(variance / count);
}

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
    longSeries += other.longSeries;
    seriesPay += other.seriesPay;
    minigamesOwed += other.minigamesOwed;
}

void countWholeGame(const MachineRules& rules, SymbolSelector& selector,
                    engine::Random& seriesRandom, const SpinOutcome& paid, WholeGameTally& tally) {
    // The paylines as the reels landed: the orbs' wilds are what the spread adds. Diamonds that
    // pay change no payline, so the landed grid walks as the grid before the first orb.
    const double withOrbs = paid.paylinePay;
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
        DeveloperSwitches none;
        ResultGrid grid;
        VisibleGrid visible;
        SpinOutcome free;
        const SpinStake stake{1, false};
        double left = paid.freeSpinsWon;
        long long played = 0;
        bool retriggered = false;
        while (left > 0 && played < kMaxSeriesSpins) {
            selector.drawGrid(seriesRandom, none, false, grid);
            rules.restingGrid(grid, visible);
            rules.resolveSpin(visible, seriesRandom, stake, free);
            // The free spin's win with its bonus factor joins the pot, in bets of the paid spin.
            series += free.totalSpinWinnings;
            tally.minigamesOwed += free.minigame;
            if (free.freeSpinsWon > 0) {
                left += free.freeSpinsWon;
                retriggered = true;
            }
            left -= 1;
            ++played;
        }
        tally.seriesSpins += played;
        tally.retriggeredSeries += retriggered;
        tally.longSeries += left > 0;
        tally.seriesPay += series;
    }

    ++tally.spins;
    tally.paylines.add(landed);
    tally.wildSpreads.add(withOrbs - landed);
    tally.bonusFactor.add(bonus);
    tally.freeSpins.add(series);
    tally.whole.add(withOrbs + bonus + series);
}

std::string wholeGameFigures(const MachineDefinition& def, const WholeGameTally& t) {
    const long long n = t.spins;
    std::string out;
    out += "Whole game per paid spin: " + withInterval(t.whole, n) + "\n";
    out += "  paylines as landed: " + withInterval(t.paylines, n) + "\n";
    out += "  wild spreads: " + withInterval(t.wildSpreads, n) + "\n";
    out += "  bonus factor: " + withInterval(t.bonusFactor, n) + "\n";
    out += "  free-spin series: " + withInterval(t.freeSpins, n) + "\n";
    const double series = static_cast<double>(t.series);
    if (t.series > 0) {
        out += "Free-spin series: " + std::to_string(t.series) + ", average length " +
               fixed(static_cast<double>(t.seriesSpins) / series, 2) + " spins, average pay " +
               fixed(t.seriesPay / series, 2) + " bets, retriggered in " +
               fixed(100.0 * static_cast<double>(t.retriggeredSeries) / series, 2) + " %";
        if (t.longSeries > 0)
            out += ", " + std::to_string(t.longSeries) + " stopped at " +
                   std::to_string(kMaxSeriesSpins) + " spins";
        out += "\n";
    } else {
        out += "Free-spin series: none won\n";
    }
    const int every = def.machineData.reels.miniGameAfterXSpins;
    out += "Minigames owed by minigame icons: " +
           fixed(n > 0 ? 1000.0 * static_cast<double>(t.minigamesOwed) / n : 0, 2) +
           " per 1000 paid spins";
    if (every > 1)
        out += ", and one every " + std::to_string(every - 1) + " spins after the first " +
               std::to_string(every);
    out += " (prizes not in the whole game's figure)\n";
    out += "Diamonds pay diamonds, not credits: not in the whole game's figure\n";
    return out;
}

}  // namespace game::core
