/*
 * Checks the odds simulation through its text report, its tally and its histogram bins. Most tests
 * build a tiny machine, run a seeded simulation and compare the report line by line or by
 * substring. Others replay a seed through the lower-level calls, or through blocks on several
 * threads, and expect the same text. The seed and the number of spins fix each result, so a change
 * in the order of random draws can change the counts.
 */
#include "game/core/rules/odds.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "game/utilities/number_format.h"
#include "support/tiny_machine.h"

namespace {

using game::core::Json;
using ::testing::HasSubstr;

// A final newline adds no empty entry, so back() is the last printed line.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// A null payTable keeps the tiny machine's own win amounts.
game::core::MachineDefinition forcedMachine(Json combos, Json payTable = nullptr) {
    Json winning = core_test::tinyWinningCombos();
    if (!payTable.is_null()) winning["winAmounts"] = payTable;
    // The percentage is a fraction: 1 forces every row, so the reports can be worked out by hand.
    const Json odds = {{"forcedResultPercentage", 1}, {"forcedCombos", combos}};
    return core_test::loadTiny(core_test::tinyReelData(), winning, odds).definition;
}

TEST(Odds, ReportsOnlyForcedCombinationsWhenEveryRowIsForced) {
    // Every row is A x5: three paylines pay 100 each on every spin.
    const auto def = forcedMachine({{1, 1, 1, 1, 1}});
    engine::Random random(1);
    const auto report = lines(game::core::runOddsSimulation(def, random, false));
    // One line for each of the nine icons, then four totals.
    ASSERT_EQ(report.size(), 9u + 4u);
    // 100000 spins x 3 paylines = 300000 runs of five, and 300000 x 100 = 30000000. The percentage
    // is taken over spins, not paylines, so it can pass 100.
    EXPECT_EQ(report[0],
              "Icon 1\tx1: 0 (0%)\tx2: 0 (0%)\tx3: 0 (0%)\tx4: 0 (0%)\tx5: 300000 (300%)"
              "\twinnings: 30000000");
    EXPECT_EQ(report[1],
              "Icon 2\tx1: 0 (0%)\tx2: 0 (0%)\tx3: 0 (0%)\tx4: 0 (0%)\tx5: 0 (0%)\twinnings: 0");
    EXPECT_EQ(report[9], "Total Spins: 100000");
    EXPECT_EQ(report[10], "Total Winnings: 30000000 (300 per spin)");
    EXPECT_EQ(report[11], "Total Winning Paylines: 300000 (3 per win)");
    EXPECT_EQ(report[12], "Total Winning Spins: 100000 (100%)");
}

TEST(Odds, CountsSpecialIconsByTheirFirstKindAndRunsUpToFive) {
    // Rows 7 8 1 2 3: three scatters and three bonus icons per spin, nothing pays.
    const auto def = forcedMachine({{7, 8, 1, 2, 3}});
    engine::Random random(2);
    const auto report = lines(game::core::runOddsSimulation(def, random, false, 2000));
    EXPECT_THAT(report[6], HasSubstr("Icon 7\tx1: 0 (0%)\tx2: 0 (0%)\tx3: 2000 (100%)\t"));
    EXPECT_THAT(report[7], HasSubstr("Icon 8\tx1: 0 (0%)\tx2: 0 (0%)\tx3: 2000 (100%)\t"));
    // Icon 3 pays a run of 1, which the counters of icon 3 show.
    EXPECT_THAT(report[2], HasSubstr("Icon 3\tx1: 0 (0%)"));
    EXPECT_EQ(report.back(), "Total Winning Spins: 0 (0%)");
    // The average divides by the winning spins; with none it is 0 / 0, which prints as nan.
    EXPECT_EQ(report[report.size() - 2], "Total Winning Paylines: 0 (nan per win)");
    EXPECT_EQ(report[report.size() - 3], "Total Winnings: 0 (0 per spin)");
}

TEST(Odds, PercentagesAreCountsOverTheSpins) {
    const auto def = core_test::loadTiny().definition;
    engine::Random random(3);
    const auto report = game::core::runOddsSimulation(def, random, false, 1000);
    EXPECT_THAT(report, HasSubstr("Total Spins: 1000\n"));
    // A run of 3 Bs on 1000 spins: the count and count / 10 %.
    const game::core::MachineRules rules(def);
    game::core::SymbolSelector selector(def);
    game::core::OddsTally tally(def.iconCount());
    // The same seed on a fresh selector repeats the draws behind the report.
    engine::Random again(3);
    game::core::simulateSpins(rules, selector, again, 1000, false, tally);
    // Both indexes start at zero: icons[1] is icon 2 and x[2] a run of 3.
    const long long b3 = tally.icons[1].x[2];
    EXPECT_THAT(report, HasSubstr("x3: " + std::to_string(b3) + " (" +
                                  game::utility::numberText(b3 / 10.0) + "%)"));
    EXPECT_EQ(report, game::core::oddsReport(tally));
}

TEST(Odds, SameSeedSameReportWhateverTheThreads) {
    const auto load = game::core::loadDefinition(core_test::shippedMachine());
    ASSERT_TRUE(load.ready());
    const auto& def = load.definition;
    auto full = [&](int threads, uint64_t seed) {
        const auto tally = game::core::simulateInBlocks(def, 30000, seed, threads);
        return game::core::oddsReport(tally) + game::core::designerFigures(def, tally);
    };
    const std::string one = full(1, 42);
    EXPECT_EQ(full(2, 42), one);
    EXPECT_EQ(full(8, 42), one);
    // Another seed must change the text, or the equalities above would prove nothing.
    EXPECT_NE(full(1, 43), one);
}

TEST(Odds, LeavesTheMachineAsItWas) {
    auto def = core_test::loadTiny().definition;
    // Copies taken before the run, to compare with afterwards.
    const Json reels = def.reelData.raw, combos = def.winningCombos.raw, odds = def.oddsData.raw;
    const auto derived = def.derived;
    engine::Random random(4);
    game::core::runOddsSimulation(def, random, true, 5000);
    EXPECT_EQ(def.reelData.raw, reels);
    EXPECT_EQ(def.winningCombos.raw, combos);
    EXPECT_EQ(def.oddsData.raw, odds);
    EXPECT_EQ(def.derived.minComboForPayout, derived.minComboForPayout);
    EXPECT_EQ(def.derived.maxWin, derived.maxWin);
    EXPECT_EQ(def.icon(4).special->multiplier, std::optional<double>(2));
}

// The chart's bins: quarter decades of bets, the upper edge included.
TEST(Odds, WinHistogramBinsAreQuarterDecades) {
    // Bin 0 takes zero and less, bin 25 everything above 10000. Between them the upper edge of bin
    // n is 10^((n - 8) / 4): bin 6 ends near 0.316, so 0.3 falls in it and 0.32 in bin 7.
    const std::pair<double, int> cases[] = {{0, 0},      {-1, 0},     {0.001, 1}, {0.2, 6},
                                            {0.3, 6},    {0.32, 7},   {1, 8},     {1.01, 9},
                                            {10000, 24}, {10001, 25}, {1e9, 25}};
    for (const auto& [bets, bin] : cases) EXPECT_EQ(game::core::winHistogramBin(bets), bin) << bets;
    EXPECT_DOUBLE_EQ(game::core::winHistogramEdge(8), 1);
    EXPECT_DOUBLE_EQ(game::core::winHistogramEdge(24), 10000);
}

}  // namespace
