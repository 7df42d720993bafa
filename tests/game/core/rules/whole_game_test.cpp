#include "game/core/rules/whole_game.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "game/core/rules/odds.h"
#include "game/minigames/select_card/cards.h"
#include "game/minigames/vertical_wheel/strip.h"
#include "support/tiny_machine.h"

namespace {

using game::core::Json;
using ::testing::HasSubstr;

// One row, one payline, two icons, every row forced: half the spins are A x5 (10 bets), the
// other half three scatters, which win one free spin. A free spin is again A x5 or a scatter
// row that wins one more, so every series pays one A x5 (10 bets) and lasts two spins on
// average, and half the series retrigger. Per paid spin: 5 bets from the paylines and about 5
// from the series, 10 in all (a little less: play caps a series' retriggers).
game::core::MachineDefinition handMachine() {
    core_test::MachineFolder folder;
    const Json reels = core_test::oneRowReelData(
        5, {{{"odds", 5}, {"special", ""}},
            {{"odds", 5}, {"special", {{"scatter", true}, {"showIcon", true}}}}});
    folder.write("reeldata.json", reels);
    folder.write("winningcombos.json", Json{{"paylines", {{1, 2, 3, 4, 5}}},
                                            {"paylineColors", {"red"}},
                                            {"winAmounts", {{0, 0, 0, 0, 10}, {0, 0, 0, 0, 0}}}});
    folder.write("odds.json", Json{{"forcedResultPercentage", 1},
                                   {"forcedCombos", {{1, 1, 1, 1, 1}, {2, 2, 2, 1, 1}}}});
    folder.write("machinedata.json",
                 Json{{"reels", {{"scatterIconsNeeded", 3}, {"freeSpinsFromScatters", 1}}},
                      {"betAmounts", {{"values", {5, 10}}, {"levelsNeededToNextBet", 5}}}});
    auto load = game::core::loadDefinition(folder.path());
    EXPECT_TRUE(load.ready());
    return load.definition;
}

TEST(WholeGame, ReturnOfAMachineWorkedOutByHand) {
    const auto def = handMachine();
    const long long spins = 40000;
    const auto tally = game::core::simulateInBlocks(def, spins, 5, 2, false, true);
    const game::core::WholeGameTally& w = tally.wholeGame;
    ASSERT_EQ(w.spins, spins);
    auto within = [&](const game::core::Moments& m, double expected, const char* what) {
        // The interval of the mean, widened a little so the test fails on a fault, not on luck.
        EXPECT_NEAR(m.mean(spins), expected, 1.3 * m.margin(spins) + 1e-12) << what;
    };
    within(w.paylines, 5, "paylines");
    // A series reaches the cap of ten retriggers with chance 2^-11 and then pays nothing.
    const double capped = 1.0 / 2048;
    within(w.freeSpins, 5 * (1 - capped), "free spins");
    within(w.whole, 5 + 5 * (1 - capped), "whole");
    EXPECT_EQ(w.wildSpreads.sum, 0);
    EXPECT_EQ(w.bonusFactor.sum, 0);
    // Every series pays one A x5, but for the few (1 in 2^11) that reach play's cap of ten
    // retriggers: their last scatter wins nothing and they end on it, unpaid. The length is
    // geometric with mean 2; half retrigger.
    ASSERT_GT(w.series, 0);
    EXPECT_DOUBLE_EQ(w.seriesPay, 10.0 * static_cast<double>(w.series - w.cappedSeries));
    EXPECT_GT(w.cappedSeries, 0);
    EXPECT_LT(w.cappedSeries, w.series / 500);
    EXPECT_NEAR(static_cast<double>(w.seriesSpins) / w.series, 2, 0.05);
    EXPECT_NEAR(static_cast<double>(w.retriggeredSeries) / w.series, 0.5, 0.02);
    EXPECT_NEAR(static_cast<double>(w.series) / spins, 0.5, 0.02);

    // The paid spins' own figures are the same with or without the whole game measured.
    const auto plain = game::core::simulateInBlocks(def, spins, 5, 2, false, false);
    EXPECT_EQ(game::core::oddsReport(plain), game::core::oddsReport(tally));
    EXPECT_EQ(plain.wholeGame.spins, 0);

    const std::string text = game::core::wholeGameFigures(def, w);
    EXPECT_THAT(text, HasSubstr("Whole game per paid spin at level 1 and a bet of 10 "));
    char pay[64];
    std::snprintf(pay, sizeof pay, "average pay %.2f bets", w.seriesPay / w.series);
    EXPECT_THAT(text, HasSubstr(pay));
    EXPECT_THAT(text, HasSubstr("reached the cap of 10 retriggers"));
}

TEST(WholeGame, SameSeedSameFiguresWhateverTheThreads) {
    const auto load = game::core::loadDefinition(core_test::shippedMachine());
    ASSERT_TRUE(load.ready());
    auto figures = [&](int threads) {
        const auto t =
            game::core::simulateInBlocks(load.definition, 20000, 3, threads, false, true);
        return game::core::wholeGameFigures(load.definition, t.wholeGame);
    };
    const std::string one = figures(1);
    EXPECT_EQ(figures(4), one);
    EXPECT_THAT(one, HasSubstr("wild spreads: "));
}

}  // namespace

namespace {

// The minigames' share. A prize is measured once at factor 1 and scaled: the chests pay
// level x 25 x (3..10), 487.5 credits a level on average; pick-a-card and the wheel pay their
// level factor's multiple of the same draws at factor 1; the rope pays a barrel's 250 x k x L
// or the level x 100. The periodic minigame comes every N paid spins.
TEST(WholeGame, MinigamePrizesFromTheMinigamesOwnRules) {
    const auto load = game::core::loadDefinition(core_test::shippedMachine());
    ASSERT_TRUE(load.ready());
    auto def = load.definition;
    for (int seed : {3, 4}) {
        engine::Random one(seed), three(seed);
        EXPECT_DOUBLE_EQ(game::minigames::select_card::playPrize(3, three),
                         3 * game::minigames::select_card::playPrize(1, one));
        EXPECT_DOUBLE_EQ(game::minigames::vertical_wheel::playPrize(3, three),
                         3 * game::minigames::vertical_wheel::playPrize(1, one));
    }

    const auto prizes = game::core::measureMinigamePrizes(def, 9, 4000, 40, 3);
    ASSERT_EQ(prizes.byEntry.size(), def.machineData.minigames.size());
    EXPECT_TRUE(prizes.allMeasured);
    for (const auto& p : prizes.byEntry) {
        EXPECT_TRUE(p.measured) << p.name;
        if (p.name == "pharaoh_chest") {
            EXPECT_NEAR(p.mean(1), 487.5, p.margin(1) * 1.3);
            EXPECT_DOUBLE_EQ(p.mean(12), 12 * p.mean(1));
        }
        if (p.name == "vertical_wheel") {
            EXPECT_GT(p.mean(1), 3 * 100);  // level factor 3, wedges 100 to 3000
            EXPECT_LT(p.mean(1), 3 * 3000);
            EXPECT_DOUBLE_EQ(p.mean(6), 2 * p.mean(1));  // factor 6 at levels 6 to 10
            EXPECT_DOUBLE_EQ(p.mean(10), p.mean(6));
        }
        if (p.name == "select_card") {
            EXPECT_GT(p.mean(1), 3 * 25 * 3);  // the first card always pays
        }
        if (p.name == "cut_rope") {
            ASSERT_EQ(p.plays, 40);
            // Every play pays a barrel (750 to 3750 at level 1) or a miss (100): the mean lies
            // between, split by how often the ball lands in a barrel.
            const double barrels = static_cast<double>(p.barrelPlays) / p.plays;
            EXPECT_GT(barrels, 0);
            EXPECT_GE(p.mean(1), barrels * 750 + (1 - barrels) * 100);
            EXPECT_LE(p.mean(1), barrels * 3750 + (1 - barrels) * 100);
            EXPECT_DOUBLE_EQ(p.sumLevel, 100.0 * static_cast<double>(p.plays - p.barrelPlays));
        }
    }
    // The same figures on any number of threads.
    const auto alone = game::core::measureMinigamePrizes(def, 9, 4000, 40, 1);
    for (std::size_t i = 0; i < prizes.byEntry.size(); ++i)
        EXPECT_DOUBLE_EQ(alone.byEntry[i].mean(7), prizes.byEntry[i].mean(7));

    game::core::WholeGameTally tally;
    tally.spins = 1000;
    tally.seriesSpins = 100;
    tally.minigamesOwed = 20;
    def.machineData.reels.miniGameAfterXSpins = 11;
    const auto share = game::core::minigameShare(def, tally, &prizes, {20, 5000});
    EXPECT_DOUBLE_EQ(share.perSpin, 0.02 + 1.0 / 11);
    EXPECT_DOUBLE_EQ(share.mean, share.perSpin * prizes.mean(20) / 5000);
    def.machineData.reels.miniGameAfterXSpins = 0;
    EXPECT_DOUBLE_EQ(game::core::minigameShare(def, tally, nullptr, {1, 5}).perSpin, 0.02);
}

// The whole game is stated at the ladder's top bet and the first level that opens it; the
// table walks the levels that open a rung and the levels before them, then two higher ones.
TEST(WholeGame, ReferenceStakeIsTheTopBetWhereItOpens) {
    const auto load = game::core::loadDefinition(core_test::shippedMachine());
    ASSERT_TRUE(load.ready());
    auto def = load.definition;
    def.machineData.betValues = {5, 10, 25, 50, 100, 250, 500, 1000, 2500, 5000};
    def.machineData.levelsNeededToNextBet = 5;
    const auto top = game::core::referenceStake(def);
    EXPECT_EQ(top.level, 20);
    EXPECT_EQ(top.bet, 5000);
    std::vector<std::pair<int, double>> table;
    for (const auto& s : game::core::tableStakes(def)) table.emplace_back(s.level, s.bet);
    EXPECT_EQ(table, (std::vector<std::pair<int, double>>{{1, 250},
                                                          {4, 250},
                                                          {5, 500},
                                                          {9, 500},
                                                          {10, 1000},
                                                          {14, 1000},
                                                          {15, 2500},
                                                          {19, 2500},
                                                          {20, 5000},
                                                          {40, 5000},
                                                          {100, 5000}}));
    def.machineData.betValues = {1, 2, 3};  // six rungs are always open
    EXPECT_EQ(game::core::referenceStake(def).level, 1);
    EXPECT_EQ(game::core::referenceStake(def).bet, 3);
}

}  // namespace
