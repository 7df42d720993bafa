#include "game/core/rules/paylines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/core/rules/visible_grid.h"
#include "support/tiny_machine.h"

namespace {

using game::core::CellView;
using game::core::Evaluation;
using game::core::Json;
using game::core::MachineDefinition;
using game::core::Special;
using game::core::WinningPayline;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int kOrb = 100;  // in a test grid: the orb turned this cell (value icon - 100) wild

const Special& orbWild() {
    static const Special s = Special::orbWild();
    return s;
}

// Visible rows from the top; kOrb + v is icon v turned wild by an orb.
std::vector<CellView> cells(const MachineDefinition& def,
                            const std::vector<std::vector<int>>& rows) {
    std::vector<CellView> out;
    for (const auto& row : rows)
        for (int v : row) {
            if (v > kOrb)
                out.push_back({v - kOrb, &orbWild()});
            else
                out.push_back({v, def.icon(v).special.get()});
        }
    return out;
}

// Scatter and bonus icons pay nothing and break every run.
const std::vector<int> kTop = {7, 8, 7, 8, 7};
const std::vector<int> kBottom = {8, 7, 8, 7, 8};

const MachineDefinition& tiny() {
    static const MachineDefinition def = core_test::loadTiny().definition;
    return def;
}

struct LineCase {
    const char* name;
    std::vector<int> middle;  // payline 1
    std::vector<WinningPayline> records;
    bool fiveInARow;
};

class MiddleLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(MiddleLine, Evaluates) {
    const LineCase& c = GetParam();
    const auto grid = cells(tiny(), {kTop, c.middle, kBottom});
    const Evaluation play = game::core::evaluatePaylines(tiny(), grid, false);
    EXPECT_EQ(play.winningPaylines, c.records);
    EXPECT_EQ(play.isFiveInARow, c.fiveInARow);
    // The simulation finds the same records but never raises the five-in-a-row flag.
    const Evaluation simulation = game::core::evaluatePaylines(tiny(), grid, true);
    EXPECT_EQ(simulation.winningPaylines, c.records);
    EXPECT_FALSE(simulation.isFiveInARow);
}

// Icons: 1 A [0,0,5,20,100], 2 B [0,0,2,10,50], 3 C [1,2,3,4,5], 4 wild x2, 5 wild,
// 6 wild spread, 7 scatter, 8 bonus (both all zeros).
INSTANTIATE_TEST_SUITE_P(
    Evaluation, MiddleLine,
    ::testing::Values(
        LineCase{"runOfOneDoesNotPayA", {1, 2, 1, 2, 1}, {}, false},
        LineCase{"runOfOnePaysAnIconWithMinimumOne", {3, 1, 2, 1, 2}, {{1, 1, 1, 3}}, false},
        LineCase{"runOfThree", {2, 2, 2, 1, 1}, {{1, 3, 1, 2}}, false},
        LineCase{
            "fiveWildsPayAsThePlainWildWithAllMultipliers", {4, 5, 4, 5, 4}, {{1, 5, 6, 4}}, true},
        LineCase{
            "fiveWildsLedByTheSpreadStillPayAsThePlainWild", {6, 4, 5, 5, 4}, {{1, 5, 4, 4}}, true},
        LineCase{"leadingWildsTakeTheFirstPlainIcon", {5, 5, 1, 1, 3}, {{1, 4, 1, 1}}, false},
        LineCase{"leadingWildMultipliersAddUp", {4, 4, 1, 1, 3}, {{1, 4, 4, 1}}, false},
        LineCase{"zeroRowStillFlagsFiveInARow", {7, 7, 7, 7, 7}, {}, true},
        LineCase{"orbWildAddsNoMultiplier", {1, kOrb + 2, 1, 1, 2}, {{1, 4, 1, 1}}, false},
        LineCase{"orbWildFirstKeepsItsValueUntilAPlainIcon",
                 {kOrb + 3, 2, 2, 1, 1},
                 {{1, 3, 1, 2}},
                 false},
        LineCase{"fullRunOfFive", {2, 5, 2, 2, 2}, {{1, 5, 1, 2}}, true},
        // An orb's wild keeps the icon number of the cell it landed on; five wilds led by one
        // still pay as the plain wild, with the multipliers of the others.
        LineCase{"fiveWildsLedByAnOrbOnAScatter", {kOrb + 7, 4, 5, 5, 4}, {{1, 5, 4, 4}}, true},
        LineCase{"fiveWildsLedByAnOrbOnABonus", {kOrb + 8, 5, 5, 5, 5}, {{1, 5, 1, 4}}, true},
        LineCase{
            "fiveWildsLedByAnOrbOnAMinigame", {kOrb + 9, kOrb + 1, 6, 5, 4}, {{1, 5, 2, 4}}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Payline 3 shows wild (x2), A, A, wild, B with bet 10: 20 x 2 x 10 = 400, 800 with a bonus icon.
TEST(Evaluation, WorkedExample) {
    const auto grid = cells(tiny(), {kTop, kBottom, {4, 1, 1, 5, 2}});
    const Evaluation result = game::core::evaluatePaylines(tiny(), grid, false);
    ASSERT_THAT(result.winningPaylines, ElementsAre(WinningPayline{3, 4, 2, 1}));
    EXPECT_DOUBLE_EQ(game::core::getPaylineWinnings(tiny(), result.winningPaylines, 10, 0), 400);
    EXPECT_DOUBLE_EQ(game::core::getPaylineWinnings(tiny(), result.winningPaylines, 10, 1), 800);
    EXPECT_DOUBLE_EQ(game::core::getPaylineWinnings(tiny(), result.winningPaylines, 10, 2), 1600);
    EXPECT_DOUBLE_EQ(game::core::getPaylineWinnings(tiny(), {}, 10, 2), 0);

    const auto report = game::core::paylineReport(tiny(), result.winningPaylines);
    ASSERT_EQ(report.size(), 1u);
    EXPECT_EQ(report[0], (game::core::PaylineReport{1, "x4", 3, 2, 40}));
}

TEST(Evaluation, TwoPaylinesOverTheSameCellsPayIndependently) {
    Json combos = core_test::tinyWinningCombos();
    combos["paylines"].push_back({6, 7, 8, 9, 10});
    combos["paylineColors"].push_back("blue");
    const auto def = core_test::loadTiny(core_test::tinyReelData(), combos).definition;
    const auto grid = cells(def, {kTop, {1, 1, 1, 2, 2}, kBottom});
    const Evaluation result = game::core::evaluatePaylines(def, grid, false);
    EXPECT_THAT(result.winningPaylines,
                ElementsAre(WinningPayline{1, 3, 1, 1}, WinningPayline{4, 3, 1, 1}));
    EXPECT_DOUBLE_EQ(game::core::getPaylineWinnings(def, result.winningPaylines, 10, 0), 100);
}

TEST(Evaluation, BadPayTableAndPaylinesNeverCrashOrCredit) {
    Json combos = core_test::tinyWinningCombos();
    combos["winAmounts"][0] = {0, 0, "five", {{"x", 1}}, 100};  // A: text and object entries
    combos["winAmounts"].erase(8);                              // icon 9 has no row
    combos["winAmounts"][1] = {0, 0, 2};                        // B: row shorter than the run
    combos["paylines"][1] = {1, 2, 3, 4, 99};                   // outside the grid
    combos["paylines"].push_back({1, 2});                       // too short
    const auto def = core_test::loadTiny(core_test::tinyReelData(), combos).definition;

    struct Case {
        std::vector<int> middle;
        std::vector<WinningPayline> records;
    };
    for (const Case& c : {Case{{1, 1, 1, 2, 2}, {}},              // A x3 reaches "five"
                          Case{{1, 1, 1, 1, 2}, {}},              // A x4 reaches an object
                          Case{{1, 1, 1, 1, 1}, {{1, 5, 1, 1}}},  // A x5 pays 100
                          Case{{2, 2, 2, 2, 1}, {}},              // B has no entry for 4
                          Case{{9, 9, 9, 9, 9}, {}}}) {           // icon 9 has no row at all
        // The top row would pay A x5 on payline 2, which names a cell outside the grid.
        const auto grid = cells(def, {{1, 1, 1, 1, 1}, c.middle, kBottom});
        const Evaluation result = game::core::evaluatePaylines(def, grid, false);
        EXPECT_EQ(result.winningPaylines, c.records) << ::testing::PrintToString(c.middle);
        EXPECT_DOUBLE_EQ(game::core::getPaylineWinnings(def, result.winningPaylines, 10, 0),
                         c.records.empty() ? 0 : 1000);
    }
}

TEST(Evaluation, RestingCellsPutRowOneAtTheBottomAndLetTallIconsCoverDownwards) {
    Json reels = core_test::tinyReelData();
    reels["reelIcons"][4]["rowsTall"] = 4;  // icon 5, the plain wild, as a pillar
    const auto def = core_test::loadTiny(reels).definition;
    game::core::ResultGrid grid(3, 5);
    const std::vector<std::vector<int>> rows = {{1, 1, 5, 2, 1},   // grid row 1: bottom
                                                {2, 5, 1, 2, 2},   // grid row 2: middle
                                                {5, 3, 2, 2, 3}};  // grid row 3: top
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 5; ++c) grid.at(r, c) = rows[r - 1][c - 1];
    const auto resting = game::core::restingCells(def, grid);
    std::vector<int> values;
    for (const auto& icon : resting) values.push_back(icon.value);
    EXPECT_THAT(values, ElementsAre(5, 3, 2, 2, 3,    // top row
                                    5, 5, 1, 2, 2,    // middle: the pillars cover down
                                    5, 5, 5, 2, 1));  // bottom
    EXPECT_EQ(resting[0].rows, 2);
    EXPECT_EQ(resting[10].rows, 4);
    EXPECT_EQ(resting[10].special, def.icon(5).special);
    EXPECT_EQ(resting[5].rowsTall, 1);  // a covered cell covers nothing itself

    // The rules read the same grid at rest.
    const game::core::VisibleGrid visible = game::core::restingGrid(def, grid);
    ASSERT_EQ(visible.cells().size(), resting.size());
    for (std::size_t i = 0; i < resting.size(); ++i) {
        EXPECT_EQ(visible.cells()[i].value, resting[i].value) << "cell " << i + 1;
        EXPECT_EQ(visible.cells()[i].special, resting[i].special.get()) << "cell " << i + 1;
    }
}

}  // namespace
