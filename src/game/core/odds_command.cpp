/*
 * Runs the odds command: it loads a machine, simulates the asked number of spins and sets the
 * sampled figures beside an exact payline sum and separately measured minigame prizes. The tally
 * feeds an optional plot first, then either one JSON object or a text report on `out`. Notices,
 * warnings and failures go to `err`, so `out` can be piped straight into a parser. The exit code
 * is 2 for a spin count below 1, 1 when the machine does not load or the plot cannot be written,
 * and 0 otherwise.
 */
#include "game/core/odds_command.h"

#include <chrono>
#include <cstdio>
#include <ostream>
#include <thread>

#include "game/core/odds_command_prizes.h"
#include "game/core/odds_plot.h"
#include "game/core/rules/exact.h"

namespace game::core {

namespace {

// Dividing one duration by another gives a plain count, here the microseconds since the clock's
// epoch, so two unseeded runs differ unless they start within the same microsecond.
uint64_t clockSeed() {
    return static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch() /
                                 std::chrono::microseconds(1));
}

// The rate covers the simulation alone, as the prize time is printed apart: 1000000 spins in 2 s
// show as 500000 per second. A run too short to time shows 0 instead of dividing by zero.
std::string elapsedLine(double seconds, long long spins, int threads,
                        const PrizeMeasurement& prizes) {
    char buffer[240];
    std::snprintf(buffer, sizeof buffer,
                  "Elapsed: %.3f s (%.0f spins per second on %d thread%s; minigame prizes %s "
                  "%.3f s)\n",
                  seconds, seconds > 0 ? spins / seconds : 0.0, threads, threads == 1 ? "" : "s",
                  prizes.fromCache ? "read from the cache in" : "measured in", prizes.seconds);
    return buffer;
}

// The star in the format takes the precision from `decimals`, so fixed(0.95, 4) gives "0.9500".
std::string fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

std::string exactLines(const ExactResult& exact, const OddsTally& tally) {
    if (!exact.value)
        return "Exact payline return: not summed over every grid: " + exact.whyNot + "\n";
    // At least 1, so a tally without spins prints zeros rather than dividing by zero.
    const double n = static_cast<double>(std::max<long long>(tally.spins, 1));
    return "Exact payline return: " + fixed(exact.value->paylineReturn, 6) +
           " bets per spin (simulated " + fixed(tally.winnings / n, 6) + "), hit frequency " +
           fixed(100 * exact.value->hitFrequency, 4) + " % (simulated " +
           fixed(100.0 * static_cast<double>(tally.winningSpins) / n, 4) + " %), summed over " +
           fixed(exact.value->grids, 0) + " grids\n";
}

Json interval(double mean, double margin) {
    return Json::array({mean - margin, mean + margin});
}

// The margin is the half-width of the interval: a mean of 0.95 with a margin of 0.02 is written as
// 0.93 to 0.97.
Json moments(const Moments& m, long long n) {
    return Json{{"mean", m.mean(n)}, {"ci95", interval(m.mean(n), m.margin(n))}};
}

// The whole report as one object; numbers as numbers, null where a figure has no value.
Json reportJson(const OddsCommandOptions& options, const MachineDefinition& def, const OddsTally& t,
                const ExactResult& exact, const PrizeMeasurement& measured, uint64_t seed,
                int threads, double seconds) {
    const MinigamePrizes& prizes = measured.prizes;
    const long long n = t.spins;
    const double spins = static_cast<double>(std::max<long long>(n, 1));
    // The tally keeps bare sums for the paylines; putting them into a Moments gives this return
    // its mean and margin by the same formulas as the whole-game parts.
    Moments payline;
    payline.sum = t.winnings;
    payline.sumOfSquares = t.sumOfSquares;
    Json icons = Json::array();
    for (std::size_t i = 0; i < t.icons.size(); ++i) {
        Json x = Json::array();
        for (long long count : t.icons[i].x) x.push_back(count);
        // Icons are numbered from 1 in the report, while the tally's index starts at 0. The share
        // is the icon's part of all payline winnings, so 30 out of 120 gives 0.25, and 0 when
        // nothing was won.
        icons.push_back({{"icon", i + 1},
                         {"x", x},
                         {"winnings", t.icons[i].winnings},
                         {"share", t.winnings > 0 ? t.icons[i].winnings / t.winnings : 0.0}});
    }
    // One name for each of the tally's win buckets, in the same order. The loop below runs by the
    // tally's size, so a bucket added there needs a name here or the index leaves the table.
    static const char* const kBuckets[] = {"0", "below1", "1to5", "5to20", "20to100", "above100"};
    Json buckets = Json::object();
    for (std::size_t k = 0; k < t.winBuckets.size(); ++k)
        buckets[kBuckets[k]] = static_cast<double>(t.winBuckets[k]) / spins;
    const WholeGameTally& w = t.wholeGame;
    const double series = static_cast<double>(std::max<long long>(w.series, 1));
    const double index = volatilityIndex(t);
    Json out;
    out["machine"] = options.levelPath;
    out["spins"] = n;
    out["seed"] = seed;
    out["threads"] = threads;
    out["icons"] = icons;
    out["totalWinnings"] = t.winnings;
    out["winningPaylines"] = t.winningPaylines;
    out["winningSpins"] = t.winningSpins;
    out["paylineReturn"] = payline.mean(n);
    out["paylineReturnCi95"] = interval(payline.mean(n), payline.margin(n));
    // Null means the exact sum was not made; `exactWhyNot` is then added with the reason, and is
    // absent otherwise.
    out["paylineReturnExact"] = exact.value ? Json(exact.value->paylineReturn) : Json();
    out["hitFrequency"] = static_cast<double>(t.winningSpins) / spins;
    out["hitFrequencyExact"] = exact.value ? Json(exact.value->hitFrequency) : Json();
    if (!exact.value) out["exactWhyNot"] = exact.whyNot;
    out["bonusFactorReturn"] = t.bonusFactorWinnings / spins;
    out["largestPayout"] = t.largestSpin;
    out["largestWin"] = t.largestWin;
    out["largestWinSpin"] = t.largestWinSpin;
    out["winDistribution"] = buckets;
    // Quarter decades of bets: [0] no win, [k] up to 10^((k - 8) / 4) bets, [25] above 10000.
    Json histogram = Json::array();
    // Entries are fractions of all spins, not counts. By the formula above, [8] ends at 1 bet and
    // [12] at 10 bets.
    for (long long count : t.winHistogram) histogram.push_back(static_cast<double>(count) / spins);
    out["winHistogram"] = histogram;
    out["volatilityIndex"] = index;
    out["volatilityClass"] = volatilityClass(index);
    out["scatterSpins"] = static_cast<double>(t.scatterSpins) / spins;
    out["minigameSpins"] = static_cast<double>(t.minigameSpins) / spins;
    out["bonusSpins"] = static_cast<double>(t.bonusSpins) / spins;
    // Minigame prizes do not grow in step with the bet, so a whole-game return holds for one stake
    // only. The stake used is written out as `wholeGameReference`.
    const ReferenceStake top = referenceStake(def);
    const MinigameShare minigames = minigameShare(def, w, &prizes, top);
    const WholeGameReturn whole = wholeGameReturn(w, minigames);
    out["wholeGameReturn"] = whole.mean;
    out["wholeGameReturnCi95"] = interval(whole.mean, whole.margin);
    out["wholeGameReference"] = {{"level", top.level}, {"bet", top.bet}};
    // What grows with the bet: the whole game but the minigames, the same at every stake.
    out["wholeGameBetProportional"] = moments(w.whole, w.spins);
    // Each row adds that stake's minigame share to the part that is the same at every stake: 0.90
    // with a share of 0.05 gives a return of 0.95.
    Json table = Json::array();
    for (const ReferenceStake& stake : tableStakes(def))
        table.push_back(
            {{"level", stake.level},
             {"bet", stake.bet},
             {"return", w.whole.mean(w.spins) + minigameShare(def, w, &prizes, stake).mean}});
    out["wholeGameAtTopBets"] = table;
    out["wholeGame"] = {
        {"paylines", moments(w.paylines, w.spins)},
        {"wildSpreads", moments(w.wildSpreads, w.spins)},
        {"bonusFactor", moments(w.bonusFactor, w.spins)},
        {"freeSpinSeries", moments(w.freeSpins, w.spins)},
        {"minigamePrizes",
         {{"mean", minigames.mean}, {"ci95", interval(minigames.mean, minigames.margin)}}}};
    Json prizeList = Json::array();
    for (const MinigamePrize& p : prizes.byEntry) {
        Json entry = {{"name", p.name}};
        // An entry that was not measured gets null for its averages, which keeps it apart from a
        // minigame that pays nothing.
        entry["meanAtReference"] = p.measured ? Json(p.mean(top.level)) : Json();
        entry["perLevelFactor"] = p.measured ? Json(p.sumFactor / p.plays) : Json();
        entry["perLevel"] = p.measured ? Json(p.sumLevel / p.plays) : Json();
        entry["plays"] = p.plays;
        if (p.name == "cut_rope" && p.plays > 0)
            entry["barrelShare"] = static_cast<double>(p.barrelPlays) / p.plays;
        prizeList.push_back(entry);
    }
    out["minigamePrizes"] = Json{{"level", top.level}, {"byEntry", prizeList}};
    // Without any series the averages are 0, and `count` tells that case apart. With 200 series
    // and 2400 spins in them the average length is 12.
    out["freeSpinSeries"] = {
        {"count", w.series},
        {"averageLength", w.series > 0 ? static_cast<double>(w.seriesSpins) / series : 0.0},
        {"averagePay", w.series > 0 ? w.seriesPay / series : 0.0},
        {"retriggered", w.series > 0 ? static_cast<double>(w.retriggeredSeries) / series : 0.0}};
    out["minigamesPerSpin"] = minigames.perSpin;
    out["miniGameAfterXSpins"] = def.machineData.reels.miniGameAfterXSpins;
    out["seconds"] = seconds;
    out["minigameSeconds"] = measured.seconds;
    out["minigamePrizesCached"] = measured.fromCache;
    out["spinsPerSecond"] = seconds > 0 ? static_cast<double>(n) / seconds : 0.0;
    return out;
}

}  // namespace

int runOddsCommand(const OddsCommandOptions& options, std::ostream& out, std::ostream& err) {
    if (options.spins < 1) {
        err << "--odds needs a number of spins of at least 1\n";
        return 2;
    }
    const auto load = loadDefinition(machineFolder(options.resources, options.levelPath));
    for (const std::string& notice : load.notices) err << notice << "\n";
    for (const std::string& line : load.log) err << line << "\n";
    if (!load.ready()) return 1;

    // A given seed is used as it is, even 0; the clock steps in only when none was given.
    const uint64_t seed = options.seed.value_or(clockSeed());
    // hardware_concurrency may return 0 when the number is unknown, hence the floor of 1.
    const int asked = options.threads > 0
                          ? options.threads
                          : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // This count serves the warning and the report; the simulation and the prize measurement are
    // passed the number asked for.
    const int threads = oddsWorkers(options.spins, asked);
    if (options.threads > 0 && threads != options.threads)
        err << "--threads " << options.threads << ": " << threads << " thread"
            << (threads == 1 ? "" : "s") << " used (at most " << kMaxOddsThreads
            << ", and no more than there are blocks of spins to share)\n";

    // Only the simulation lies between the two clock readings. The steady clock cannot jump when
    // the system time is changed.
    const auto start = std::chrono::steady_clock::now();
    std::vector<OddsTracePoint> trace;
    // The trace is collected only when a plot was asked for; otherwise the simulation gets a null
    // pointer.
    const OddsTally tally = simulateInBlocks(load.definition, options.spins, seed, asked, false,
                                             true, options.plot.empty() ? nullptr : &trace);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const MachineRules rules(load.definition);
    const ExactResult exact = exactPaylines(rules);
    const PrizeMeasurement measured =
        measureOrReadPrizes(load.definition, machineFolder(options.resources, options.levelPath),
                            asked, options.cacheDir);
    const MinigamePrizes& prizes = measured.prizes;
    // The plot is written before any report, so a failure here ends the command with nothing on
    // `out`.
    if (!options.plot.empty()) {
        OddsPlot plot;
        plot.machine = options.levelPath;
        plot.spins = tally.spins;
        plot.seed = seed;
        plot.winHistogram = tally.winHistogram;
        plot.trace = std::move(trace);
        plot.stake = referenceStake(load.definition);
        const MinigameShare share =
            minigameShare(load.definition, tally.wholeGame, &prizes, plot.stake);
        // Turns the mean prize into bets at the reference stake: a prize of 500 at a bet of 250 is
        // 2 bets, and with a minigame every 100 spins that makes 0.02 bets per spin. Both figures
        // stay 0 when the prizes were not measured, and the periodic one also when `every` is 0,
        // which would otherwise be a divisor.
        const double perMinigame = prizes.mean(plot.stake.level) / plot.stake.bet;
        const int every = load.definition.machineData.reels.miniGameAfterXSpins;
        plot.betsPerMinigame = share.measured ? perMinigame : 0;
        plot.periodicBets = share.measured && every > 0 ? perMinigame / every : 0;
        std::string error;
        if (!writeOddsPlot(plot, options.resources, options.plot, error)) {
            err << "--plot: " << error << "\n";
            return 1;
        }
    }
    // Returns before the text report, so the output stays a single JSON document.
    if (options.json) {
        out << reportJson(options, load.definition, tally, exact, measured, seed, threads,
                          elapsed.count())
                   .dump(2)
            << "\n";
        return 0;
    }
    out << "Odds simulation of machine " << options.levelPath << ": " << options.spins
        << " spins, seed " << seed << "\n";
    out << oddsReport(tally) << "\n";
    out << designerFigures(load.definition, tally);
    out << designerDetails(tally, seed);
    out << exactLines(exact, tally);
    out << wholeGameFigures(load.definition, tally.wholeGame, &prizes);
    out << elapsedLine(elapsed.count(), options.spins, threads, measured);
    return 0;
}

}  // namespace game::core
