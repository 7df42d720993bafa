/*
 * Draws many grids from a SymbolSelector and checks them against exact values or expected
 * frequencies. Each test edits the tiny machine's JSON, loads it into a definition and builds a
 * selector on that, because weights, caps and forced combos are all read from the definition.
 * Random generators have fixed seeds, so the statistical checks repeat exactly. Rows, columns and
 * icons count from 1, while the JSON arrays and expected vectors count from 0. The developer
 * switches are passed into each draw and come back changed.
 */
#include "game/core/rules/selection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "support/tiny_machine.h"

namespace {

using game::core::DeveloperSwitches;
using game::core::Json;
using game::core::ResultGrid;
using game::core::SymbolSelector;

// The tiny machine with every column limited to the icons 1 .. maxReel and forced combos made
// of icon 9, which no column can draw, so a forced row is recognisable.
game::core::MachineDefinition machine(double forced, int maxReel = 3,
                                      Json combos = {{9, 9, 9, 9, 9}, {9, 8, 9, 8, 9}}) {
    Json reels = core_test::tinyReelData();
    for (auto& column : reels["reelData"]) column["maxReelNumber"] = maxReel;
    // The default combos agree on 9 in column 1 and differ in column 2 (9 or 8), so column 1 tells
    // that a row was forced and column 2 tells by which combo.
    Json odds = {{"forcedResultPercentage", forced}, {"forcedCombos", combos}};
    auto load = core_test::loadTiny(reels, core_test::tinyWinningCombos(), odds);
    EXPECT_TRUE(load.ready());
    return load.definition;
}

// Holds only while each forced combo starts with 9 and column 1 is capped below 9. The minigame
// switch also puts a 9 in column 1, so its own row would pass for a forced one.
bool isForcedRow(const ResultGrid& grid, int row) {
    return grid.at(row, 1) == 9;
}

TEST(Selection, WeightedDrawGivesUpOneUnitOfTheLastShuffledIcon) {
    // Icons in column 1 with these weights: T = sum, r from 1 to T - 1, so each weighted icon's
    // share is (w - 1/n) / (T - 1) for the n icons that have a weight (5, 3, 2: (w - 1/3) / 9).
    // Large weights take the searching path instead of the unit table.
    for (const std::vector<int>& weights :
         {std::vector<int>{5, 3, 2}, {5, 0, 3, 2}, {1, 1}, {50000, 30000, 20000}}) {
        // For weights 5, 3, 2 the sum is 10 and n is 3, giving shares of 0.519, 0.296 and 0.185. A
        // plain w / T would give 0.5 for the first, which the tolerance of 0.005 can tell apart
        // over 180000 draws.
        Json reels = core_test::tinyReelData();
        for (std::size_t i = 0; i < weights.size(); ++i) reels["reelIcons"][i]["odds"] = weights[i];
        // Caps the column at the icons given a weight here, so the tiny machine's remaining icons
        // cannot take a share of the draws.
        reels["reelData"][0]["maxReelNumber"] = weights.size();
        const auto load = core_test::loadTiny(reels);
        SymbolSelector selector(load.definition);
        engine::Random random(7);
        std::map<int, int> seen;
        const int draws = 180000;
        for (int i = 0; i < draws; ++i) ++seen[selector.weightedIcon(1, random)];
        double total = 0, weighted = 0;
        for (int w : weights) {
            total += w;
            // Adds 1 for each positive weight. This is n, kept as a double so that 1 / weighted
            // below is not an integer division.
            weighted += w > 0;
        }
        for (std::size_t i = 0; i < weights.size(); ++i) {
            const double expected = weights[i] > 0 ? (weights[i] - 1 / weighted) / (total - 1) : 0;
            // Indexing the map yields 0 for an icon that was never drawn, which is what a weight
            // of 0 expects.
            EXPECT_NEAR(seen[int(i) + 1] / double(draws), expected, 0.005)
                << "icon " << i + 1 << " of " << ::testing::PrintToString(weights);
        }
    }
}

TEST(Selection, ForcedFractionZeroNeverAndOneAlwaysForces) {
    engine::Random random(11);
    for (double fraction : {0.0, 1.0}) {
        const auto def = machine(fraction);
        SymbolSelector selector(def);
        DeveloperSwitches flags;
        int forcedRows = 0;
        std::map<int, int> comboSeen;
        for (int spin = 0; spin < 2000; ++spin) {
            const ResultGrid grid = selector.getReelColumns(random, flags, false);
            // The size is asserted before any cell is read, since the loops below index three rows
            // and five columns.
            ASSERT_EQ(grid.rows(), 3);
            ASSERT_EQ(grid.columns(), 5);
            for (int row = 1; row <= 3; ++row) {
                if (!isForcedRow(grid, row)) continue;
                ++forcedRows;
                ++comboSeen[grid.at(row, 2)];
            }
        }
        // 2000 spins of 3 rows make 6000 rows, and at fraction 1 not one may be left to the
        // weights.
        EXPECT_EQ(forcedRows, fraction == 0 ? 0 : 6000) << fraction;
        if (fraction == 1) {  // both combos, chosen uniformly
            EXPECT_NEAR(comboSeen[9] / 6000.0, 0.5, 0.03);
            EXPECT_NEAR(comboSeen[8] / 6000.0, 0.5, 0.03);
        }
    }
}

TEST(Selection, ColumnsNeverDrawAboveTheirMaxReelNumber) {
    // At 0.3 both kinds of row occur, so the cap is tested on drawn rows while forced ones are
    // mixed in.
    const auto def = machine(0.3);
    SymbolSelector selector(def);
    engine::Random random(3);
    DeveloperSwitches flags;
    std::set<int> drawn;
    for (int spin = 0; spin < 3000; ++spin) {
        const ResultGrid grid = selector.getReelColumns(random, flags, false);
        for (int row = 1; row <= 3; ++row) {
            if (isForcedRow(grid, row)) continue;  // forced rows ignore the cap
            for (int column = 1; column <= 5; ++column) drawn.insert(grid.at(row, column));
        }
        for (int column = 1; column <= 5; ++column) {
            const int filler = selector.fillerIcon(column, random);
            EXPECT_TRUE(filler >= 1 && filler <= 3) << filler;
        }
    }
    // Set equality checks both directions: nothing outside 1 to 3 was drawn, and each of the three
    // did turn up.
    EXPECT_EQ(drawn, (std::set<int>{1, 2, 3}));
}

TEST(Selection, AtMostOneWildSpreadPerGridUnlessForced) {
    // Icon 6, the wild spread, outweighs everything: every later spread becomes icon 1.
    Json reels = core_test::tinyReelData();
    // Index 5 is icon 6, as the array counts from 0.
    reels["reelIcons"][5]["odds"] = 5000;
    Json odds = {{"forcedResultPercentage", 0}, {"forcedCombos", {{6, 6, 6, 6, 6}}}};
    auto load = core_test::loadTiny(reels, core_test::tinyWinningCombos(), odds);
    SymbolSelector selector(load.definition);
    engine::Random random(5);
    DeveloperSwitches flags;
    for (int spin = 0; spin < 500; ++spin) {
        const ResultGrid grid = selector.getReelColumns(random, flags, false);
        int spreads = 0, ones = 0;
        for (int row = 1; row <= 3; ++row)
            for (int column = 1; column <= 5; ++column) {
                spreads += grid.at(row, column) == 6;
                ones += grid.at(row, column) == 1;
            }
        ASSERT_EQ(spreads, 1);
        // Of 15 cells one is the spread and at least 10 are replaced spreads, so at most 4 come
        // from the other icons' draws.
        ASSERT_GE(ones, 10);
    }
    odds["forcedResultPercentage"] = 1;
    load = core_test::loadTiny(reels, core_test::tinyWinningCombos(), odds);
    // A new selector is built on the reloaded definition; the earlier one is not used once load
    // has been replaced.
    SymbolSelector forced(load.definition);
    const ResultGrid grid = forced.getReelColumns(random, flags, false);
    EXPECT_THAT(grid.row(1), ::testing::Each(6));  // a forced row ignores the limit
}

struct SwitchCase {
    const char* name;
    // A pointer to member lets one test body set and read back whichever switch the case names.
    bool DeveloperSwitches::*flag;
    int row;
    std::vector<int> expected;  // 0: drawn by weight (1 .. 3 here)
};

class DeveloperSwitch : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(DeveloperSwitch, FillsItsRowOnceAndKeepsForcedRowsAway) {
    const SwitchCase& c = GetParam();
    const auto def = machine(1.0);  // every row would be forced without the switch
    SymbolSelector selector(def);
    engine::Random random(21);
    DeveloperSwitches flags;
    // The selector clears the switch in this same object while drawing, so flags must be one
    // variable kept across both spins.
    flags.*c.flag = true;
    const ResultGrid grid = selector.getReelColumns(random, flags, false);
    EXPECT_FALSE(flags.*c.flag) << c.name;
    // Rows before the switch's row are drawn by weight; once it is off, rows are forced again.
    for (int row = c.row + 1; row <= 3; ++row) EXPECT_TRUE(isForcedRow(grid, row)) << row;
    // For megaWin (row 2), row 1 holds icons 1 to 3, row 2 is five 4s and row 3 is forced. For
    // freeSpins (row 3) no row is left to be forced.
    for (int row = 1; row <= c.row; ++row) {
        for (int column = 1; column <= 5; ++column) {
            const int icon = grid.at(row, column);
            const int want = row == c.row ? c.expected[column - 1] : 0;
            if (want)
                EXPECT_EQ(icon, want) << c.name << " row " << row << " column " << column;
            else
                EXPECT_TRUE(icon >= 1 && icon <= 3)
                    << c.name << " row " << row << " column " << column << ": " << icon;
        }
    }
    // The next spin has no switch on and is forced again.
    const ResultGrid next = selector.getReelColumns(random, flags, false);
    for (int row = 1; row <= 3; ++row) EXPECT_TRUE(isForcedRow(next, row));
}

// The 4, 7 and 9 expected here lie above the cap of 3, so they can come only from the switch. The
// name of each case becomes part of the test's name and must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Selection, DeveloperSwitch,
    ::testing::Values(
        SwitchCase{"minigame", &DeveloperSwitches::isDebugMinigame, 1, {9, 0, 0, 0, 0}},
        SwitchCase{"fiveRow", &DeveloperSwitches::isDebugFiveRow, 2, {1, 1, 1, 1, 1}},
        SwitchCase{"megaWin", &DeveloperSwitches::isDebugMegaWin, 2, {4, 4, 4, 4, 4}},
        SwitchCase{"freeSpins", &DeveloperSwitches::isDebugFreeSpins, 3, {7, 7, 7, 7, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Selection, MinigameOddsRowComesOneForcedRowInFifteenWhileTheBoostRuns) {
    // With a single combo of 3s and every row forced, a row that is anything else must come from
    // the boost.
    const auto def = machine(1.0, 3, {{3, 3, 3, 3, 3}});
    SymbolSelector selector(def);
    engine::Random random(99);
    DeveloperSwitches flags;
    for (bool boost : {false, true}) {
        int boostRows = 0;
        const int spins = 10000;
        for (int spin = 0; spin < spins; ++spin) {
            const ResultGrid grid = selector.getReelColumns(random, flags, boost);
            for (int row = 1; row <= 3; ++row) {
                std::vector<int> cells(grid.row(row).begin(), grid.row(row).end());
                if (cells == std::vector<int>{3, 3, 3, 3, 3}) continue;
                // Sorting a copy compares which five icons the row holds, whatever their order.
                std::sort(cells.begin(), cells.end());
                ASSERT_EQ(cells, (std::vector<int>{1, 2, 4, 4, 9}));
                ++boostRows;
            }
        }
        // A fifteenth of 30000 rows is 2000, and the tolerance of 0.006 allows 180 either way.
        if (boost)
            EXPECT_NEAR(boostRows / (3.0 * spins), 1.0 / 15, 0.006);
        else
            EXPECT_EQ(boostRows, 0);
    }
}

}  // namespace
