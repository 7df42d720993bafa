/*
 * Checks the computed payline return and hit frequency against a sum done by hand and against a
 * long seeded simulation, and checks that machines whose grid changes after the draw are refused.
 * A machine is written out as JSON files, loaded into a definition and wrapped in rules, from
 * which the exact figures are worked out. The result holds either a value or the reason why there
 * is none, so the tests look at the value before they use it.
 */
#include "game/core/rules/exact.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/core/rules/odds.h"
#include "support/tiny_machine.h"

namespace {

using game::core::Json;

// One row of three columns, A (weight 3) and B (weight 2) in every column: a cell is A with
// (3 - 1/2) / 4 = 0.625 and B with 0.375. A x3 pays 10 bets, B x3 pays 4; with forced rows the
// combination A A B comes at the given rate and pays nothing.
game::core::MachineDefinition smallMachine(double forced) {
    core_test::MachineFolder folder;
    const Json reels = core_test::oneRowReelData(
        3, {{{"odds", 3}, {"special", ""}}, {{"odds", 2}, {"special", ""}}});
    folder.write("reeldata.json", reels);
    // Row i of the win amounts belongs to icon i + 1 and the position is the run length, so {0, 0,
    // 10} pays 10 only for three As.
    folder.write("winningcombos.json", Json{{"paylines", {{1, 2, 3}}},
                                            {"paylineColors", {"red"}},
                                            {"winAmounts", {{0, 0, 10}, {0, 0, 4}}}});
    folder.write("odds.json",
                 Json{{"forcedResultPercentage", forced}, {"forcedCombos", {{1, 1, 2}}}});
    folder.write("machinedata.json",
                 Json{{"reels", {{"scatterIconsNeeded", 3}}}, {"betAmounts", {{"values", {5}}}}});
    auto load = game::core::loadDefinition(folder.path());
    // An EXPECT, since a gtest ASSERT returns without a value and cannot stand in a function that
    // returns one.
    EXPECT_TRUE(load.ready());
    return load.definition;
}

TEST(Exact, MatchesTheHandSumAndALongSimulation) {
    for (const double forced : {0.0, 0.3}) {
        const auto def = smallMachine(forced);
        const game::core::MachineRules rules(def);
        const auto exact = game::core::exactPaylines(rules);
        ASSERT_TRUE(exact.value) << exact.whyNot;
        // The chances of A x3 and B x3 are about 0.2441 and 0.0527. Unforced, the return is 10 *
        // 0.2441 + 4 * 0.0527 = 2.652 and the hit frequency 0.2969; forced rows pay nothing, so a
        // rate of 0.3 scales both by 0.7.
        const double a = 0.625 * 0.625 * 0.625, b = 0.375 * 0.375 * 0.375;
        EXPECT_NEAR(exact.value->paylineReturn, (1 - forced) * (10 * a + 4 * b), 1e-12);
        EXPECT_NEAR(exact.value->hitFrequency, (1 - forced) * (a + b), 1e-12);

        const long long spins = 200000;
        const auto tally = game::core::simulateInBlocks(def, spins, 17, 4);
        const double n = static_cast<double>(spins);
        const double mean = tally.winnings / n;
        const double sd = std::sqrt(tally.sumOfSquares / n - mean * mean);
        // Allows 1.3 times the half width of a 95% interval, about 2.55 standard errors. The seed
        // is fixed, so the outcome does not vary from run to run.
        EXPECT_NEAR(mean, exact.value->paylineReturn, 1.96 * 1.3 * sd / std::sqrt(n));
        const double hits = static_cast<double>(tally.winningSpins) / n;
        const double p = exact.value->hitFrequency;
        // The same margin with the binomial error: for p = 0.2969 it is about 0.0026.
        EXPECT_NEAR(hits, p, 1.96 * 1.3 * std::sqrt(p * (1 - p) / n));
    }
}

TEST(Exact, NotWhereTheGridChangesAfterTheDraw) {
    const auto load = game::core::loadDefinition(core_test::shippedMachine());
    ASSERT_TRUE(load.ready());
    const auto exact = game::core::exactPaylines(game::core::MachineRules(load.definition));
    EXPECT_FALSE(exact.value);
    EXPECT_THAT(exact.whyNot, ::testing::HasSubstr("wild spread"));

    Json reels = core_test::tinyReelData();
    // The wild spread has to go first, so that the tall icon is the reason left to report.
    reels["reelIcons"][5]["special"] = "";  // no wild spread
    reels["reelIcons"][4]["rowsTall"] = 2;
    const auto tall = core_test::loadTiny(reels).definition;
    EXPECT_THAT(game::core::exactPaylines(game::core::MachineRules(tall)).whyNot,
                ::testing::HasSubstr("taller than a cell"));
}

}  // namespace
